// The symbols of a flat image, as the firmware build publishes them next to
// the image (kelvar_main.syms: one "offset type name" line per symbol, sorted
// by offset, names demangled). Used to name guest addresses in reports.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>

namespace sim {

class SymbolMap {
 public:
  // An unreadable or missing file gives an empty map (reports then show bare offsets).
  static SymbolMap Load(const std::string& path);
  static SymbolMap Parse(std::istream& in);

  bool Empty() const { return byOffset_.empty(); }
  // "name" or "name+0x1c" for the nearest symbol at or below `offset`; "" if none.
  std::string Describe(uint32_t offset) const;
  std::optional<uint32_t> Find(const std::string& name) const;

 private:
  std::map<uint32_t, std::string> byOffset_;
  std::map<std::string, uint32_t> byName_;
};

}  // namespace sim
