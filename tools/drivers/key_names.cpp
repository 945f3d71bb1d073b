/*
 * Turns a key script into timed key presses. Each word is lower-cased; wait= words set the pause
 * before the next key, and every other word becomes one press, taken from the name table or from
 * its single character. The pause returns to 300 ms after each key, so a wait affects only the key
 * that follows it.
 */
#include "key_names.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

namespace drivers_tool {

namespace {

constexpr sim::Nanos kDefaultGap = 300 * sim::kMilli;

// A wait of at most an hour of virtual time: digits, an optional fraction and
// the unit, "2s", "0.5s", "250ms".
sim::Nanos ParseDuration(const std::string& text) {
  const std::string bad = "wait=" + text + " is not a time such as 2s, 0.5s or 250ms";
  size_t used = 0;
  while (used < text.size() &&
         (std::isdigit(static_cast<unsigned char>(text[used])) || (text[used] == '.' && used > 0)))
    ++used;
  const std::string number = text.substr(0, used), unit = text.substr(used);
  // Rejects an empty number, a trailing or second dot and more than 12 characters, so ".5s", "1.s"
  // and "1.2.3s" all throw; "0.5s" splits into number "0.5" and unit "s" and gives 0.5 times
  // sim::kSecond.
  if (number.empty() || number.back() == '.' || number.find('.') != number.rfind('.') ||
      number.size() > 12)
    throw std::invalid_argument(bad);
  const double value = std::strtod(number.c_str(), nullptr);
  double nanos;
  if (unit == "s")
    nanos = value * static_cast<double>(sim::kSecond);
  else if (unit == "ms")
    nanos = value * static_cast<double>(sim::kMilli);
  else
    throw std::invalid_argument(bad);
  if (nanos > 3600.0 * static_cast<double>(sim::kSecond))
    throw std::invalid_argument("wait=" + text + " is longer than an hour");
  return static_cast<sim::Nanos>(nanos);
}

}  // namespace

std::vector<sim::efi::KeyPress> ParseKeys(const std::string& script) {
  static const std::map<std::string, uefi::InputKey> kNamed = {
      {"up", {uefi::kScanUp, 0}},
      {"down", {uefi::kScanDown, 0}},
      {"right", {uefi::kScanRight, 0}},
      {"left", {uefi::kScanLeft, 0}},
      {"delete", {uefi::kScanDelete, 0}},
      {"del", {uefi::kScanDelete, 0}},
      {"f11", {uefi::kScanF11, 0}},
      {"esc", {uefi::kScanEscape, 0}},
      {"escape", {uefi::kScanEscape, 0}},
      {"enter", {0, 0x0D}},
      {"tab", {0, 0x09}},
      {"space", {0, u' '}},
  };
  std::vector<sim::efi::KeyPress> keys;
  std::istringstream in(script);
  std::string word;
  sim::Nanos pause = kDefaultGap;
  while (in >> word) {
    std::string lower = word;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Two waits in a row keep only the second, and a wait with no key after it is dropped.
    if (lower.rfind("wait=", 0) == 0) {
      pause = ParseDuration(lower.substr(5));
      continue;
    }
    uefi::InputKey key;
    if (auto it = kNamed.find(lower); it != kNamed.end()) {
      key = it->second;
    } else if (word.size() == 1) {
      // A single character keeps its original case because word, not lower, is used; a character
      // that takes more than one UTF-8 byte falls through as an unknown key.
      key = {0, static_cast<char16_t>(word[0])};
    } else {
      throw std::invalid_argument("unknown key '" + word + "'");
    }
    keys.push_back({pause, key});
    pause = kDefaultGap;
  }
  return keys;
}

}  // namespace drivers_tool
