// The simulated BIOS services return what the real ones do where SeaBIOS and
// SeaVGABIOS under QEMU showed it (the qemu cases compare every call the
// image makes): the mode-set flag in AL, the VBE answer of a desktop VGA
// BIOS, the PCI BIOS protected-mode entry in EDI.
#include <gtest/gtest.h>

#include "sim/board/board.h"
#include "sim/board/board_file.h"

namespace {

using kelvar::port::BiosRegs;

TEST(LegacyServicesTest, ModeSetReturnsTheModeFlagInAl) {
  struct Case {
    uint32_t eax;
    uint32_t al;
  };
  for (const Case& c : {Case{0x0003, 0x30}, Case{0x0083, 0x30}, Case{0x0007, 0x30},
                        Case{0x0006, 0x3F}, Case{0x0013, 0x20}}) {
    sim::Video video;
    BiosRegs r{0xABCD0000u | c.eax, 0, 0, 0, 0, 0, 0};
    video.Int10(r);
    EXPECT_EQ(r.eax, 0xABCD0000u | (c.eax & 0xFF00) | c.al) << std::hex << c.eax;
  }
}

TEST(LegacyServicesTest, TheDefaultBoardHasAVgaBiosWithVbeInTextMode3) {
  struct Case {
    const char* json;
    uint32_t eax, ebx;
  };
  // The board file says whether the VGA BIOS has VBE; without it the query
  // comes back unchanged, as from a BIOS that does not know the function.
  for (const Case& c :
       {Case{"{}", 0x004F, 0x0003}, Case{R"({"video": {"vesaMode": 0}})", 0x4F03, 0},
        Case{R"({"video": {"vesaMode": "0x117"}})", 0x004F, 0x0117}}) {
    sim::Board board;
    sim::PlaceBoard(board, sim::ParseBoardFile(c.json, "b.json", "."));
    BiosRegs r{0x4F03, 0, 0, 0, 0, 0, 0};
    board.Interrupt(0x10, r);
    EXPECT_EQ(r.eax, c.eax) << c.json;
    EXPECT_EQ(r.ebx, c.ebx) << c.json;
  }
}

TEST(LegacyServicesTest, PciBiosPresenceNamesTheProtectedModeEntry) {
  sim::Board board;
  BiosRegs r{0xB101, 0, 0, 0, 0, 0, 0};
  board.Interrupt(0x1A, r);
  EXPECT_EQ(r.eflags & kelvar::port::kCarryFlag, 0u);
  EXPECT_EQ(r.eax & 0xFF00, 0u);
  EXPECT_EQ(r.edx, 0x20494350u);  // "PCI "
  EXPECT_GE(r.edi, 0x000F0000u);  // in the BIOS segment, as SeaBIOS reports it
  EXPECT_LT(r.edi, 0x00100000u);
}

}  // namespace
