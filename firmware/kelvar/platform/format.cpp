// The firmware's formatter. Only the conversions the firmware's own texts use
// are implemented; every other conversion character is copied as it stands.
#include "kelvar/platform/format.h"

namespace kelvar {
namespace {

const char kHexDigits[] = "0123456789ABCDEF";
const char kNullString[] = "<null string>";

// Widths beyond any buffer the firmware owns are held here, so that a stray
// "%99999999d" cannot overflow the width or spin through billions of blanks.
constexpr uint32_t kMaxWidth = 0xFFFF;

// The bounded destination. Characters go in while there is room for them and
// for the terminating NUL; the rest is cut.
struct Output {
  char* destination;
  uint32_t capacity;  // characters that fit before the NUL
  uint32_t count;

  bool Full() const { return count >= capacity; }
  void Put(char c) {
    if (!Full()) destination[count++] = c;
  }
  void Repeat(char c, uint32_t times) {
    while (times > 0 && !Full()) {
      Put(c);
      --times;
    }
  }
  void Text(const char* text, uint32_t length) {
    for (uint32_t i = 0; i < length && !Full(); ++i)
      Put(text[i]);
  }
};

struct Conversion {
  bool zeroFill;
  bool group;     // ',' flag: comma grouping of %d
  bool longFlag;  // 'l' 'L' 'f' 'F': %x and %X print all 32 bits
  uint32_t width;
};

// %d. The sign and the digits are built right to left. With ',' a comma goes
// in front of every third character counted from the right, the sign counted
// as a character like the digits (so -123 groups as "-,123"); a comma is only
// put where another character follows it on the left. The width counts every
// character of the conversion, and the fill (zeros or blanks) stands between
// the sign and the rest.
void PutDecimal(Output& out, int32_t value, const Conversion& conv) {
  char text[16];  // 10 digits, a sign and up to 4 commas, built from the end
  uint32_t start = sizeof(text);
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  uint32_t counted = 0;  // characters since the last comma
  auto push = [&](char c) {
    if (conv.group && counted == 3) {
      text[--start] = ',';
      counted = 0;
    }
    text[--start] = c;
    ++counted;
  };
  do {
    push(static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) push('-');

  uint32_t length = sizeof(text) - start;
  const char* body = text + start;
  if (value < 0) {
    out.Put('-');
    ++body;
  }
  if (conv.width > length) out.Repeat(conv.zeroFill ? '0' : ' ', conv.width - length);
  out.Text(body, static_cast<uint32_t>(text + sizeof(text) - body));
}

// %x and %X: upper-case hexadecimal of the low 16 bits, or of all 32 bits
// with the long flag, filled on the left to the width.
void PutHex(Output& out, uint32_t value, bool zeroFill, const Conversion& conv) {
  if (!conv.longFlag) value &= 0xFFFF;
  char text[8];
  uint32_t start = sizeof(text);
  do {
    text[--start] = kHexDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  uint32_t length = sizeof(text) - start;
  if (conv.width > length) out.Repeat(zeroFill ? '0' : ' ', conv.width - length);
  out.Text(text + start, length);
}

// %s, %S and %a: the text, then blanks up to the width.
void PutString(Output& out, const char* text, const Conversion& conv) {
  if (text == nullptr) text = kNullString;
  uint32_t length = 0;
  while (text[length] != '\0' && !out.Full())
    out.Put(text[length++]);
  if (conv.width > length) out.Repeat(' ', conv.width - length);
}

}  // namespace

uint32_t FormatText(char* destination, uint32_t limit, const char* format, va_list args) {
  // The limit counts the NUL: with no room even for that, nothing is written.
  if (limit == 0) return 0;
  Output out{destination, limit - 1, 0};

  const char* p = format;
  while (*p != '\0' && !out.Full()) {
    char c = *p++;
    if (c == '\n') {
      out.Put('\r');
      out.Put('\n');
      continue;
    }
    if (c != '%') {
      out.Put(c);
      continue;
    }

    // Flags and width, in any order. A run of digits is the width; '0' that
    // does not continue such a run sets zero fill and starts a new width.
    Conversion conv{false, false, false, 0};
    bool inWidth = false;
    for (;; ++p) {
      char f = *p;
      if (f >= '0' && f <= '9') {
        if (!inWidth) {
          if (f == '0') conv.zeroFill = true;
          conv.width = 0;
          inWidth = true;
        }
        conv.width = conv.width * 10 + static_cast<uint32_t>(f - '0');
        if (conv.width > kMaxWidth) conv.width = kMaxWidth;
        continue;
      }
      inWidth = false;
      if (f == ',') {
        conv.group = true;
      } else if (f == 'l' || f == 'L' || f == 'f' || f == 'F') {
        conv.longFlag = true;
      } else if (f != '-' && f != '+' && f != ' ' && f != 'n' && f != 'N') {
        break;  // '-' '+' ' ' 'n' 'N' are accepted and change nothing
      }
    }

    char conversion = *p;
    if (conversion == '\0') break;  // a format cut inside a conversion ends here
    ++p;
    switch (conversion) {
      case 'd':
        PutDecimal(out, va_arg(args, int32_t), conv);
        break;
      case 'x':
        PutHex(out, va_arg(args, uint32_t), conv.zeroFill, conv);
        break;
      case 'X':
        PutHex(out, va_arg(args, uint32_t), true, conv);
        break;
      case 's':
      case 'S':
      case 'a':
        PutString(out, va_arg(args, const char*), conv);
        break;
      case 'c':
        out.Put(static_cast<char>(va_arg(args, uint32_t) & 0xFF));
        break;
      default:  // "%%" and any unknown conversion print the character itself
        out.Put(conversion);
        break;
    }
  }

  destination[out.count] = '\0';
  return out.count + 1;
}

uint32_t FormatString(char* destination, const char* format, ...) {
  va_list args;
  va_start(args, format);
  uint32_t count = FormatText(destination, kFormatLimit, format, args);
  va_end(args);
  return count;
}

}  // namespace kelvar
