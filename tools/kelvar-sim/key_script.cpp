#include "tools/kelvar-sim/key_script.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

#include "sim/board/errors.h"
#include "sim/board/input_file.h"

namespace tool {
namespace {

// The longest `wait` a script may ask for: a day of virtual time.
constexpr uint32_t kLongestWaitMs = 24u * 3600u * 1000u;

class LineParser {
 public:
  LineParser(std::string_view rest, const std::string& where) : rest_(rest), where_(where) {}

  [[noreturn]] void Fail(const std::string& what) const { throw ScriptError(where_ + ": " + what); }

  void SkipBlanks() {
    while (!rest_.empty() && std::isspace(static_cast<unsigned char>(rest_.front())))
      rest_.remove_prefix(1);
  }
  bool AtEnd() {
    SkipBlanks();
    return rest_.empty();
  }
  std::string_view Word() {
    SkipBlanks();
    size_t n = 0;
    while (n < rest_.size() && !std::isspace(static_cast<unsigned char>(rest_[n])))
      ++n;
    std::string_view w = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return w;
  }
  // A text in double quotes; \" \\ and \n are its escapes.
  std::string Quoted(std::string_view command) {
    SkipBlanks();
    if (rest_.empty() || rest_.front() != '"')
      Fail(std::string(command) + " needs a text in double quotes");
    rest_.remove_prefix(1);
    std::string text;
    for (;;) {
      if (rest_.empty()) Fail("the quoted text has no closing '\"'");
      const char c = rest_.front();
      rest_.remove_prefix(1);
      if (c == '"') break;
      if (c != '\\') {
        text += c;
        continue;
      }
      if (rest_.empty()) Fail("the quoted text has no closing '\"'");
      const char e = rest_.front();
      rest_.remove_prefix(1);
      if (e == '"' || e == '\\')
        text += e;
      else if (e == 'n')
        text += '\n';
      else
        Fail(std::string("unknown escape '\\") + e +
             "' in the quoted text (use \\\", \\\\ or \\n)");
    }
    if (text.empty()) Fail(std::string(command) + " needs a text that is not empty");
    return text;
  }
  void End(std::string_view after) {
    if (!AtEnd()) Fail("unexpected '" + std::string(rest_) + "' after " + std::string(after));
  }

 private:
  std::string_view rest_;
  std::string where_;
};

// A text as a script writes it between its quotes.
std::string Escaped(const std::string& text) {
  std::string s;
  for (char c : text) {
    if (c == '"' || c == '\\')
      s += '\\', s += c;
    else if (c == '\n')
      s += "\\n";
    else
      s += c;
  }
  return s;
}

std::string Seconds(sim::Nanos t) {
  std::ostringstream s;
  if (t % sim::kSecond == 0)
    s << t / sim::kSecond;
  else
    s << static_cast<double>(t) / sim::kSecond;
  return s.str();
}

KeyScript::Step ParseLine(std::string_view line, const std::string& where) {
  LineParser p(line, where);
  const std::string_view command = p.Word();
  KeyScript::Step step{};
  if (command == "expect") {
    step.kind = KeyScript::Step::kExpect;
    step.text = p.Quoted(command);
    p.End("the quoted text");
  } else if (command == "type") {
    step.kind = KeyScript::Step::kKeys;
    step.text = p.Quoted(command);
    p.End("the quoted text");
    for (char c : step.text) {
      auto key = KeyForChar(c);
      if (!key) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(c));
        p.Fail(std::string("no key of a US keyboard types the character ") + code);
      }
      step.keys.push_back(*key);
    }
  } else if (command == "key") {
    step.kind = KeyScript::Step::kKeys;
    const std::string_view name = p.Word();
    if (name.empty()) p.Fail("key needs a key name (ESC, ENTER, CTRL-P, F1, a, 7, 0x1C0D, ...)");
    auto key = KeyByName(name);
    if (!key) p.Fail("unknown key name '" + std::string(name) + "'");
    p.End("the key name");
    step.text = name;
    step.keys.push_back(*key);
  } else if (command == "wait") {
    step.kind = KeyScript::Step::kWait;
    const std::string_view number = p.Word();
    if (number.empty()) p.Fail("wait needs a number of milliseconds");
    uint64_t ms = 0;
    for (char c : number) {
      if (!std::isdigit(static_cast<unsigned char>(c)))
        p.Fail("bad number of milliseconds '" + std::string(number) + "'");
      ms = ms * 10 + static_cast<uint64_t>(c - '0');
      if (ms > kLongestWaitMs)
        p.Fail("wait of " + std::string(number) + " ms is too long (at most " +
               std::to_string(kLongestWaitMs) + ")");
    }
    p.End("the number of milliseconds");
    step.ms = static_cast<uint32_t>(ms);
  } else if (command == "reset") {
    step.kind = KeyScript::Step::kReset;
    p.End("reset");
  } else {
    p.Fail("unknown command '" + std::string(command) + "' (expect, key, type, wait or reset)");
  }
  return step;
}

}  // namespace

KeyScript KeyScript::Load(const std::string& path) {
  std::string text;
  try {
    text = sim::ReadInputFile(path, sim::kMaxKeyScriptBytes, "the key script");
  } catch (const std::runtime_error& e) {
    throw ScriptError(e.what());
  }
  return Parse(text, path);
}

KeyScript KeyScript::Parse(const std::string& text, const std::string& name) {
  KeyScript script;
  script.name_ = name;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    Step step =
        ParseLine(std::string_view(line).substr(first), name + ":" + std::to_string(number));
    step.line = number;
    script.steps_.push_back(std::move(step));
  }
  return script;
}

KeyScript::~KeyScript() {
  if (self_) *self_ = nullptr;
  if (board_) {
    if (stepTimer_) board_->clock.Cancel(stepTimer_);
    if (timeoutTimer_) board_->clock.Cancel(timeoutTimer_);
    if (board_->keyboard.Source() == this) board_->keyboard.SetSource(nullptr);
  }
}

void KeyScript::Detach() {
  if (board_ == nullptr) return;
  if (stepTimer_) board_->clock.Cancel(stepTimer_);
  if (timeoutTimer_) board_->clock.Cancel(timeoutTimer_);
  if (board_->keyboard.Source() == this) board_->keyboard.SetSource(nullptr);
  stepTimer_ = timeoutTimer_ = 0;
  waiting_ = false;
  notFoundAt_.reset();
  exhaustedSince_.reset();
  board_ = nullptr;
}

void KeyScript::Attach(sim::Board& board) {
  board_ = &board;
  ++boot_;
  self_ = std::make_shared<KeyScript*>(this);
  board.keyboard.SetSource(this);
  // Keep whatever else follows the screen (a transcript, a viewer).
  std::weak_ptr<KeyScript*> self = self_;
  board.video.onChange = [self, previous = std::move(board.video.onChange)] {
    if (previous) previous();
    if (auto script = self.lock(); script && *script) (*script)->Advance();
  };
  Advance();
}

// A text without a line feed must stand within one row; a text with line feeds
// is looked for in the rows joined by '\n', each without its trailing blanks.
// This runs on every keyboard call and every screen change, so it does not allocate.
bool KeyScript::ScreenContains(const std::string& text) const {
  const sim::TextPage& page = board_->video.Page(board_->video.ShownPage());
  char screen[sim::kRows * (sim::kColumns + 1)];
  size_t size = 0;
  const bool joined = text.find('\n') != std::string::npos;
  for (int row = 0; row < sim::kRows; ++row) {
    const size_t start = size;
    for (int column = 0; column < sim::kColumns; ++column)
      screen[size++] = static_cast<char>(page.At(row, column).ch);
    if (!joined) {
      if (std::string_view(screen + start, sim::kColumns).find(text) != std::string_view::npos)
        return true;
      size = 0;
      continue;
    }
    while (size > start && screen[size - 1] == ' ')
      --size;
    screen[size++] = '\n';
  }
  return joined && std::string_view(screen, size).find(text) != std::string_view::npos;
}

void KeyScript::Advance() {
  if (board_ == nullptr) return;
  std::weak_ptr<KeyScript*> self = self_;
  // Timers run on the board's clock; they do nothing if the script is gone.
  auto resume = [self] {
    if (auto script = self.lock(); script && *script) {
      (*script)->waiting_ = false;
      (*script)->stepTimer_ = 0;
      (*script)->Advance();
    }
  };
  while (!waiting_ && next_ < steps_.size()) {
    const Step& step = steps_[next_];
    switch (step.kind) {
      case Step::kKeys:
        for (uint16_t key : step.keys)
          board_->keyboard.Push(key);
        ++next_;
        break;
      case Step::kWait:
        ++next_;
        waiting_ = true;
        stepTimer_ = board_->clock.After(step.ms * sim::kMilli, resume);
        return;
      case Step::kReset: {
        if (!resetAwaitedIn_) resetAwaitedIn_ = boot_;
        if (boot_ > *resetAwaitedIn_) {
          // This is the next boot: the steps after it act on it.
          resetAwaitedIn_.reset();
          if (timeoutTimer_) board_->clock.Cancel(timeoutTimer_);
          timeoutTimer_ = 0;
          ++next_;
          break;
        }
        if (timeoutTimer_ == 0) {
          const std::string message = name_ + ":" + std::to_string(step.line) +
                                      ": the platform did not reset within " +
                                      Seconds(expectTimeout_) + " s of virtual time";
          timeoutTimer_ = board_->clock.After(expectTimeout_, [self, message] {
            auto script = self.lock();
            if (!script || !*script) return;
            (*script)->timeoutTimer_ = 0;
            throw sim::RunError(message);
          });
        }
        return;
      }
      case Step::kExpect: {
        const auto look = std::make_pair(next_, board_->video.Generation());
        const bool found = notFoundAt_ != look && ScreenContains(step.text);
        if (!found) notFoundAt_ = look;
        if (found) {
          if (timeoutTimer_) board_->clock.Cancel(timeoutTimer_);
          timeoutTimer_ = 0;
          ++next_;
          waiting_ = true;
          stepTimer_ = board_->clock.After(kReactionTime, resume);
          return;
        }
        if (timeoutTimer_ == 0) {
          const std::string message =
              name_ + ":" + std::to_string(step.line) + ": expected text \"" + Escaped(step.text) +
              "\" did not appear within " + Seconds(expectTimeout_) + " s of virtual time";
          timeoutTimer_ = board_->clock.After(expectTimeout_, [self, message, text = step.text] {
            auto script = self.lock();
            if (!script || !*script) return;
            KeyScript& s = **script;
            s.timeoutTimer_ = 0;
            if (!s.ScreenContains(text)) throw sim::RunError(message);
            s.Advance();  // the text came at this very moment
          });
        }
        return;
      }
    }
  }
}

KeyScript KeyScript::NoKeys() {
  KeyScript script;
  script.name_ = "(no script)";
  script.noScript_ = true;
  return script;
}

std::string KeyScript::NoMoreKeys() const {
  std::string why;
  if (noScript_)
    why = "no key script was given (--batch, or no terminal), so no key comes";
  else if (steps_.empty())
    why = "the key script has ended (" + name_ + " has no steps)";
  else
    why =
        "the key script has ended (after " + name_ + ":" + std::to_string(steps_.back().line) + ")";
  // The last rows that hold text, so the user sees what the firmware asks.
  const sim::TextPage& page = board_->video.Page(board_->video.ShownPage());
  std::vector<std::string> rows;
  for (int row = 0; row < sim::kRows; ++row) {
    // Frame lines and other glyphs outside ASCII read as blanks; runs of
    // blanks as one.
    std::string text;
    for (int column = 0; column < sim::kColumns; ++column) {
      const uint8_t ch = page.At(row, column).ch;
      const bool printable = ch > ' ' && ch < 0x7F;
      if (printable)
        text += static_cast<char>(ch);
      else if (!text.empty() && text.back() != ' ')
        text += ' ';
    }
    while (!text.empty() && text.back() == ' ')
      text.pop_back();
    if (!text.empty()) rows.push_back(text);
  }
  if (rows.empty()) return why + "; the screen is blank";
  std::string shown;
  for (size_t i = rows.size() > 3 ? rows.size() - 3 : 0; i < rows.size(); ++i)
    shown += (shown.empty() ? "" : " / ") + rows[i];
  return why + "; the screen shows \"" + Escaped(shown) + "\"";
}

void KeyScript::Poll(sim::Keyboard& keyboard) {
  Advance();
  if (!Finished() || !keyboard.Empty() || waiting_) {
    exhaustedSince_.reset();
    return;
  }
  // The script has nothing more to give. A firmware that blocks for a key is
  // stopped by WaitForKey; one that only polls would spin for ever, so it is
  // stopped once it has polled in vain for as long as an expect may wait.
  const sim::Nanos now = board_->clock.Now();
  if (!exhaustedSince_) exhaustedSince_ = now;
  if (now - *exhaustedSince_ > expectTimeout_)
    throw sim::RunError("the firmware keeps polling for a key but " + NoMoreKeys());
}

void KeyScript::WaitForKey(sim::Keyboard& keyboard) {
  Advance();
  // While the script can still produce keys (a wait, a reaction time or an
  // expect is pending), let virtual time pass as a waiting user would; the
  // pending expect's time-out ends this if its text never comes.
  while (keyboard.Empty()) {
    if (Finished()) throw sim::RunError("the firmware waits for a key but " + NoMoreKeys());
    board_->clock.Advance(sim::kMilli);
    // The script's own timers advance it when they fire. A pending expect has
    // been checked against this screen already, and the screen cannot change
    // while the firmware blocks here, so it is not searched again every step.
    if (!Finished() && (waiting_ || steps_[next_].kind != Step::kExpect)) Advance();
  }
}

void KeyScript::CheckFinished() {
  for (size_t i = next_; i < steps_.size(); ++i) {
    if (steps_[i].kind == Step::kReset)
      throw sim::RunError(name_ + ":" + std::to_string(steps_[i].line) +
                          ": the platform never reset (the run made no further boot)");
    if (steps_[i].kind == Step::kExpect)
      throw sim::RunError(name_ + ":" + std::to_string(steps_[i].line) + ": expected text \"" +
                          Escaped(steps_[i].text) + "\" never appeared");
  }
}

}  // namespace tool
