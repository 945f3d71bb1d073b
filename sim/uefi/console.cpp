// Console of the simulated UEFI: text output onto a grid of cells, key input
// from a script in virtual time, and a graphics output frame buffer.
#include <cstring>

#include "drivers/uefi/guids.h"
#include "sim/board/errors.h"
#include "sim/uefi/environment.h"
#include "sim/uefi/services.h"

namespace sim::efi {

using namespace ::uefi;

// Character cell of the firmware's graphics console.
constexpr uint32_t kGlyphWidth = 8;
// The text grid is the screen size divided by the cell size, rounded down: a 1024x768 screen gives
// 128 columns by 40 rows.
constexpr uint32_t kGlyphHeight = 19;

// Wires the text input, text output and graphics output protocols to the Services functions and
// publishes them in the system table. The services read the grid size, frame buffer and key event
// that are set up here.
void Environment::SetupConsole() {
  Event keyEvent = nullptr;
  // The key event is a plain wait event: it is signalled when a key arrives.
  auto rec = std::make_unique<EventRec>();
  rec->type = 0;
  rec->tpl = kTplNotify;
  keyEvent = rec.get();
  // The event table owns the record; the input protocol keeps only its address, which FindEvent
  // looks up later.
  events_[rec.get()] = std::move(rec);
  conIn_.Reset = Services::InReset;
  conIn_.ReadKeyStroke = Services::ReadKeyStroke;
  conIn_.waitForKey = keyEvent;

  conOut_.Reset = Services::OutReset;
  conOut_.OutputString = Services::OutputString;
  conOut_.TestString = Services::TestString;
  conOut_.QueryMode = Services::QueryMode;
  conOut_.SetMode = Services::SetMode;
  conOut_.SetAttribute = Services::SetAttribute;
  conOut_.ClearScreen = Services::ClearScreen;
  conOut_.SetCursorPosition = Services::SetCursorPosition;
  conOut_.EnableCursor = Services::EnableCursor;
  conOut_.mode = &conOutMode_;
  conOutMode_.maxMode = 1;
  conOutMode_.attribute = 0x07;
  // Without graphics the grid keeps its existing size; with graphics it follows the screen size.
  if (options_.graphics) {
    textColumns_ = static_cast<int32_t>(options_.screenWidth / kGlyphWidth);
    textRows_ = static_cast<int32_t>(options_.screenHeight / kGlyphHeight);
  }
  // Cells are stored row by row, with the column varying fastest; a grid with zero columns or rows
  // leaves this empty.
  textCells_.assign(static_cast<size_t>(textColumns_ * textRows_), u' ');

  modeInfo_.horizontalResolution = options_.screenWidth;
  modeInfo_.verticalResolution = options_.screenHeight;
  modeInfo_.pixelFormat = 1;  // blue, green, red, reserved
  modeInfo_.pixelsPerScanLine = options_.screenWidth;
  // Each screen position holds one 32-bit pixel with no padding at line ends. This is why
  // pixelsPerScanLine equals the width and frameBufferSize is the pixel count times 4.
  frameBuffer_.assign(static_cast<size_t>(options_.screenWidth) * options_.screenHeight, 0);
  gopMode_.maxMode = 1;
  gopMode_.info = &modeInfo_;
  gopMode_.sizeOfInfo = sizeof(modeInfo_);
  // The base is the host address of the vector's storage, so it stays valid only while the vector
  // keeps that storage.
  gopMode_.frameBufferBase = reinterpret_cast<uintptr_t>(frameBuffer_.data());
  gopMode_.frameBufferSize = frameBuffer_.size() * 4;
  gop_.QueryMode = Services::GopQueryMode;
  gop_.SetMode = Services::GopSetMode;
  gop_.Blt = Services::Blt;
  gop_.mode = &gopMode_;

  systemTable_.conIn = &conIn_;
  systemTable_.conOut = &conOut_;
  // Standard error shares the text output protocol and its handle, so error text lands on the same
  // grid.
  systemTable_.stdErr = &conOut_;
  systemTable_.consoleInHandle = Install(kSimpleTextInputProtocolGuid, &conIn_);
  systemTable_.consoleOutHandle = Install(kSimpleTextOutputProtocolGuid, &conOut_);
  systemTable_.standardErrorHandle = systemTable_.consoleOutHandle;
  // In graphics mode the graphics output protocol is also installed, and it is given the console
  // output handle.
  if (options_.graphics) Install(kGraphicsOutputProtocolGuid, &gop_, systemTable_.consoleOutHandle);
}

// Cuts the cell grid into one string per row, each textColumns_ characters long, with trailing
// spaces kept.
std::vector<std::u16string> Environment::TextScreen() const {
  std::vector<std::u16string> lines;
  for (int32_t r = 0; r < textRows_; ++r) {
    lines.emplace_back(textCells_.begin() + r * textColumns_,
                       textCells_.begin() + (r + 1) * textColumns_);
  }
  return lines;
}

void Environment::QueueKeys(const std::vector<KeyPress>& keys) {
  // Each key is scheduled after both the current time and the last key already queued, so a second
  // call continues the first call's timeline. Each delay counts from the previous key: with now at
  // 10, the last key at 50 and delays of 5 and 3, the keys arrive at 55 and 58.
  sim::Nanos at = std::max(clock_.Now(), lastKeyAt_);
  for (const KeyPress& k : keys) {
    at += k.delay;
    // keysScheduled_ counts the keys not yet delivered; each callback decrements it when it fires.
    ++keysScheduled_;
    InputKey key = k.key;
    clock_.At(at, [this, key] {
      --keysScheduled_;
      DeliverKey(key);
    });
  }
  lastKeyAt_ = at;
}

// Appends the key to the queue and signals the key event so that a wait on it wakes; ReadKeyStroke
// clears the signal once the queue is empty.
void Environment::DeliverKey(const InputKey& key) {
  keysWaiting_.push_back(key);
  if (EventRec* e = FindEvent(conIn_.waitForKey)) e->signaled = true;
}

Status Services::InReset(SimpleTextInputProtocol*, bool) {
  // Drops the keys already waiting, but not those still scheduled on the clock, and leaves the key
  // event's signal unchanged.
  E().keysWaiting_.clear();
  return kSuccess;
}

Status Services::ReadKeyStroke(SimpleTextInputProtocol*, InputKey* key) {
  Environment& e = E();
  if (key == nullptr) return kInvalidParameter;
  // An empty queue gives kNotReady and does not touch the event.
  if (e.keysWaiting_.empty()) return kNotReady;
  *key = e.keysWaiting_.front();
  e.keysWaiting_.pop_front();
  // More keys waiting keep the key event signalled.
  if (auto* rec = e.FindEvent(e.conIn_.waitForKey)) rec->signaled = !e.keysWaiting_.empty();
  return kSuccess;
}

Status Services::OutReset(SimpleTextOutputProtocol* self, bool) {
  return ClearScreen(self);
}

Status Services::OutputString(SimpleTextOutputProtocol*, const Char16* s) {
  Environment& e = E();
  if (s == nullptr) return kInvalidParameter;
  // A graphics mode smaller than one character cell has no text grid: there
  // is no defined text mode to write into.
  if (e.textColumns_ <= 0 || e.textRows_ <= 0) return kUnsupported;
  SimpleTextOutputMode& m = e.conOutMode_;
  // The log entry records where the write began and the attribute in force, and its text receives
  // every character, including CR and LF.
  TextWrite log{m.cursorColumn, m.cursorRow, m.attribute, {}};
  for (; *s != 0; ++s) {
    log.text.push_back(*s);
    if (*s == u'\r') {
      m.cursorColumn = 0;
    } else if (*s == u'\n') {
      // On the last row a line feed does nothing: there is no scrolling, so later text overwrites
      // the bottom row.
      if (m.cursorRow + 1 < e.textRows_) ++m.cursorRow;
    } else {
      e.textCells_[static_cast<size_t>(m.cursorRow * e.textColumns_ + m.cursorColumn)] = *s;
      // Reaching the end of a row wraps to column 0 of the next row, or of the same row when the
      // cursor is already on the last one. With 80 columns and 25 rows, writing at (79,24) leaves
      // the cursor at (0,24).
      if (++m.cursorColumn >= e.textColumns_) {
        m.cursorColumn = 0;
        if (m.cursorRow + 1 < e.textRows_) ++m.cursorRow;
      }
    }
  }
  e.textLog_.push_back(std::move(log));
  return kSuccess;
}

// Accepts every string.
Status Services::TestString(SimpleTextOutputProtocol*, const Char16*) {
  return kSuccess;
}

Status Services::QueryMode(SimpleTextOutputProtocol*, uint64_t mode, uint64_t* columns,
                           uint64_t* rows) {
  Environment& e = E();
  // Only mode 0 exists, and its size is the grid that SetupConsole set up.
  if (mode != 0) return kUnsupported;
  if (columns == nullptr || rows == nullptr) return kInvalidParameter;
  *columns = static_cast<uint64_t>(e.textColumns_);
  *rows = static_cast<uint64_t>(e.textRows_);
  return kSuccess;
}

Status Services::SetMode(SimpleTextOutputProtocol*, uint64_t mode) {
  return mode == 0 ? kSuccess : kUnsupported;
}

Status Services::SetAttribute(SimpleTextOutputProtocol*, uint64_t attribute) {
  // Attributes above 0x7F are refused. Cells hold characters only, so the attribute reaches only
  // the text log.
  if (attribute > 0x7F) return kUnsupported;
  E().conOutMode_.attribute = static_cast<int32_t>(attribute);
  return kSuccess;
}

Status Services::ClearScreen(SimpleTextOutputProtocol*) {
  Environment& e = E();
  // Blanks every cell and moves the cursor to the top left; the text log is kept.
  std::fill(e.textCells_.begin(), e.textCells_.end(), u' ');
  e.conOutMode_.cursorColumn = 0;
  e.conOutMode_.cursorRow = 0;
  return kSuccess;
}

Status Services::SetCursorPosition(SimpleTextOutputProtocol*, uint64_t column, uint64_t row) {
  Environment& e = E();
  // Positions outside the grid are refused, and so is every position when the grid is empty.
  if (column >= static_cast<uint64_t>(e.textColumns_) || row >= static_cast<uint64_t>(e.textRows_))
    return kUnsupported;
  e.conOutMode_.cursorColumn = static_cast<int32_t>(column);
  e.conOutMode_.cursorRow = static_cast<int32_t>(row);
  return kSuccess;
}

Status Services::EnableCursor(SimpleTextOutputProtocol*, bool visible) {
  E().conOutMode_.cursorVisible = visible;
  return kSuccess;
}

Status Services::GopQueryMode(GraphicsOutputProtocol*, uint32_t mode, uint64_t* size,
                              GraphicsOutputModeInformation** info) {
  Environment& e = E();
  // Only mode 0 exists. The caller receives a copy in pool memory, so later changes to the copy do
  // not reach the environment's mode information.
  if (mode != 0 || size == nullptr || info == nullptr) return kInvalidParameter;
  void* p = nullptr;
  Status s = AllocatePool(kBootServicesData, sizeof(GraphicsOutputModeInformation), &p);
  if (IsError(s)) return s;
  std::memcpy(p, &e.modeInfo_, sizeof(e.modeInfo_));
  *info = static_cast<GraphicsOutputModeInformation*>(p);
  *size = sizeof(e.modeInfo_);
  return kSuccess;
}

Status Services::GopSetMode(GraphicsOutputProtocol*, uint32_t mode) {
  return mode == 0 ? kSuccess : kUnsupported;
}

Status Services::Blt(GraphicsOutputProtocol*, BltPixel* buffer, BltOperation op, uint64_t sx,
                     uint64_t sy, uint64_t dx, uint64_t dy, uint64_t width, uint64_t height,
                     uint64_t delta) {
  Environment& e = E();
  uint64_t w = e.modeInfo_.horizontalResolution, h = e.modeInfo_.verticalResolution;
  if (width == 0 || height == 0) return kInvalidParameter;
  // A delta of 0 means the buffer rows are packed: width pixels of 4 bytes each.
  if (delta == 0) delta = width * 4;
  auto* buf = reinterpret_cast<uint32_t*>(buffer);
  // Checks that a cw by ch rectangle at (x,y) lies inside aw by ah. It compares by subtraction, so
  // large coordinates cannot overflow a sum: with aw 1024, x 1000 and cw 30, the test 30 <= 24
  // fails.
  auto fits = [](uint64_t x, uint64_t y, uint64_t cw, uint64_t ch, uint64_t aw, uint64_t ah) {
    return x <= aw && y <= ah && cw <= aw - x && ch <= ah - y;
  };
  switch (op) {
    case kBltVideoFill:
      // A fill uses only the first pixel of the buffer and paints the whole rectangle with it.
      if (buf == nullptr || !fits(dx, dy, width, height, w, h)) return kInvalidParameter;
      for (uint64_t r = 0; r < height; ++r)
        for (uint64_t c = 0; c < width; ++c)
          e.frameBuffer_[(dy + r) * w + dx + c] = buf[0];
      break;
    case kBltBufferToVideo:
      // The source is read from the caller's buffer at (sx,sy) with delta bytes per row; the
      // destination is screen rows of w pixels.
      if (buf == nullptr || !fits(dx, dy, width, height, w, h)) return kInvalidParameter;
      for (uint64_t r = 0; r < height; ++r)
        std::memcpy(&e.frameBuffer_[(dy + r) * w + dx],
                    reinterpret_cast<uint8_t*>(buf) + (sy + r) * delta + sx * 4, width * 4);
      break;
    case kBltVideoToBltBuffer:
      if (buf == nullptr || !fits(sx, sy, width, height, w, h)) return kInvalidParameter;
      for (uint64_t r = 0; r < height; ++r)
        std::memcpy(reinterpret_cast<uint8_t*>(buf) + (dy + r) * delta + dx * 4,
                    &e.frameBuffer_[(sy + r) * w + sx], width * 4);
      // Reading the screen back returns here, before the frame count, because it changes nothing
      // on screen.
      return kSuccess;
    case kBltVideoToVideo:
      if (!fits(sx, sy, width, height, w, h) || !fits(dx, dy, width, height, w, h))
        return kInvalidParameter;
      {
        // Copying the whole frame buffer first lets the source and destination overlap without a
        // written row clobbering source rows still to be read.
        std::vector<uint32_t> copy(e.frameBuffer_);
        for (uint64_t r = 0; r < height; ++r)
          std::memcpy(&e.frameBuffer_[(dy + r) * w + dx], &copy[(sy + r) * w + sx], width * 4);
      }
      break;
    default:
      // Any other operation is refused and counts no frame.
      return kInvalidParameter;
  }
  // Each successful fill or copy onto the screen counts as one frame and is reported to onFrame
  // when one is set.
  ++e.frames_;
  if (e.onFrame) e.onFrame(e.frames_);
  return kSuccess;
}

}  // namespace sim::efi
