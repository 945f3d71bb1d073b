/*
 * Serves one board's devices and memory to a single far peer over a Unix stream socket.
 * RunWirePeer builds and attaches the board, accepts exactly one connection, and reads one-byte
 * requests with little-endian operands through Wire. Each request is answered with one four-byte
 * little-endian word. After 'H' the board clock is pulled forward to the wall clock before each
 * request. An 'E' request carries the final status word, ends the service and sets the exit code.
 */
#include "tools/kelvar-sim/wire_peer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "sim/board/board.h"
#include "tools/kelvar-sim/status_word.h"

namespace tool {
namespace {

// Sent as four little-endian bytes in answer to 'H', so the far end can tell it reached this peer.
constexpr uint32_t kHelloAnswer = 0x5257564B;  // "KVWR"

// One connected socket; reads and writes whole requests and answers.
class Wire {
 public:
  explicit Wire(int fd) : fd_(fd) {}
  ~Wire() { close(fd_); }
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;

  // Loops over short reads until all n bytes arrive; end of file or any read error returns false
  // and leaves the buffer partly filled.
  bool Read(void* data, size_t n) {
    auto* p = static_cast<uint8_t*>(data);
    while (n > 0) {
      const ssize_t got = read(fd_, p, n);
      if (got <= 0) return false;
      p += got;
      n -= static_cast<size_t>(got);
    }
    return true;
  }
  bool U8(uint8_t& v) { return Read(&v, 1); }
  bool U16(uint16_t& v) {
    uint8_t b[2];
    if (!Read(b, 2)) return false;
    // Little-endian: bytes 0x34 0x12 give 0x1234.
    v = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
  }
  bool U32(uint32_t& v) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    // The top byte is widened to uint32_t before its 24-bit shift, so a byte of 0x80 or more
    // cannot land in the sign bit of an int.
    v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
  }
  bool Answer(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    // A short write counts as a failure just like an error.
    return write(fd_, b, 4) == 4;
  }

 private:
  int fd_;
};

int Listen(const std::string& path) {
  sockaddr_un addr{};
  // The path and its terminating NUL must both fit in sun_path.
  if (path.size() >= sizeof addr.sun_path)
    throw std::runtime_error("--wire: the socket path is too long: " + path);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("--wire: no socket: " + std::string(std::strerror(errno)));
  // A socket file left by an earlier run would make bind fail, so it is removed first.
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 1) != 0) {
    // errno is saved before close can overwrite it.
    const std::string why = std::strerror(errno);
    close(fd);
    throw std::runtime_error("--wire: cannot listen on " + path + ": " + why);
  }
  return fd;
}

}  // namespace

int RunWirePeer(const SimOptions& o) {
  std::unique_ptr<OutputFile> trace = OpenOutput(o.tracePath, "the mailbox trace");
  sim::Board board;
  sim::BootFrameSetup frame = o.frame;
  // One boot's coprocessor: a reset of the platform in QEMU is QEMU's to make.
  const sim::xcelon::Scenario scenario = StartingScenario(o);
  AttachPlatform(board, o, scenario, frame, trace ? &trace->Stream() : nullptr, 1);

  const int listener = Listen(o.wirePath);
  std::fprintf(stderr, "kelvar-sim: serving the Corvex at %04X on %s\n", o.frame.mailboxDevice,
               o.wirePath.c_str());
  const int fd = accept(listener, nullptr, nullptr);
  // Only one peer is ever served: the listener and its path go away as soon as the first
  // connection is accepted.
  close(listener);
  unlink(o.wirePath.c_str());
  if (fd < 0) throw std::runtime_error("--wire: accept: " + std::string(std::strerror(errno)));
  Wire wire(fd);

  using Steady = std::chrono::steady_clock;
  Steady::time_point start{};
  bool started = false;
  bool ended = false;
  uint32_t status = 0;
  uint8_t op;
  while (!ended && wire.U8(op)) {
    if (started) {
      // The coprocessor runs in real time: what the simulated clock schedules
      // (ready bits, reply delays) happens as wall-clock time passes.
      const auto real = static_cast<sim::Nanos>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now() - start).count());
      // The clock only moves forward: with 2 ms of real time passed and the board at 1.5 ms it
      // advances 0.5 ms; a board already ahead is left alone.
      if (real > board.clock.Now()) board.clock.Advance(real - board.clock.Now());
    }
    uint16_t device = 0, reg = 0;
    uint32_t address = 0, value = 0;
    uint8_t byte = 0;
    bool ok = true;
    switch (op) {
      // Until 'H' arrives, requests run without advancing the board clock.
      case 'H':
        start = Steady::now();
        started = true;
        ok = wire.Answer(kHelloAnswer);
        break;
      case 'b':
      case 'd':
        ok = wire.U16(device) && wire.U16(reg);
        if (ok) {
          sim::PciFunction* f = board.pci.Find(device);
          // A device the board does not have reads as all ones, 0xFF for a byte and 0xFFFFFFFF for
          // a dword.
          value = f == nullptr ? (op == 'b' ? 0xFF : 0xFFFFFFFF)
                  : op == 'b'  ? f->ReadConfig8(reg)
                               : f->ReadConfig32(reg);
          ok = wire.Answer(value);
        }
        break;
      case 'B':
        ok = wire.U16(device) && wire.U16(reg) && wire.U8(byte);
        if (ok) {
          // A write to a missing device is dropped but still acknowledged with 0.
          if (sim::PciFunction* f = board.pci.Find(device)) f->WriteConfig8(reg, byte);
          ok = wire.Answer(0);
        }
        break;
      case 'r':
      case 'm':
        // The byte of 'm' is zero-extended into the four-byte answer.
        ok = wire.U32(address) &&
             wire.Answer(op == 'r' ? board.memory.Read32(address) : board.memory.Read8(address));
        break;
      case 'w':
        ok = wire.U32(address) && wire.U32(value);
        if (ok) board.memory.Write32(address, value);
        ok = ok && wire.Answer(0);
        break;
      case 'M':
        ok = wire.U32(address) && wire.U8(byte);
        if (ok) board.memory.Write8(address, byte);
        ok = ok && wire.Answer(0);
        break;
      case 'E':
        ok = wire.U32(status) && wire.Answer(0);
        // The run counts as ended only when both the status word was read and its acknowledgement
        // was written.
        ended = ok;
        break;
      default:
        std::fprintf(stderr, "kelvar-sim: the wire sent an unknown request 0x%02X\n", op);
        ok = false;
        break;
    }
    // A short read, a failed answer or an unknown request ends the service.
    if (!ok) break;
  }
  if (trace) trace->Stream().flush();
  // The far end closes the wire: closing first could drop the last answer
  // before QEMU has handed it to the guest's UART.
  while (ended && wire.U8(op)) {
  }
  // Without a completed 'E' the run prints "status: none" and returns 3; otherwise it describes
  // the status on stderr, prints it in hex and returns 0.
  if (!ended) {
    std::fprintf(stderr, "kelvar-sim: the wire closed before the far call returned\n");
    std::printf("status: none\n");
    return 3;
  }
  std::fprintf(stderr, "kelvar-sim: %s\n", DescribeStatus(status).c_str());
  std::printf("status: 0x%08X\n", status);
  return 0;
}

}  // namespace tool
