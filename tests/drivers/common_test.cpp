// The drivers' shared routines: overlapping copies, number text, and reading
// a whole variable into pool of the right size.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/common/memory.h"
#include "drivers/common/variable.h"
#include "sim/uefi/environment.h"

namespace {

// buf[i] is i + 1 and src starts at index 8, so the 16 moved bytes must read 9 to 24 wherever they
// land. Shifts of both signs exercise both copy directions over overlap.
TEST(CopyMem, OverlappingAreasMoveIntact) {
  for (int shift : {1, -1, 5, -5}) {
    uint8_t buf[32];
    for (int i = 0; i < 32; ++i)
      buf[i] = static_cast<uint8_t>(i + 1);
    uint8_t* src = buf + 8;
    drivers::CopyMem(src + shift, src, 16);
    for (int i = 0; i < 16; ++i)
      ASSERT_EQ(src[shift + i], i + 9) << shift << " " << i;
  }
}

// The first two bytes agree, giving 0. Over four bytes the third differs, giving 3 - 7 = -4, and
// swapping the arguments flips the sign.
TEST(CompareMem, DifferenceOfFirstDifferingBytes) {
  const uint8_t a[] = {1, 2, 3, 9}, b[] = {1, 2, 7, 0};
  EXPECT_EQ(drivers::CompareMem(a, b, 2), 0);
  EXPECT_EQ(drivers::CompareMem(a, b, 4), 3 - 7);
  EXPECT_EQ(drivers::CompareMem(b, a, 4), 7 - 3);
}

TEST(NumberToText, Radixes) {
  struct Case {
    int64_t value;
    unsigned radix;
    const char* text;
  };
  // INT64_MIN has no positive int64 counterpart. -1 in radix 16 prints as its 64-bit two's
  // complement with no sign, unlike radix 10.
  for (Case c : {Case{0, 10, "0"}, Case{9, 10, "9"}, Case{10, 10, "10"}, Case{-42, 10, "-42"},
                 Case{255, 16, "ff"}, Case{5, 2, "101"}, Case{35, 36, "z"},
                 Case{INT64_MIN, 10, "-9223372036854775808"}, Case{-1, 16, "ffffffffffffffff"}}) {
    // 70 characters hold the longest case, 64 binary digits plus sign and NUL.
    char out[70];
    uefi::Char16 wide[70];
    EXPECT_EQ(drivers::NumberToText(c.value, c.radix, out), std::strlen(c.text));
    EXPECT_STREQ(out, c.text);
    drivers::NumberToWideText(c.value, c.radix, wide);
    EXPECT_EQ(std::u16string(wide), std::u16string(c.text, c.text + std::strlen(c.text)));
  }
}

TEST(DivRem, QuotientAndRemainder) {
  uint64_t r = 0;
  // 1000000007 = 1000000 * 1000 + 7.
  EXPECT_EQ(drivers::DivRem(1000000007, 1000, &r), 1000000u);
  EXPECT_EQ(r, 7u);
}

class ReadWholeVariable : public testing::Test {
 protected:
  const uefi::Guid kVendor = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  sim::efi::Environment env;
};

// The size starts non-zero and the buffer null; the call must replace both. The one live
// allocation is the caller's to free.
TEST_F(ReadWholeVariable, AllocatesTheReportedSize) {
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<uint8_t>(i * 7);
  env.PutVariable(u"Big", kVendor, 7, data);
  void* buffer = nullptr;
  uint64_t size = 12345;
  uint32_t attributes = 0;
  ASSERT_EQ(
      drivers::ReadWholeVariable(env.SystemTable(), u"Big", &kVendor, &buffer, &size, &attributes),
      uefi::kSuccess);
  ASSERT_EQ(size, 300u);
  EXPECT_EQ(attributes, 7u);
  EXPECT_EQ(std::memcmp(buffer, data.data(), 300), 0);
  EXPECT_EQ(env.LiveAllocations(), 1u);
  env.SystemTable()->bootServices->FreePool(buffer);
}

// The 8-byte pool buffer is too small, so it is freed and a 64-byte one replaces it, leaving one
// live allocation.
TEST_F(ReadWholeVariable, ReplacesABufferThatIsTooSmall) {
  env.PutVariable(u"V", kVendor, 3, std::vector<uint8_t>(64, 0x5A));
  void* buffer = nullptr;
  env.SystemTable()->bootServices->AllocatePool(uefi::kBootServicesData, 8, &buffer);
  uint64_t size = 8;
  ASSERT_EQ(drivers::ReadWholeVariable(env.SystemTable(), u"V", &kVendor, &buffer, &size, nullptr),
            uefi::kSuccess);
  EXPECT_EQ(size, 64u);
  EXPECT_EQ(env.LiveAllocations(), 1u);  // the small one was freed
  env.SystemTable()->bootServices->FreePool(buffer);
}

TEST_F(ReadWholeVariable, ReportsFailures) {
  void* buffer = nullptr;
  uint64_t size = 0;
  EXPECT_EQ(
      drivers::ReadWholeVariable(env.SystemTable(), u"None", &kVendor, &buffer, &size, nullptr),
      uefi::kNotFound);
  env.PutVariable(u"V", kVendor, 3, std::vector<uint8_t>(64, 1));
  // Every allocation from the next one on fails. The call must then leave the buffer null and
  // allocate nothing.
  env.FailAllocationsFrom(env.AllocationCount() + 1);
  EXPECT_EQ(drivers::ReadWholeVariable(env.SystemTable(), u"V", &kVendor, &buffer, &size, nullptr),
            uefi::kOutOfResources);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(env.LiveAllocations(), 0u);
}

}  // namespace
