// The catalogue of car files found in the folder "cars" at start, and the existence tests.
#pragma once

#include <string_view>

#include "pc/pascal_string.h"

struct CatalogueEntry {
  PString<8> name;       // base name, without folder and extension
  CatalogueEntry* next;  // null after the last entry
};

// The first entry; null when the catalogue is empty.
extern CatalogueEntry* catalogueHead;
// The number of entries.
extern int catalogueCount;

// Builds the catalogue from the car files in "cars", in the order the search reports them.
void ScanCatalogue();
// True when a plain file of that name exists.
bool FileExists(std::string_view path);
// True when a folder of that name exists, or a plain file.
bool DirectoryExists(std::string_view path);
