/*
 * Reads a whole file into a string in 64 KiB pieces. It throws a runtime_error naming the path and
 * reason when the file cannot be opened or read, or when it grows past the limit.
 */
#include "sim/board/input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace sim {

std::string ReadInputFile(const std::string& path, size_t maxBytes, const std::string& what) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"),
                                                          &std::fclose);
  if (!f) throw std::runtime_error(path + ": cannot read " + what + ": " + std::strerror(errno));
  std::string bytes;
  char piece[65536];
  for (;;) {
    const size_t n = std::fread(piece, 1, sizeof piece, f.get());
    // One byte past the limit is enough to know: nothing more is read.
    if (bytes.size() + n > maxBytes)
      throw std::runtime_error(path + ": " + what + " is larger than " + std::to_string(maxBytes) +
                               " bytes");
    bytes.append(piece, n);
    // A short piece means end of file or an error, and ferror below tells them apart; a file of
    // exactly maxBytes is accepted.
    if (n < sizeof piece) break;
  }
  if (std::ferror(f.get()))
    throw std::runtime_error(path + ": cannot read " + what + ": " + std::strerror(errno));
  return bytes;
}

}  // namespace sim
