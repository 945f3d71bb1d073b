/*
 * Opens a named output as soon as it is constructed, so a folder in the way or a file that cannot
 * be opened throws std::runtime_error with the reason before any work is done. "-" leaves file_
 * null, and Stream then falls back to std::cout. Write flushes after every write so that a failure
 * is reported by that call.
 */
#include "tools/cli/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace tool {

OutputFile::OutputFile(std::string path, std::string what)
    : path_(std::move(path)), what_(std::move(what)) {
  if (path_ == "-") return;
  std::error_code ec;
  // The error_code overload does not throw when the path cannot be examined. A folder gets its own
  // message, because opening an ofstream on it would fail with a less clear reason.
  if (std::filesystem::is_directory(path_, ec))
    throw std::runtime_error("cannot write " + what_ + " to " + path_ + ": it is a folder");
  // errno is cleared and then read at 440, so a value left by an earlier call is not reported as
  // this open's reason.
  errno = 0;
  file_ = std::make_unique<std::ofstream>(path_, std::ios::binary | std::ios::trunc);
  if (!*file_) {
    const int error = errno;
    throw std::runtime_error("cannot write " + what_ + " to " + path_ + ": " +
                             (error != 0 ? std::strerror(error) : "cannot open it"));
  }
}

std::ostream& OutputFile::Stream() {
  return file_ ? static_cast<std::ostream&>(*file_) : std::cout;
}

void OutputFile::Write(const std::string& data) {
  std::ostream& out = Stream();
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.flush();
  if (!out) throw std::runtime_error("cannot write " + what_ + " to " + path_);
}

std::unique_ptr<OutputFile> OpenOutput(const std::string& path, const std::string& what) {
  // An empty path means the output was not asked for, so the caller gets null rather than an
  // exception.
  if (path.empty()) return nullptr;
  return std::make_unique<OutputFile>(path, what);
}

}  // namespace tool
