/*
 * Parses scenario JSON while tracking the path of the value being read, and reads typed fields
 * that are checked as they are read. ParseJsonDocument feeds every parser event to a JsonPath, so
 * an error the library raises mid-parse can name its field. FieldReader's readers each check one
 * value and call Fail on a mismatch, which throws std::runtime_error carrying the reader's prefix,
 * the field path and the reason. Callers therefore get either a value within its stated limits or
 * an exception, never a silently clamped value.
 */
#include "sim/xcelon/json_fields.h"

#include <cctype>
#include <stdexcept>
#include <vector>

namespace sim::xcelon {

using nlohmann::json;

namespace {

// The path of the value being parsed, kept from the parser's events: a key
// names the member that follows it, and an array counts its elements.
class JsonPath {
 public:
  // Object and array starts push a frame; a key names the member of the innermost frame. An end
  // pops its frame, then counts the finished container as one element of an enclosing array, as a
  // plain value does. In [5, {"a": 1}], the 5 moves the index to 1, so anything inside the object
  // reports as "[1].a".
  void Event(json::parse_event_t event, const json& parsed) {
    using E = json::parse_event_t;
    switch (event) {
      case E::object_start:
        frames_.push_back({false, "", 0});
        break;
      case E::array_start:
        frames_.push_back({true, "", 0});
        break;
      case E::key:
        if (!frames_.empty() && parsed.is_string()) frames_.back().key = parsed.get<std::string>();
        break;
      case E::object_end:
      case E::array_end:
        if (!frames_.empty()) frames_.pop_back();
        Next();
        break;
      case E::value:
        Next();
        break;
    }
  }
  // Keys join with dots and array indices follow in brackets, so an object frame keyed "rules"
  // inside an array at index 2 gives "[2].rules". Object frames with no key yet add nothing, and
  // an empty path reads "scenario".
  std::string Text() const {
    std::string out;
    for (const Frame& f : frames_) {
      if (f.array) {
        out += "[" + std::to_string(f.index) + "]";
      } else if (!f.key.empty()) {
        out += (out.empty() ? "" : ".") + f.key;
      }
    }
    return out.empty() ? "scenario" : out;
  }

 private:
  struct Frame {
    bool array;
    std::string key;  // the member being read
    size_t index;     // the element being read
  };
  // A value of the innermost array is complete: the next element follows.
  void Next() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
  }
  std::vector<Frame> frames_;
};

}  // namespace

json ParseJsonDocument(const std::string& text, const std::string& source) {
  JsonPath path;
  // Returning true keeps every value, so tracking never alters the parsed document.
  const json::parser_callback_t track = [&path](int, json::parse_event_t event, json& parsed) {
    path.Event(event, parsed);
    return true;
  };
  try {
    return json::parse(text, track, true, /*ignore_comments=*/true);
  } catch (const json::parse_error& e) {
    throw std::runtime_error(source + ": not valid JSON: " + e.what());
  } catch (const json::exception& e) {
    // The lexer reads "1e400" as a number and the parser then refuses it
    // (out_of_range 406); whatever else the library refuses is named alike.
    const std::string what = e.what();
    // The number is the text between the first and last single quote of the library's message,
    // quotes included; with no quote it stays empty.
    const size_t quote = what.find('\'');
    const std::string number =
        quote == std::string::npos ? "" : what.substr(quote, what.rfind('\'') - quote + 1);
    throw std::runtime_error(
        source + ": " + path.Text() + ": " +
        (e.id == 406 ? "the number " + number + " is too large" : std::string(what)));
  }
}

void FieldReader::Fail(const std::string& where, const std::string& why) const {
  throw std::runtime_error(prefix_ + where + ": " + why);
}

void FieldReader::Keys(const json& j, const std::string& where,
                       const std::set<std::string>& allowed) const {
  if (!j.is_object()) Fail(where, "must be an object");
  for (auto& [key, value] : j.items())
    if (!allowed.count(key)) Fail(where, "unknown field \"" + key + "\"");
}

// Accepts JSON integers that are not negative, or a text that std::stoull reads whole with base 0,
// so "0x1D", "29" and "035" all give 29. Trailing characters such as "29x" fail the `used` check,
// and JSON floating-point numbers fall to "must be a number". The limit applies to every form.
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
  // An absent key leaves `out` as it was, so callers preset the default.
  if (!obj.contains(key)) return;
  if (!obj[key].is_boolean()) Fail(where + "." + key, "must be true or false");
  out = obj[key].get<bool>();
}

void FieldReader::GetText(const json& obj, const char* key, const std::string& where,
                          std::string& out, size_t maxLength) const {
  // The length limit counts bytes of the text, checked after assignment.
  if (!obj.contains(key)) return;
  if (!obj[key].is_string()) Fail(where + "." + key, "must be a text");
  out = obj[key].get<std::string>();
  if (out.size() > maxLength)
    Fail(where + "." + key, "is longer than " + std::to_string(maxLength) + " characters");
}

// Separators are skipped anywhere, even between the two digits of a byte, so "0A:1b-2C" gives 0A
// 1B 2C. An empty text gives no bytes, and the byte limit is checked after conversion.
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
