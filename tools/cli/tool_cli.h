// The command-line conventions of every kelvar tool: --help and --version go
// to standard output and end with status 0; a usage error is one line on
// standard error, prefixed with the tool's name, and ends with status 2.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

namespace tool {

inline constexpr int kUsageError = 2;

// "NAME VERSION", the firmware version these sources build.
std::string VersionLine(const std::string& name);

// Adds --version to `app` (CLI11 adds -h/--help itself).
void AddVersionFlag(CLI::App& app, const std::string& name);

// Parses the command line. Returns the status to exit with when the program
// must end now (help or version shown: 0; usage error reported: 2), or
// nothing when it should go on.
std::optional<int> ParseCommandLine(CLI::App& app, const std::string& name, int argc, char** argv);

// Reports a usage error found after parsing ("NAME: message") and returns 2.
int UsageError(const std::string& name, const std::string& message);

}  // namespace tool
