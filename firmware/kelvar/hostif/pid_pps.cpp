#include "kelvar/hostif/pid_pps.h"

namespace kelvar {

namespace {

constexpr uint32_t kGroupStride = 5;  // four characters and the dash

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}

// The group that ends with out[last] and started at out[first] checks out:
// its last character is the check character of the ones before it.
bool GroupChecks(const char* out, int32_t first, int32_t last, uint32_t sum) {
  // An empty group (a dash at the very end, or nothing typed) has no check
  // character to compare.
  if (last < first) return false;
  const char c = out[last];
  return PidPpsCheckCharacter(sum - static_cast<uint8_t>(c)) == c;
}

}  // namespace

char PidPpsCheckCharacter(uint32_t sum) {
  const uint32_t digit = sum % 36;
  return static_cast<char>(digit < 10 ? '0' + digit : 'A' + (digit - 10));
}

int32_t ParsePidPps(const char* text, uint32_t length, PidPpsForm form, char* out,
                    uint32_t outSize) {
  if (text == nullptr || out == nullptr) return -1;
  int32_t count = 0;
  int32_t groupStart = 0;
  uint32_t sum = 0;
  for (uint32_t p = 0; p < length && text[p] != '\0'; ++p) {
    char c = text[p];
    if ((p + 1) % kGroupStride == 0) {
      if (c != '-') return -1;
      if (form == PidPpsForm::PPS) {
        if (!GroupChecks(out, groupStart, count - 1, sum)) return -1;
        sum = 0;
        groupStart = count;
      }
      continue;
    }
    if (IsLower(c)) c = static_cast<char>(c - 'a' + 'A');
    if (!IsDigit(c) && !IsUpper(c)) return -1;
    if (static_cast<uint32_t>(count) >= outSize) return -1;
    out[count++] = c;
    sum += static_cast<uint8_t>(c);
  }
  if (!GroupChecks(out, groupStart, count - 1, sum)) return -1;
  return count;
}

}  // namespace kelvar
