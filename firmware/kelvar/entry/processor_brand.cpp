// Which processor family the board carries, as the kernel wants to know it:
// the kernel's capabilities (and so the feature set) follow the processor.
#include "kelvar/entry/boot_duties.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/pci.h"
#include "kelvar/platform/processor.h"

namespace kelvar {
namespace {

// The pattern's characters anywhere within the 48 brand characters.
bool Contains(const char* brand, const char* pattern) {
  uint32_t n = 0;
  while (pattern[n] != 0)
    ++n;
  for (uint32_t start = 0; start + n <= kBrandLength; ++start) {
    uint32_t i = 0;
    while (i < n && brand[start + i] == pattern[i])
      ++i;
    if (i == n) return true;
  }
  return false;
}

constexpr uint32_t kSpecialSignature = 0x000206A0;
constexpr uint32_t kSignatureFamilyModel = 0x0FFFFFF0;
constexpr uint16_t kHostBridgeFuses = 0xE4;
constexpr uint32_t kFuseBit = 1u << 23;

bool SpecialModel(uint32_t signature) {
  if ((signature & kSignatureFamilyModel) != kSpecialSignature) return false;
  return (PciReadDword(PciAddress(0, 0, 0), kHostBridgeFuses) & kFuseBit) == 0;
}

}  // namespace

uint8_t ClassifyProcessor(const char* brand, uint32_t signature) {
  const bool mainstream =
      Contains(brand, "Tarel(R) Brava(TM)") || Contains(brand, "Tarel(R) Velox(R)");
  if (mainstream) {
    if (!SpecialModel(signature)) return kBrandMainstream;
    return Contains(brand, "X") ? kBrandSpecialX : kBrandSpecialPlain;
  }
  if (Contains(brand, "Quintar")) return kBrandQuintar;
  if (Contains(brand, "Selvane")) return kBrandSelvane;
  return kBrandNone;
}

uint8_t ReadProcessorBrandCode() {
  Checkpoint(0x1014);
  char brand[kBrandLength];
  uint32_t signature = 0;
  ReadProcessorIdentity(brand, &signature);
  return ClassifyProcessor(brand, signature);
}

}  // namespace kelvar
