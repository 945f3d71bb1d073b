// An output file named on a tool's command line. It is opened when the
// command line is read, so that a missing folder or a write-protected file
// ends the program before any work is done, with the reason; "-" stands for
// standard output.
#pragma once

#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>

namespace tool {

class OutputFile {
 public:
  // Opens (and truncates) `path`; `what` names the output in messages ("the
  // transcript"). Throws std::runtime_error "cannot write WHAT to PATH: reason".
  OutputFile(std::string path, std::string what);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::ostream& Stream();
  const std::string& Path() const { return path_; }
  bool IsStandardOutput() const { return file_ == nullptr; }
  // Writes `data` and flushes; throws std::runtime_error on a write error.
  void Write(const std::string& data);

 private:
  std::string path_;
  std::string what_;
  std::unique_ptr<std::ofstream> file_;  // null for standard output
};

// An OutputFile for `path`, or nothing when `path` is empty (not asked for).
std::unique_ptr<OutputFile> OpenOutput(const std::string& path, const std::string& what);

}  // namespace tool
