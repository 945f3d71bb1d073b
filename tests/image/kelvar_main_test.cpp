// The real kelvar_main.bin: its layout as the platform firmware relies on it
// (entry at the first byte, the saved words at the start of the data section,
// the documented descriptor table, a file that holds the whole memory image)
// and boots of it under the image runner. Skipped when the firmware preset
// has not built the image.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/board/board.h"
#include "sim/board/boot_frame.h"
#include "sim/runner/image_runner.h"

namespace {

// SetUp reads the built image into memory and creates a runner on the same path; a missing image
// skips each test, and a missing symbol map fails it. Symbol gives an image offset from the map,
// Word reads four bytes of a buffer and Quad eight bytes of the loaded image, both in host byte
// order.
class KelvarMain : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(sim::DefaultImagePath(), std::ios::binary);
    if (!in)
      GTEST_SKIP() << "no image at " << sim::DefaultImagePath() << " (build the firmware preset)";
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    sim::ImageRunnerOptions options;
    options.imagePath = sim::DefaultImagePath();
    runner = std::make_unique<sim::ImageRunner>(options);
    ASSERT_FALSE(runner->Symbols().Empty()) << "no symbol map next to the image";
  }

  uint32_t Symbol(const std::string& name) {
    auto offset = runner->Symbols().Find(name);
    // A missing name records a failure but returns 0, so the test goes on.
    EXPECT_TRUE(offset.has_value()) << name << " is not in the symbol map";
    return offset.value_or(0);
  }
  uint32_t Word(const std::vector<uint8_t>& bytes, uint32_t offset) {
    uint32_t v;
    // memcpy reads the word without needing an aligned address.
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
  }
  uint64_t Quad(uint32_t offset) {
    uint64_t v;
    std::memcpy(&v, image.data() + offset, 8);
    return v;
  }

  std::vector<uint8_t> image;
  std::unique_ptr<sim::ImageRunner> runner;
  sim::Board board;
};

TEST_F(KelvarMain, EntryIsTheFirstByteAndTheDataSectionStartsWithTheSavedWords) {
  EXPECT_EQ(Symbol("FarEntry"), 0u);
  const uint32_t status = Symbol("KelvarSavedStatus");
  // The saved frame lies 8 bytes after the saved status and the descriptor table 16 bytes after
  // it.
  EXPECT_EQ(Symbol("KelvarSavedFrame"), status + 8);
  EXPECT_EQ(Symbol("KelvarDescriptors"), status + 16);
  // Nothing of the data section lies before the saved status: it is the
  // lowest writable symbol, and every code and constant lies below it.
  std::ifstream syms(runner->Options().symbolsPath);
  std::string line;
  while (std::getline(syms, line)) {
    // Each symbol-map line starts with an 8-digit hex offset and has its type letter in column 9;
    // D, d, B and b are data and zeroed data, T, t, R and r code and read-only data, as nm prints
    // them.
    const uint32_t offset = static_cast<uint32_t>(std::stoul(line.substr(0, 8), nullptr, 16));
    const char type = line.at(9);
    if (std::strchr("DdBb", type)) {
      EXPECT_GE(offset, status) << line;
    } else if (std::strchr("TtRr", type)) {
      EXPECT_LT(offset, status) << line;
    }
  }
  // Both saved words start as zero in the file.
  EXPECT_EQ(Word(image, status), 0u);
  EXPECT_EQ(Word(image, status + 8), 0u);
}

TEST_F(KelvarMain, DescriptorTableDocumentsTheSegmentLayout) {
  const uint32_t table = Symbol("KelvarDescriptors");
  // Six 8-byte entries: the null descriptor and the five segments at selectors 0x08 to 0x28, each
  // selector being its entry's byte offset.
  EXPECT_EQ(Symbol("KelvarDescriptorsEnd") - table, 6u * 8);
  struct Expected {
    uint16_t selector;
    uint32_t limit;  // in bytes
    uint8_t access;
    bool is32;
  };
  const Expected expected[] = {{0x08, 0xFFFF, 0x9A, false},
                               {0x10, 0xFFFF, 0x92, false},
                               {0x18, 0xFFFFFFFF, 0x9A, true},
                               {0x20, 0xFFFFFFFF, 0x92, true},
                               {0x28, 0xFFFFFFFF, 0x92, true}};
  EXPECT_EQ(Quad(table), 0u) << "null descriptor";
  for (const auto& e : expected) {
    SCOPED_TRACE(e.selector);
    const uint64_t d = Quad(table + e.selector);
    // The base is spread over bits 16 to 39 and 56 to 63 of the descriptor, the limit over bits 0
    // to 15 and 48 to 51.
    const uint32_t base =
        static_cast<uint32_t>((d >> 16) & 0xFFFFFF) | static_cast<uint32_t>(d >> 56) << 24;
    uint32_t limit = static_cast<uint32_t>(d & 0xFFFF) | static_cast<uint32_t>((d >> 48) & 0xF)
                                                             << 16;
    // Bit 55 is the granularity bit: the limit then counts 4 KiB pages, so a raw 0xFFFFF becomes
    // 0xFFFFF << 12 | 0xFFF = 0xFFFFFFFF.
    if (d & (1ull << 55)) limit = limit << 12 | 0xFFF;
    EXPECT_EQ(base, 0u);
    EXPECT_EQ(limit, e.limit);
    // Bits 40 to 47 are the access byte (0x9A code, 0x92 data); bit 54 is set for 32-bit segments.
    EXPECT_EQ(static_cast<uint8_t>(d >> 40), e.access);
    EXPECT_EQ((d & (1ull << 54)) != 0, e.is32);
  }
}

TEST_F(KelvarMain, FileHoldsTheWholeMemoryImage) {
  // Zero-initialised state is stored in the file: the firmware copies the
  // file and clears nothing.
  EXPECT_EQ(image.size(), Symbol("__bss_end"));
}

TEST_F(KelvarMain, BootsAndLeavesTheStatusInTheSavedWords) {
  struct Case {
    const char* name;
    sim::BootFrameSetup frame;
    uint32_t status;
  };
  sim::BootFrameSetup none;
  // none places no frame; badSignature places one whose signature is 0x6F00.
  none.frame = false;
  sim::BootFrameSetup badSignature;
  badSignature.signature = 0x6F00;
  const Case cases[] = {{"no frame", none, 0x00030001},
                        {"bad signature", badSignature, 0x00040001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Board fresh;
    // PlaceBootFrame returns the frame address passed to the boot; afterwards the image memory
    // holds the status at KelvarSavedStatus and that address 8 bytes on.
    const uint32_t frame = sim::PlaceBootFrame(fresh, c.frame);
    auto r = runner->Boot(fresh, frame);
    ASSERT_TRUE(r.completed) << r.error;
    EXPECT_EQ(r.status, c.status);
    const auto data = runner->ImageMemory(Symbol("KelvarSavedStatus"), 12);
    EXPECT_EQ(Word(data, 0), c.status);
    EXPECT_EQ(Word(data, 8), frame);
  }
}

TEST_F(KelvarMain, FarEntryGivesTheCallerItsRegistersBack) {
  // Frame address 0 returns at once; a bad signature and a boot without a
  // mailbox device also go through flat memory, the PCI BIOS and the video
  // service before they return.
  struct Case {
    const char* name;
    bool frame;
    uint16_t signature;
  };
  const Case cases[] = {
      {"no frame", false, 0x7000}, {"bad signature", true, 0x6F00}, {"no mailbox", true, 0x7000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Board fresh;
    sim::BootFrameSetup setup;
    setup.frame = c.frame;
    setup.signature = c.signature;
    auto r = runner->Boot(fresh, sim::PlaceBootFrame(fresh, setup));
    ASSERT_TRUE(r.completed) << r.error;
    // Every register but eax must come back as the caller had it; eax carries the status, and only
    // the low 16 bits of eflags are compared.
    const auto& before = sim::kCallerRegistersAtEntry;
    const auto& after = runner->Returned();
    EXPECT_EQ(after.eax, r.status);
    EXPECT_EQ(after.ebx, before.ebx);
    EXPECT_EQ(after.ecx, before.ecx);
    EXPECT_EQ(after.edx, before.edx);
    EXPECT_EQ(after.esi, before.esi);
    EXPECT_EQ(after.edi, before.edi);
    EXPECT_EQ(after.ebp, before.ebp);
    EXPECT_EQ(after.eflags & 0xFFFF, before.eflags & 0xFFFF);
    EXPECT_EQ(after.ds, before.ds);
    EXPECT_EQ(after.es, before.es);
    EXPECT_EQ(after.ss, before.ss);
    EXPECT_EQ(after.fs, before.fs);
    EXPECT_EQ(after.gs, before.gs);
  }
}

TEST_F(KelvarMain, FaultsInThePatchedImageNameTheFunction) {
  const uint32_t bootMain = Symbol("BootMain");
  struct Case {
    const char* name;
    std::vector<uint8_t> patch;
    std::string report;
  };
  char at[16];
  std::snprintf(at, sizeof at, "0x%X", bootMain);
  const Case cases[] = {
      {"bad opcode",
       {0x0F, 0x0B},
       std::string("invalid instruction at image offset ") + at + " (BootMain)"},
      {"runaway loop",
       {0xEB, 0xFE},
       std::string("runaway: 100000 blocks without touching the machine, last at image offset ") +
           at + " (BootMain)"},
  };
  // The process id keeps file names apart between runs sharing the temp directory; the symbol map
  // is copied to the same stem because the runner expects it beside the image.
  const std::string stem = ::testing::TempDir() + "patched_kelvar_main_" + std::to_string(getpid());
  {
    std::ifstream from(runner->Options().symbolsPath);
    std::ofstream(stem + ".syms") << from.rdbuf();
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> patched = image;
    // A copy of the image gets the two-byte patch at BootMain's offset, an invalid instruction or
    // a jump to itself, so the fault lands inside BootMain.
    std::copy(c.patch.begin(), c.patch.end(), patched.begin() + bootMain);
    std::ofstream(stem + ".bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(patched.data()),
               static_cast<std::streamsize>(patched.size()));
    sim::ImageRunnerOptions options;
    options.imagePath = stem + ".bin";
    // The limit of 100000 blocks is the number the expected runaway report states.
    options.runawayBlocks = 100000;
    sim::ImageRunner patchedRunner(options);
    sim::Board fresh;
    // Booted with frame address 0; the fault must stop the run before it completes.
    auto r = patchedRunner.Boot(fresh, 0);
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(r.error, c.report);
  }
  // Both temporary files are removed after all cases have run.
  std::remove((stem + ".bin").c_str());
  std::remove((stem + ".syms").c_str());
}

}  // namespace
