// Board files: strict fields, files found beside the board file, and the
// tables placed in flat memory as a BIOS would leave them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "sim/board/board_file.h"

namespace {

namespace fs = std::filesystem;

uint8_t Sum(sim::Board& b, uint32_t at, uint32_t n) {
  uint8_t s = 0;
  for (uint32_t i = 0; i < n; ++i)
    s = static_cast<uint8_t>(s + b.memory.Read8(at + i));
  return s;
}

TEST(BoardFileTest, RefusesWhatTheFormatDoesNotHaveWithItsPath) {
  struct Case {
    const char* json;
    const char* message;
  };
  for (const Case& c :
       {Case{R"({"procesor": {}})", "board: unknown"},
        Case{R"({"processor": {"brand": "x", "speed": 3}})", "processor"},
        Case{R"({"fru": [{"vendorId": 70000}]})", "fru[0].vendorId"},
        Case{R"({"media": [{"model": "0123456789012345678901234567890123456789X"}]})",
             "media[0].model"},
        Case{R"({"smbios": {"entryPoint": "missing.bin", "table": "x"}})", "smbios.entryPoint"},
        Case{R"({"acpi": {"tables": "ASF!"}})", "acpi.tables"},
        Case{R"({"video": {"vesaMode": 3, "pages": 8}})", "video"},
        Case{R"({"video": {"vesaMode": 65536}})", "video.vesaMode"}}) {
    try {
      sim::ParseBoardFile(c.json, "b.json", ".");
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("b.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(BoardFileTest, ReadsTablesBesideTheFileAndRelocatesTheSmbiosTable) {
  const fs::path dir = fs::temp_directory_path() / ("kelvar-board-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string source = KELVAR_SOURCE_DIR "/sim/board/default/";
  fs::copy_file(source + "smbios_entry_point", dir / "ep", fs::copy_options::overwrite_existing);
  fs::copy_file(source + "DMI", dir / "dmi", fs::copy_options::overwrite_existing);
  fs::copy_file(source + "ASF!", dir / "asf", fs::copy_options::overwrite_existing);
  std::ofstream(dir / "board.json") << R"({"smbios": {"entryPoint": "ep", "table": "dmi"},
      "acpi": {"tables": ["asf", "asf"]}, "fru": null, "ktr": {"remoteArgument": 9}})";
  const sim::BoardDescription d = sim::LoadBoardFile((dir / "board.json").string());
  fs::remove_all(dir);
  EXPECT_FALSE(d.fru.has_value());
  EXPECT_EQ(d.remoteArgument, 9);

  sim::Board board;
  const sim::InventoryPlacement placed = sim::PlaceBoard(board, d);
  EXPECT_EQ(placed.presence, 2) << "media list only";
  EXPECT_EQ(placed.fruList, 0u);
  // The entry point names the table where it now stands, with both
  // checksums right.
  EXPECT_EQ(board.memory.Read32(placed.smbiosEntryPoint + 0x18), sim::kSmbiosTableAddress);
  EXPECT_EQ(Sum(board, placed.smbiosEntryPoint, 0x1F), 0);
  EXPECT_EQ(Sum(board, placed.smbiosEntryPoint + 0x10, 0x0F), 0);
  EXPECT_EQ(board.memory.Dump(sim::kSmbiosTableAddress, d.smbiosTable->size()), *d.smbiosTable);
  // The RSDT lists both tables and sums to 0.
  EXPECT_EQ(board.memory.Read32(placed.rsdt + 4), 36u + 8);
  EXPECT_EQ(Sum(board, placed.rsdt, 44), 0);
  const uint32_t second = board.memory.Read32(placed.rsdt + 40);
  EXPECT_EQ(board.memory.Dump(second, 4), (std::vector<uint8_t>{'A', 'S', 'F', '!'}));
}

TEST(BoardFileTest, DefaultTablesAreTheGeneratedFiles) {
  // The copy the simulator carries matches the fixture files.
  const sim::BoardDescription d = sim::DefaultBoardDescription();
  auto read = [](const std::string& name) {
    std::ifstream f(KELVAR_SOURCE_DIR "/sim/board/default/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
  };
  EXPECT_EQ(*d.smbiosEntryPoint, read("smbios_entry_point"));
  EXPECT_EQ(*d.smbiosTable, read("DMI"));
  EXPECT_EQ((*d.acpiTables)[0], read("ASF!"));
}

}  // namespace
