// Reading the fields of a scenario file: numbers (or texts that hold one),
// flags, texts and hexadecimal bytes. A field that is not what the format
// says is refused with its path, so a misspelt or out-of-range value never
// passes silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace sim::xcelon {

// Parses a JSON document (comments allowed). Every fault becomes a
// std::runtime_error that names `source`: a syntax error with its place, and
// a number too large to read (beyond a double) with the path of its field
// ("kernel.rules.0x6.value"), as every other error of the file does.
nlohmann::json ParseJsonDocument(const std::string& text, const std::string& source);

class FieldReader {
 public:
  // `prefix` goes in front of every field path of an error ("file.json: ",
  // "application.").
  explicit FieldReader(std::string prefix) : prefix_(std::move(prefix)) {}

  [[noreturn]] void Fail(const std::string& where, const std::string& why) const;
  // Refuses keys the format does not have.
  void Keys(const nlohmann::json& j, const std::string& where,
            const std::set<std::string>& allowed) const;
  // A number, or a text holding one ("0x1D", "29"), at most `max`.
  uint64_t Number(const nlohmann::json& j, const std::string& where, uint64_t max) const;
  void GetBool(const nlohmann::json& obj, const char* key, const std::string& where,
               bool& out) const;
  void GetText(const nlohmann::json& obj, const char* key, const std::string& where,
               std::string& out, size_t maxLength = SIZE_MAX) const;
  // Hexadecimal bytes; blanks, colons and dashes allowed between them.
  std::vector<uint8_t> HexBytes(const nlohmann::json& j, const std::string& where,
                                size_t maxBytes = SIZE_MAX) const;

 private:
  std::string prefix_;
};

}  // namespace sim::xcelon
