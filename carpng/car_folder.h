// The car files of a folder as the editor's catalogue finds them in "cars": the DOS directory
// search for *.mat, 8.3 names only, sorted, each read up to one car file's length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace carpng {

// A car file found in a folder.
struct FolderCar {
  std::string name;            // the base name, as the catalogue lists it: CAR1
  std::string fileName;        // the name the search reported: CAR1.MAT
  std::string systemName;      // the name of its file in the folder: car1.mat
  std::vector<uint8_t> bytes;  // its first bytes, at most one car file's worth
};

// Lists and reads the car files of `folder` (a system path) in the catalogue's order. False with
// the reason in `error` when the folder cannot be searched or a car file cannot be read.
bool ReadCarFolder(const std::string& folder, std::vector<FolderCar>& cars, std::string& error);

}  // namespace carpng
