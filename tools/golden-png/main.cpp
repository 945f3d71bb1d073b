// golden-png [--out DIR] GOLDEN.txt...
// Renders each golden screen as DIR/<name>.png (DIR defaults to the current
// directory) through the same renderer as kelvar-sim's --png screens.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/screen_capture.h"
#include "tools/kelvar-sim/screen_png.h"

namespace {

int Usage() {
  std::cerr << "usage: golden-png [--out DIR] GOLDEN.txt...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path out = ".";
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out") {
      if (++i >= argc) return Usage();
      out = argv[i];
    } else if (arg == "-h" || arg == "--help") {
      Usage();
      return 0;
    } else if (arg.starts_with("-")) {
      return Usage();
    } else {
      inputs.emplace_back(arg);
    }
  }
  if (inputs.empty()) return Usage();

  int failures = 0;
  std::filesystem::create_directories(out);
  for (const auto& input : inputs) {
    try {
      std::ifstream in(input, std::ios::binary);
      if (!in) throw std::runtime_error("cannot read the file");
      std::ostringstream text;
      text << in.rdbuf();
      const sim::TextPage page = testing_support::ParseScreen(text.str());
      const std::filesystem::path png = out / (input.stem().string() + ".png");
      tool::WriteScreenPng(page, png.string());
      std::cout << png.string() << "\n";
    } catch (const std::exception& e) {
      std::cerr << "golden-png: " << input.string() << ": " << e.what() << "\n";
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
