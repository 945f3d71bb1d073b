// Board files: strict fields, files found beside the board file, and the
// tables placed in flat memory as a BIOS would leave them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "sim/board/board_file.h"
#include "sim/board/smbios_entry_point.h"

namespace {

namespace fs = std::filesystem;

// Adds n bytes of board memory starting at `at`, wrapping modulo 256. A table whose checksum byte
// is right sums to 0, which is what the checks on the SMBIOS entry point and the RSDT below rely
// on.
uint8_t Sum(sim::Board& b, uint32_t at, uint32_t n) {
  uint8_t s = 0;
  for (uint32_t i = 0; i < n; ++i)
    s = static_cast<uint8_t>(s + b.memory.Read8(at + i));
  return s;
}

// Each case breaks one rule: a misspelled key, an extra field, 70000 as a vendor id, a
// 41-character model, a missing entry-point file, a string where a list is wanted, or a mode
// number of 65536. The message must name both the file and the path of the offending field.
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
    // The parse has to throw. Reaching ADD_FAILURE means the bad file was accepted, and the loop
    // still goes on to the next case.
    try {
      sim::ParseBoardFile(c.json, "b.json", ".");
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const std::runtime_error& e) {
      // The file name and the field path are looked for separately, so their order and wording in
      // the message are not fixed here.
      EXPECT_NE(std::string(e.what()).find("b.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The directory is per process so parallel runs do not meet. The board file names its tables by
// bare file names, so loading must find them beside board.json, not in the working directory.
TEST(BoardFileTest, ReadsTablesBesideTheFileAndRelocatesTheSmbiosTable) {
  const fs::path dir = fs::temp_directory_path() / ("kelvar-board-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string source = KELVAR_SOURCE_DIR "/sim/board/default/";
  fs::copy_file(source + "smbios_entry_point", dir / "ep", fs::copy_options::overwrite_existing);
  fs::copy_file(source + "DMI", dir / "dmi", fs::copy_options::overwrite_existing);
  fs::copy_file(source + "ASF!", dir / "asf", fs::copy_options::overwrite_existing);
  std::ofstream(dir / "board.json") << R"({"smbios": {"entryPoint": "ep", "table": "dmi"},
      "acpi": {"tables": ["asf", "asf"]}, "fru": null, "ktr": {"remoteArgument": 9}})";
  // The directory is removed straight after loading, so the description must already hold every
  // table's bytes.
  const sim::BoardDescription d = sim::LoadBoardFile((dir / "board.json").string());
  fs::remove_all(dir);
  // "fru": null gives no FRU list at all, so placement writes none and reports fruList 0.
  EXPECT_FALSE(d.fru.has_value());
  EXPECT_EQ(d.remoteArgument, 9);

  sim::Board board;
  const sim::InventoryPlacement placed = sim::PlaceBoard(board, d);
  EXPECT_EQ(placed.presence, 2) << "media list only";
  EXPECT_EQ(placed.fruList, 0u);
  // The entry point names the table where it now stands, with both
  // checksums right.
  EXPECT_EQ(board.memory.Read32(placed.smbiosEntryPoint + 0x18), sim::kSmbiosTableAddress);
  // The whole 0x1F-byte entry point and its 0x0F-byte intermediate part from 0x10 must each sum to
  // 0. Both checksums therefore have to be redone after the address is patched in.
  EXPECT_EQ(Sum(board, placed.smbiosEntryPoint, 0x1F), 0);
  EXPECT_EQ(Sum(board, placed.smbiosEntryPoint + 0x10, 0x0F), 0);
  EXPECT_EQ(board.memory.Dump(sim::kSmbiosTableAddress, d.smbiosTable->size()), *d.smbiosTable);
  // The RSDT lists both tables and sums to 0.
  EXPECT_EQ(board.memory.Read32(placed.rsdt + 4), 36u + 8);
  EXPECT_EQ(Sum(board, placed.rsdt, 44), 0);
  // The second pointer sits at 36 + 4 = 40 and must lead to a table that starts with its
  // signature.
  const uint32_t second = board.memory.Read32(placed.rsdt + 40);
  EXPECT_EQ(board.memory.Dump(second, 4), (std::vector<uint8_t>{'A', 'S', 'F', '!'}));
}

// If the bytes compiled into DefaultBoardDescription drift from the fixture files in
// sim/board/default, this fails.
TEST(BoardFileTest, DefaultTablesAreTheGeneratedFiles) {
  // The copy the simulator carries matches the fixture files.
  const sim::BoardDescription d = sim::DefaultBoardDescription();
  // A missing file reads as an empty vector, so it shows up as a mismatch rather than a crash.
  auto read = [](const std::string& name) {
    std::ifstream f(KELVAR_SOURCE_DIR "/sim/board/default/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
  };
  EXPECT_EQ(*d.smbiosEntryPoint, read("smbios_entry_point"));
  EXPECT_EQ(*d.smbiosTable, read("DMI"));
  EXPECT_EQ((*d.acpiTables)[0], read("ASF!"));
}

// A structure: type, formatted length, handle, formatted bytes, then its strings.
std::vector<uint8_t> Structure(uint8_t type, uint8_t length, const std::string& strings) {
  // The formatted part is filled with 0x5A, and its handle (bytes 2 and 3) is the type, so each
  // structure here has its own handle. For example, Structure(0, 0x18, 15 bytes of strings) is 24
  // + 15 + 1 = 40 bytes.
  std::vector<uint8_t> s(length, 0x5A);
  s[0] = type;
  s[1] = length;
  s[2] = type;
  s[3] = 0;
  s.insert(s.end(), strings.begin(), strings.end());
  s.push_back(0);
  // A structure with no strings still ends in two NULs, so one more is added. With strings, the
  // last string's own NUL and the one above make the pair.
  if (strings.empty()) s.push_back(0);
  return s;
}

TEST(SmbiosEntryPointTest, ATableOfA30EntryPointGetsA21One) {
  // Strings "Kelvar\0KD-7700\0" end with the double NUL; the end-of-table
  // structure closes the walk, so what follows it is not counted.
  std::vector<uint8_t> table;
  for (const auto& s :
       {Structure(0, 0x18, std::string("Kelvar\0KD-7700\0", 15)), Structure(1, 0x1B, ""),
        Structure(4, 0x30, std::string("CPU\0", 4)), Structure(127, 4, "")})
    table.insert(table.end(), s.begin(), s.end());
  // `listed` ends with the end-of-table structure. The four padding bytes added next count in the
  // table length (0x16) but not as a structure (0x1C).
  const size_t listed = table.size();
  table.insert(table.end(), {0x11, 0x40, 0, 0});  // padding after the end structure
  // The smallest 3.0 entry point: the anchor, length 24 at offset 6, and version 3.4 at offsets 7
  // and 8.
  std::vector<uint8_t> sm3(24, 0);
  std::copy_n("_SM3_", 5, sm3.begin());
  sm3[6] = 24;
  sm3[7] = 3;
  sm3[8] = 4;
  ASSERT_TRUE(sim::IsSmbios3EntryPoint(sm3));

  const std::vector<uint8_t> e = sim::Smbios2EntryPointFor(sm3, table);
  ASSERT_EQ(e.size(), 31u);
  EXPECT_EQ(std::string(e.begin(), e.begin() + 4), "_SM_");
  EXPECT_EQ(std::string(e.begin() + 0x10, e.begin() + 0x15), "_DMI_");
  EXPECT_EQ(e[0x05], 31);
  EXPECT_EQ(e[0x06], 3) << "major version";
  EXPECT_EQ(e[0x07], 4) << "minor version";
  EXPECT_EQ(e[0x1E], 0x34) << "BCD revision";
  // The type 4 structure spans 0x30 + 4 ("CPU\0") + 1 closing NUL = 0x35. This beats type 0's 0x18
  // + 16 = 40 and type 1's 0x1B + 2 = 29.
  EXPECT_EQ(e[0x08] | e[0x09] << 8, 0x30 + 5) << "largest structure: type 4 with \"CPU\"";
  EXPECT_EQ(e[0x16] | e[0x17] << 8, static_cast<int>(table.size())) << "table length";
  EXPECT_EQ(e[0x1C] | e[0x1D] << 8, 4) << "structures up to the end structure";
  // The table address stays 0 here because only PlaceBoard knows where the table will stand.
  EXPECT_EQ(e[0x18] | e[0x19] << 8 | e[0x1A] << 16 | e[0x1B] << 24, 0) << "placed later";
  uint8_t whole = 0, intermediate = 0;
  for (size_t i = 0; i < 31; ++i)
    whole = static_cast<uint8_t>(whole + e[i]);
  for (size_t i = 0x10; i < 31; ++i)
    intermediate = static_cast<uint8_t>(intermediate + e[i]);
  EXPECT_EQ(whole, 0);
  EXPECT_EQ(intermediate, 0);
  EXPECT_LT(listed, table.size());

  // A structure cut short by the end of the table is not counted.
  table.resize(listed - 6 - 4);  // into the strings of the type 4 structure
  const std::vector<uint8_t> cut = sim::Smbios2EntryPointFor(sm3, table);
  EXPECT_EQ(cut[0x1C], 2);
  EXPECT_EQ(cut[0x08], 0x18 + 16) << "the type 0 structure with its two strings";
}

TEST(SmbiosEntryPointTest, BoardFilesRefuseEntryPointsTooShortForTheirKind) {
  const fs::path dir = fs::temp_directory_path() / ("kelvar-ep-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The table holds only an end-of-table structure: type 0x7F, length 4, handle 0 and the double
  // NUL, six bytes in all.
  std::ofstream(dir / "dmi", std::ios::binary) << std::string("\x7F\x04\x00\x00\x00\x00", 6);
  struct Case {
    std::string entry, message;
  };
  for (const Case& c :
       {Case{"_SM3_" + std::string(18, '\0'), "too short for a 3.0 entry point (23"},
        Case{"_SM_" + std::string(23, '\0'), "too short for a 2.x entry point (27"}}) {
    std::ofstream(dir / "ep", std::ios::binary) << c.entry;
    try {
      sim::ParseBoardFile(R"({"smbios": {"entryPoint": "ep", "table": "dmi"}})", "b.json",
                          dir.string());
      ADD_FAILURE() << "accepted " << c.message;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("b.json: smbios.entryPoint: " + c.message),
                std::string::npos)
          << e.what();
    }
  }
  // At its least, a 3.0 entry point is taken and published as a 2.1 one.
  std::ofstream(dir / "ep", std::ios::binary) << "_SM3_" + std::string(19, '\0');
  const sim::BoardDescription d = sim::ParseBoardFile(
      R"({"smbios": {"entryPoint": "ep", "table": "dmi"}})", "b.json", dir.string());
  fs::remove_all(dir);
  EXPECT_EQ(d.smbiosEntryPoint->size(), 31u);
  EXPECT_EQ((*d.smbiosEntryPoint)[0x1C], 1);
}

// 1e999 overflows a double. The parser must still report the file and field instead of taking
// infinity.
TEST(BoardFileTest, ANumberBeyondADoubleIsNamedWithItsFileAndField) {
  try {
    sim::ParseBoardFile(R"({"fru": [{"vendorId": 1e999}]})", "b.json", ".");
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("b.json: fru[0].vendorId: the number"), std::string::npos)
        << e.what();
  }
}

}  // namespace
