// The interactive view. ncurses with wide characters draws the shown page; the
// keys the terminal delivers become the key words a BIOS keyboard service
// would report. Keys typed while the firmware is busy are queued at once, as
// the keyboard interrupt would buffer them.
#define NCURSES_WIDECHAR 1
#include "tools/kelvar-sim/terminal.h"

#include <curses.h>
#include <langinfo.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "sim/board/errors.h"
#include "tools/kelvar-sim/cp437.h"
#include "tools/kelvar-sim/key_script.h"
#include "tools/kelvar-sim/screen_png.h"
#include "tools/kelvar-sim/terminal_keys.h"

namespace tool {
namespace {

using WallClock = std::chrono::steady_clock;

constexpr auto kRefreshInterval = std::chrono::milliseconds(30);
// Virtual time may run this far ahead of the wall clock before the run sleeps.
constexpr sim::Nanos kPacingSlack = 5 * sim::kMilli;

constexpr int kCtrlA = 0x01, kCtrlC = 0x03, kCtrlE = 0x05, kCtrlP = 0x10, kEsc = 0x1B;

// VGA colour index -> the nearest colour of the xterm 256-colour cube
// (VGA 0x55 and 0xAA are close to the cube's 95 and 175).
constexpr short kVgaIn256[16] = {16, 19, 34, 37, 124, 127, 130, 145,
                                 59, 63, 83, 87, 203, 207, 227, 231};
// VGA colour index (blue = 1, red = 4) -> curses colour (red = 1, blue = 4).
constexpr short kVgaInCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

// See docs/interactive.md for the map.
std::optional<uint16_t> TerminalKeyWord(int ch) {
  switch (ch) {
    case KEY_UP:
      return 0x4800;
    case KEY_DOWN:
      return 0x5000;
    case KEY_LEFT:
      return 0x4B00;
    case KEY_RIGHT:
      return 0x4D00;
    case KEY_ENTER:
    case '\r':
    case '\n':
      return 0x1C0D;
    case KEY_BACKSPACE:
    case 0x7F:
    case '\b':
      return 0x0E08;
    case '\t':
      return 0x0F09;
    case KEY_BTAB:
      return 0x0F00;
    case KEY_IC:
      return 0x5200;
    case KEY_DC:
      return 0x5300;
    case KEY_HOME:
      return 0x4700;
    case KEY_END:
      return 0x4F00;
    case KEY_PPAGE:
      return 0x4900;
    case KEY_NPAGE:
      return 0x5100;
    case kCtrlP:
      return 0x1910;
    case kCtrlE:
      return 0x1205;
    case kCtrlA:  // stands for Ctrl-Alt-F1, which the desktop keeps for itself
      return 0x6800;
    case kEsc:
      return 0x011B;
    default:
      break;
  }
  if (ch >= KEY_F(1) && ch <= KEY_F(10)) return static_cast<uint16_t>((0x3B + ch - KEY_F(1)) << 8);
  if (ch == KEY_F(11)) return 0x8500;
  if (ch == KEY_F(12)) return 0x8600;
  if (ch >= 0x20 && ch < 0x7F) return KeyForChar(static_cast<char>(ch));
  return std::nullopt;  // keys a BIOS keyboard service has no word for
}

struct Terminal::Impl {
  SCREEN* screen = nullptr;
  sim::Board* board = nullptr;
  bool ended = false;        // the terminal has been given back
  bool interrupted = false;  // the user ended the run with Ctrl-C
  bool dirty = true;         // the page changed since it was drawn
  sim::TextPage lastShown;   // the last screen that was not blank
  enum { kMono, k8, k16, k256 } colours = kMono;
  WallClock::time_point lastDraw{};
  WallClock::time_point startWall{};
  sim::Nanos startVirtual = 0;
  std::vector<std::string> panel;  // the key map over the screen, until the next key
  std::string notice;              // one line under the screen, until the next key
  std::shared_ptr<Impl*> self = std::make_shared<Impl*>(this);

  void Start() {
    // The glyphs are Unicode: make sure the C library speaks UTF-8.
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr)
      throw std::runtime_error("cannot open the terminal for the interactive view");
    set_escdelay(25);  // a lone Esc is a key, not the start of a sequence
    raw();             // Ctrl-C, Ctrl-P, Ctrl-E arrive as keys
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    if (has_colors()) {
      start_color();
      if (COLORS >= 256 && COLOR_PAIRS > 256)
        colours = k256;
      else if (COLORS >= 16 && COLOR_PAIRS > 256)
        colours = k16;
      else if (COLOR_PAIRS > 64)
        colours = k8;
      for (int bg = 0; bg < 16; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
          switch (colours) {
            case k256:
              InitPair(1 + fg + 16 * bg, kVgaIn256[fg], kVgaIn256[bg]);
              break;
            case k16:
              InitPair(1 + fg + 16 * bg, static_cast<short>(kVgaInCurses[fg & 7] + (fg & 8)),
                       static_cast<short>(kVgaInCurses[bg & 7] + (bg & 8)));
              break;
            case k8:
              if (fg < 8 && bg < 8) InitPair(1 + fg + 8 * bg, kVgaInCurses[fg], kVgaInCurses[bg]);
              break;
            case kMono:
              break;
          }
        }
      }
    }
  }

  static void InitPair(int pair, short fg, short bg) {
#if NCURSES_EXT_COLORS
    init_extended_pair(pair, fg, bg);
#else
    init_pair(static_cast<short>(pair), fg, bg);
#endif
  }

  // Curses attributes and pair of a VGA attribute byte (bit 7: bright background).
  void Style(uint8_t attr, attr_t& a, int& pair) const {
    const int fg = attr & 0x0F, bg = attr >> 4;
    a = A_NORMAL;
    pair = 0;
    switch (colours) {
      case k256:
      case k16:
        pair = 1 + fg + 16 * bg;
        break;
      case k8:  // bright foreground by bold; a bright background shows as its dark one
        pair = 1 + (fg & 7) + 8 * (bg & 7);
        if (fg & 8) a |= A_BOLD;
        break;
      case kMono:
        if ((bg & 7) > (fg & 7)) a |= A_REVERSE;
        if (fg & 8) a |= A_BOLD;
        break;
    }
  }

  // Draws the shown page, or the last one that was not blank when the
  // firmware has cleared the screen on its way out (with `statusLine`).
  void Draw(const std::string& statusLine = "") {
    if (ended || board == nullptr) return;
    const sim::TextPage* shown = &board->video.Page(board->video.ShownPage());
    if (!shown->Blank())
      lastShown = *shown;
    else if (!statusLine.empty())
      shown = &lastShown;
    const sim::TextPage& page = *shown;
    for (int row = 0; row < sim::kRows && row < LINES; ++row) {
      for (int column = 0; column < sim::kColumns && column < COLS; ++column) {
        const sim::Cell& cell = page.At(row, column);
        attr_t a;
        int pair;
        Style(cell.attr, a, pair);
        wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
        cchar_t c;
        setcchar(&c, text, a, static_cast<short>(pair), nullptr);
        mvadd_wch(row, column, &c);
      }
    }
    DrawPanel();
    // A terminal smaller than the board's screen says so on its last row.
    const std::string small = SmallTerminalNotice(LINES, COLS);
    const std::string& bottom = !statusLine.empty() ? statusLine : !notice.empty() ? notice : small;
    if (!bottom.empty()) {
      const int row = LINES > sim::kRows ? sim::kRows : LINES - 1;
      attrset(A_REVERSE);
      mvaddnstr(row, 0, bottom.c_str(), COLS);
      attrset(A_NORMAL);
      clrtoeol();
    } else if (LINES > sim::kRows) {
      move(sim::kRows, 0);
      clrtoeol();
    }
    // The firmware's cursor, unless its shape switches it off (bit 5 of the start line).
    const bool cursorOn =
        (board->video.CursorShape() & 0x2000) == 0 && statusLine.empty() && panel.empty();
    curs_set(cursorOn ? 1 : 0);
    if (page.cursorRow < LINES && page.cursorColumn < COLS) move(page.cursorRow, page.cursorColumn);
    refresh();
    dirty = false;
    lastDraw = WallClock::now();
  }

  // The key-map panel in reverse video with a frame of its own, in the middle
  // of the 80 x 25 view.
  void DrawPanel() {
    if (panel.empty()) return;
    const std::vector<std::string> framed = FramedPanel(panel);
    size_t width = 0;
    for (const std::string& line : panel)
      width = std::max(width, line.size() + 1);
    const int w = static_cast<int>(width) + 2, h = static_cast<int>(framed.size());
    const int top = std::max(0, (sim::kRows - h) / 2), left = std::max(0, (sim::kColumns - w) / 2);
    attrset(A_REVERSE);
    for (int r = 0; r < h && top + r < LINES; ++r)
      if (left < COLS) mvaddstr(top + r, left, framed[static_cast<size_t>(r)].c_str());
    attrset(A_NORMAL);
  }

  // Ctrl-S: the screen the user sees, as kelvar-sim --png would draw it.
  void Screenshot() {
    const sim::TextPage& shown = board->video.Page(board->video.ShownPage());
    const std::string path = NextScreenshotPath(".");
    try {
      WriteScreenPng(shown.Blank() ? lastShown : shown, path);
      notice = "screen saved as " + path.substr(path.find_last_of('/') + 1);
    } catch (const std::exception& e) {
      notice = e.what();
    }
  }

  // The view's own keys; true when `ch` was one (or closed the panel).
  bool ViewCommand(int ch) {
    if (!panel.empty() || !notice.empty()) {
      const bool wasPanel = !panel.empty();
      panel.clear();
      notice.clear();
      Draw();
      if (wasPanel) return true;  // the key that closes the panel goes no further
    }
    const auto key = TerminalViewKey(ch);
    if (!key) return false;
    if (*key == ViewKey::kScreenshot) Screenshot();
    if (*key == ViewKey::kKeyMap) panel = KeyMapLines(board->clock.Now());
    Draw();
    return true;
  }

  void DrawIfDue() {
    if (dirty && WallClock::now() - lastDraw >= kRefreshInterval) Draw();
  }

  void End() {
    if (ended || screen == nullptr) return;
    ended = true;
    curs_set(1);
    endwin();
  }

  [[noreturn]] void Interrupt() {
    interrupted = true;
    End();
    throw sim::RunError("interrupted");
  }

  // Moves every key the terminal has delivered into the keyboard queue;
  // waits up to `waitMs` for the first one (-1: not at all).
  void Pump(int waitMs = -1) {
    if (ended || board == nullptr) return;
    timeout(waitMs < 0 ? 0 : waitMs);
    for (int ch; (ch = getch()) != ERR; timeout(0)) {
      if (ch == kCtrlC) Interrupt();
      if (ch == KEY_RESIZE) {
        clear();
        Draw();
        continue;
      }
      if (ViewCommand(ch)) continue;
      if (auto key = KeyOf(ch)) board->keyboard.Push(*key);
    }
  }

  std::optional<uint16_t> KeyOf(int ch) {
    if (ch != kEsc) return TerminalKeyWord(ch);
    // Alt+key arrives as Esc followed by the key at once.
    timeout(0);
    const int next = getch();
    if (next == '1') return 0x6800;  // Alt-1: Ctrl-Alt-F1, as Ctrl-A
    if (next == '+') return 0x4E2B;  // Alt-+: the '+' of the keypad
    if (next != ERR) ungetch(next);
    return 0x011B;
  }

  // Keeps virtual time from running ahead of the wall clock, so timed screens
  // and the hot-key window last as long as on the board.
  void Pace(sim::Nanos now) {
    if (ended) return;
    const sim::Nanos virt = now - startVirtual;
    auto wall = [this] {
      return static_cast<sim::Nanos>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(WallClock::now() - startWall)
              .count());
    };
    if (virt > wall() + kPacingSlack) {
      DrawIfDue();
      // Sleep in the terminal's input wait, so keys typed meanwhile are queued.
      for (sim::Nanos w = wall(); virt > w + sim::kMilli; w = wall())
        Pump(static_cast<int>((virt - w) / sim::kMilli));
    } else if (WallClock::now() - lastDraw >= kRefreshInterval) {
      DrawIfDue();
      Pump();
    }
  }
};

Terminal::Terminal() : impl_(std::make_unique<Impl>()) {
  impl_->Start();
}

Terminal::~Terminal() {
  *impl_->self = nullptr;
  impl_->End();
  if (impl_->screen) delscreen(impl_->screen);
}

void Terminal::Attach(sim::Board& board) {
  impl_->board = &board;
  impl_->startWall = WallClock::now();
  impl_->startVirtual = board.clock.Now();
  board.keyboard.SetSource(this);
  std::weak_ptr<Impl*> self = impl_->self;
  board.video.onBeforeClear = [self, previous = std::move(board.video.onBeforeClear)] {
    if (previous) previous();
    if (auto impl = self.lock(); impl && *impl) {
      Impl& t = **impl;
      const sim::TextPage& page = t.board->video.Page(t.board->video.ShownPage());
      if (!page.Blank()) t.lastShown = page;
    }
  };
  board.video.onChange = [self, previous = std::move(board.video.onChange)] {
    if (previous) previous();
    if (auto impl = self.lock(); impl && *impl) {
      (*impl)->dirty = true;
      (*impl)->DrawIfDue();
    }
  };
  board.clock.onAdvance = [self, previous = std::move(board.clock.onAdvance)](sim::Nanos now) {
    if (previous) previous(now);
    if (auto impl = self.lock(); impl && *impl) (*impl)->Pace(now);
  };
  impl_->Draw();
}

void Terminal::Poll(sim::Keyboard&) {
  impl_->Pump();
}

void Terminal::WaitForKey(sim::Keyboard& keyboard) {
  Impl& t = *impl_;
  if (t.ended) throw sim::RunError("interrupted");
  t.Draw();
  // The board waits as a person does: virtual time follows the wall clock.
  while (keyboard.Empty()) {
    t.Pump(30);
    const auto wall =
        std::chrono::duration_cast<std::chrono::nanoseconds>(WallClock::now() - t.startWall)
            .count();
    const sim::Nanos target = t.startVirtual + static_cast<sim::Nanos>(wall);
    if (target > t.board->clock.Now()) t.board->clock.Advance(target - t.board->clock.Now());
    t.DrawIfDue();
  }
}

void Terminal::Notice(const std::string& text) {
  impl_->notice = text;
  impl_->Draw();
}

bool Terminal::Interrupted() const {
  return impl_->interrupted;
}

void Terminal::Finish(const std::string& statusLine) {
  Impl& t = *impl_;
  if (t.ended || t.board == nullptr) return;
  t.Draw(statusLine + "  (press a key to close)");
  timeout(-1);
  while (getch() == KEY_RESIZE)
    t.Draw(statusLine + "  (press a key to close)");
  t.End();
}

}  // namespace tool
