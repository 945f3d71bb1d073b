// Key words as the keyboard service reports them: scan code in bits 8-15,
// character in bits 0-7.
#pragma once

#include <stdint.h>

namespace kelvar {

enum KeyCode : uint16_t {
  KEY_ESC = 0x011B,
  KEY_ENTER = 0x1C0D,
  KEY_BACKSPACE = 0x0E08,
  KEY_CTRL_P = 0x1910,
  KEY_CTRL_ALT_F1 = 0x6800,  // reported by the keyboard service as Alt-F1
  KEY_F1 = 0x3B00,
  KEY_F2 = 0x3C00,
  KEY_F3 = 0x3D00,
  KEY_F4 = 0x3E00,
  KEY_UPPER_Y = 0x1559,
  KEY_LOWER_Y = 0x1579,
  KEY_UPPER_N = 0x314E,
  KEY_LOWER_N = 0x316E,
  KEY_1 = 0x0231,
  KEY_2 = 0x0332,
  // Keys of the setup's menus, fields and dialogs.
  KEY_UP = 0x4800,
  KEY_DOWN = 0x5000,
  KEY_LEFT = 0x4B00,
  KEY_RIGHT = 0x4D00,
  KEY_DELETE = 0x5300,
  KEY_INSERT = 0x5200,
  KEY_TAB = 0x0F09,
  KEY_SHIFT_TAB = 0x0F00,
  KEY_KEYPAD_PLUS = 0x4E2B,
  KEY_MAIN_PLUS = 0x0D2B,
};

}  // namespace kelvar
