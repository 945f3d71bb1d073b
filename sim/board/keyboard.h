// The legacy keyboard service (INT 16h functions 0x00 and 0x01) over a queue
// of key words (scan code << 8 | character).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "kelvar/port/port.h"

namespace sim {

class Keyboard;

// Where keys come from: a key script, an interactive terminal, a test.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Called on every keyboard service call, before it is answered; may queue keys.
  virtual void Poll(Keyboard& keyboard) = 0;
  // The firmware blocks for a key and none is queued: queue one (advancing
  // virtual time as needed) or throw RunError.
  virtual void WaitForKey(Keyboard& keyboard) = 0;
  // The firmware asked for a key (blocking or not) and none was waiting.
  virtual void Idle() {}
};

class Keyboard {
 public:
  void Int16(kelvar::port::BiosRegs& r);
  void Push(uint16_t key) { queue_.push_back(key); }
  bool Empty() const { return queue_.empty(); }
  size_t Size() const { return queue_.size(); }
  void Clear() { queue_.clear(); }
  void SetSource(KeySource* source) { source_ = source; }
  KeySource* Source() const { return source_; }
  // The firmware asked for a key (blocking or not) and none was waiting.
  std::function<void()> onIdle;

 private:
  std::deque<uint16_t> queue_;
  KeySource* source_ = nullptr;
};

}  // namespace sim
