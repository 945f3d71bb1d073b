#include "sim/xcelon/json_fields.h"

#include <cctype>
#include <stdexcept>

namespace sim::xcelon {

using nlohmann::json;

void FieldReader::Fail(const std::string& where, const std::string& why) const {
  throw std::runtime_error(prefix_ + where + ": " + why);
}

void FieldReader::Keys(const json& j, const std::string& where,
                       const std::set<std::string>& allowed) const {
  if (!j.is_object()) Fail(where, "must be an object");
  for (auto& [key, value] : j.items())
    if (!allowed.count(key)) Fail(where, "unknown field \"" + key + "\"");
}

uint64_t FieldReader::Number(const json& j, const std::string& where, uint64_t max) const {
  uint64_t v = 0;
  if (j.is_number_unsigned()) {
    v = j.get<uint64_t>();
  } else if (j.is_number_integer()) {
    if (j.get<int64_t>() < 0) Fail(where, "must not be negative");
    v = static_cast<uint64_t>(j.get<int64_t>());
  } else if (j.is_string()) {
    const std::string s = j.get<std::string>();
    size_t used = 0;
    try {
      v = std::stoull(s, &used, 0);
    } catch (const std::exception&) {
      Fail(where, "\"" + s + "\" is not a number");
    }
    if (used != s.size()) Fail(where, "\"" + s + "\" is not a number");
  } else {
    Fail(where, "must be a number");
  }
  if (v > max) Fail(where, std::to_string(v) + " is larger than " + std::to_string(max));
  return v;
}

void FieldReader::GetBool(const json& obj, const char* key, const std::string& where,
                          bool& out) const {
  if (!obj.contains(key)) return;
  if (!obj[key].is_boolean()) Fail(where + "." + key, "must be true or false");
  out = obj[key].get<bool>();
}

void FieldReader::GetText(const json& obj, const char* key, const std::string& where,
                          std::string& out, size_t maxLength) const {
  if (!obj.contains(key)) return;
  if (!obj[key].is_string()) Fail(where + "." + key, "must be a text");
  out = obj[key].get<std::string>();
  if (out.size() > maxLength)
    Fail(where + "." + key, "is longer than " + std::to_string(maxLength) + " characters");
}

std::vector<uint8_t> FieldReader::HexBytes(const json& j, const std::string& where,
                                           size_t maxBytes) const {
  if (!j.is_string()) Fail(where, "must be a text of hexadecimal bytes");
  std::string digits;
  for (char c : j.get<std::string>()) {
    if (c == ' ' || c == ':' || c == '-') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) Fail(where, "is not hexadecimal");
    digits.push_back(c);
  }
  if (digits.size() % 2) Fail(where, "has an odd number of digits");
  std::vector<uint8_t> b;
  for (size_t i = 0; i < digits.size(); i += 2)
    b.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  if (b.size() > maxBytes) Fail(where, "holds more than " + std::to_string(maxBytes) + " bytes");
  return b;
}

}  // namespace sim::xcelon
