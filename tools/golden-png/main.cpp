// golden-png [--out DIR] GOLDEN.txt...
// Renders each golden screen as DIR/<name>.png (DIR defaults to the current
// directory) through the same renderer as kelvar-sim's --png screens.
#include <CLI/CLI.hpp>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/screen_capture.h"
#include "tools/cli/tool_cli.h"
#include "tools/kelvar-sim/screen_png.h"

int main(int argc, char** argv) {
  CLI::App app{
      "Render golden screens (tests/*/golden/*.txt) as PNG pictures, as kelvar-sim's "
      "--png draws a screen."};
  tool::AddVersionFlag(app, "golden-png");
  std::filesystem::path out = ".";
  std::vector<std::filesystem::path> inputs;
  app.add_option("--out", out, "folder for the pictures, made if missing (default: here)");
  app.add_option("GOLDEN", inputs, "golden screen files")->required();
  if (auto code = tool::ParseCommandLine(app, "golden-png", argc, argv)) return *code;

  int failures = 0;
  // The folder and any missing parents are made once, before any input is read.
  std::filesystem::create_directories(out);
  for (const auto& input : inputs) {
    // Each file is handled on its own: a failure is reported on standard error and counted, and
    // the remaining files are still rendered.
    try {
      std::ifstream in(input, std::ios::binary);
      if (!in) throw std::runtime_error("cannot read the file");
      std::ostringstream text;
      text << in.rdbuf();
      const sim::TextPage page = testing_support::ParseScreen(text.str());
      // Only the stem is kept, so tests/x/golden/menu.txt becomes OUT/menu.png; inputs that share
      // a stem write the same file, and the later one replaces the earlier.
      const std::filesystem::path png = out / (input.stem().string() + ".png");
      tool::WriteScreenPng(page, png.string());
      std::cout << png.string() << "\n";
    } catch (const std::exception& e) {
      std::cerr << "golden-png: " << input.string() << ": " << e.what() << "\n";
      ++failures;
    }
  }
  // Exit status 1 means at least one file failed; the paths printed on standard output are the
  // pictures that were written.
  return failures == 0 ? 0 : 1;
}
