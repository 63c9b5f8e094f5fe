// What the fuzz targets share: a private folder per process, the reset of the program's globals
// between inputs, the pictures as the screen shows them, and the check that ends a run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Both pictures in the car file's layout: left then right, each column by column.
using Car = std::array<uint8_t, 450>;

// Makes a fresh temporary folder the current directory for the rest of the process and removes
// it with everything in it at exit.
void EnterPrivateFolder();
// The private folder's absolute path.
const std::string& PrivateFolder();

// Releases what a previous run kept on purpose until its end (the catalogue, the continue
// button) and puts every global of the program and the PC back as it was at load
// (pc/start_values.h), so that one process can run input after input.
void ResetProgram();
// Opens graphics, draws the editor screen and loads the car named by loadName, as the start does.
void OpenEditorAndLoad();

// The car both grids show, read at the cells' centres of the plane.
Car ShownCar();
// The first cell (panel 1 or 2, column, row) whose preview pixel or any pixel of whose 19 x 19
// interior differs from its centre; an empty string when every cell agrees.
std::string GridMismatch(bool wholeInterior);

// Ends the process with a message when a property does not hold; libFuzzer keeps the input.
void Require(bool holds, std::string_view what);

// Whole files, for setting up and checking.
void WriteFile(const std::string& path, const uint8_t* data, size_t size);
std::vector<uint8_t> ReadFile(const std::string& path);
// Removes a path with everything below it; a missing path is fine.
void RemoveAll(const std::string& path);

// Whether a catalogue name is a base name DOS could show: 1..8 capital letters, digits and the
// punctuation DOS allows in names.
bool IsCatalogueName(std::string_view name);

}  // namespace fuzz
