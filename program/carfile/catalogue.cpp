// The car catalogue: the car files found in "cars" at start, and the file and folder tests.
#include "program/carfile/catalogue.h"

#include "pc/dos.h"
#include "pc/runtime.h"
#include "pc/start_values.h"

CatalogueEntry* catalogueHead = nullptr;
int catalogueCount = 0;
PC_START_VALUES(catalogueHead, catalogueCount);

namespace {

// Whether the first step of a directory search for `path` with `attr` finds an entry.
bool SearchFinds(std::string_view path, uint8_t attr) {
  const PString<255> pattern = path;
  SearchRec searchRec;
  FindFirst(pattern, attr, searchRec);
  return DosError == 0;
}

}  // namespace

void ScanCatalogue() {
  catalogueCount = 0;
  catalogueHead = nullptr;
  if (!DirectoryExists("cars")) return;
  CatalogueEntry* lastEntry = nullptr;
  SearchRec searchRec;
  FindFirst("cars\\*.mat", Archive, searchRec);
  while (DosError == 0) {
    CatalogueEntry* entry = New<CatalogueEntry>();
    const std::string_view found = searchRec.name;
    entry->name = found.substr(0, found.size() >= 4 ? found.size() - 4 : 0);
    if (lastEntry == nullptr)
      catalogueHead = entry;
    else
      lastEntry->next = entry;
    lastEntry = entry;
    ++catalogueCount;
    FindNext(searchRec);
  }
  if (lastEntry != nullptr) lastEntry->next = nullptr;
}

bool FileExists(std::string_view path) {
  return SearchFinds(path, Archive);
}

bool DirectoryExists(std::string_view path) {
  return SearchFinds(path, Directory);
}
