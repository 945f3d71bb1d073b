/*
 * Loads an image's symbol list into two maps, one from offset to name and one from name to offset.
 * Load opens a file and hands it to Parse, or returns an empty map when the file cannot be opened.
 * Describe and Find then query the maps that Parse fills.
 */
#include "sim/runner/symbol_map.h"

#include <fstream>
#include <sstream>

namespace sim {

SymbolMap SymbolMap::Load(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  return Parse(in);
}

SymbolMap SymbolMap::Parse(std::istream& in) {
  SymbolMap map;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string offset, type;
    // Lines with fewer than two fields are skipped; the name is the rest of the line after them,
    // so it may contain spaces.
    if (!(fields >> offset >> type)) continue;
    std::string name;
    std::getline(fields >> std::ws, name);
    if (name.empty() || type.size() != 1) continue;
    // Absolute symbols (type A) are not places in the image.
    if (type == "A" || type == "a") continue;
    uint32_t value;
    try {
      size_t used = 0;
      value = static_cast<uint32_t>(std::stoul(offset, &used, 16));
      // An offset that stoul rejects, or one with trailing characters that are not hex digits,
      // drops the whole line.
      if (used != offset.size()) continue;
    } catch (const std::exception&) {
      continue;
    }
    map.byOffset_.emplace(value, name);  // the first name at an offset wins
    // A name that appears again at a later offset keeps its first offset.
    map.byName_.emplace(name, value);
  }
  return map;
}

std::string SymbolMap::Describe(uint32_t offset) const {
  // upper_bound finds the first symbol above offset, and stepping back gives the nearest one at or
  // below it. For example, with a symbol at 0x100, offset 0x11c gives "name+0x1c".
  auto it = byOffset_.upper_bound(offset);
  if (it == byOffset_.begin()) return "";
  --it;
  if (it->first == offset) return it->second;
  std::ostringstream out;
  out << it->second << "+0x" << std::hex << (offset - it->first);
  return out.str();
}

std::optional<uint32_t> SymbolMap::Find(const std::string& name) const {
  auto it = byName_.find(name);
  if (it == byName_.end()) return std::nullopt;
  return it->second;
}

}  // namespace sim
