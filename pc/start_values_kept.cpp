// The start values in the programs with the test seams: kept at load, put back on request.
#include "pc/start_values_kept.h"

#include <string>
#include <vector>

#include "pc/start_values.h"

namespace pc {
namespace {

// A unit's globals as it named them, with what puts each back.
struct KeptUnit {
  std::string unit;
  std::vector<std::string> names;
  std::vector<std::function<void()>> restores;  // none for constants
};

// Made on first use: units record their globals while the program is loaded.
std::vector<KeptUnit>& Units() {
  static auto* units = new std::vector<KeptUnit>;  // never destroyed: nothing at exit needs it
  return *units;
}

// "a, b,c" as {"a", "b", "c"}.
std::vector<std::string> Names(std::string_view names) {
  std::vector<std::string> list;
  while (!names.empty()) {
    const size_t comma = names.find(',');
    std::string_view name = names.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) list.emplace_back(name);
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
  }
  return list;
}

// The record is complete once the program is loaded.
PC_CONSTANTS(units);

}  // namespace

bool KeepStartValues(std::string_view unit, std::string_view names,
                     std::initializer_list<StartValue> globals) {
  KeptUnit kept{std::string(unit), Names(names), {}};
  for (const StartValue& global : globals) kept.restores.push_back(global.keep(global.global));
  Units().push_back(std::move(kept));
  return true;
}

void RestoreStartValues() {
  for (const KeptUnit& unit : Units())
    for (const auto& restore : unit.restores) restore();
}

std::vector<NamedGlobal> NamedGlobals() {
  std::vector<NamedGlobal> globals;
  for (const KeptUnit& unit : Units())
    for (const std::string& name : unit.names)
      globals.push_back({unit.unit, name, unit.restores.empty()});
  return globals;
}

}  // namespace pc
