// The car catalogue. (Stand-in until the DOS file services land: the catalogue is empty.)
#include "shell/catalogue.h"

CatalogueEntry* catalogueHead = nullptr;
int catalogueCount = 0;

void ScanCatalogue() {
  catalogueHead = nullptr;
  catalogueCount = 0;
}

bool FileExists(std::string_view) { return false; }
bool DirectoryExists(std::string_view) { return false; }
