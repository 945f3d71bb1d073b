// Platform protocols of the simulated UEFI: firmware volumes serving files by
// GUID, the legacy BIOS and legacy region protocols, and a boot script save
// protocol that records what is written into it.
#include <cstring>

#include "drivers/uefi/guids.h"
#include "sim/board/errors.h"
#include "sim/uefi/environment.h"
#include "sim/uefi/services.h"

namespace sim::efi {

using namespace ::uefi;

// The address that legacyMemory_[0] stands for: LegacyAddress and GetLegacyRegion convert between
// host pointers and legacy addresses by adding or subtracting this base, so offset 0x10000 in the
// buffer is address 0xF0000.
constexpr uint32_t kLegacyBase = 0xE0000;

// Fills every function pointer of the three tables whatever the options, but installs only the
// boot script and legacy region protocols here; the legacy BIOS protocol is installed only by
// InstallLegacyBios. BootLock shares RegionLock.
void Environment::SetupPlatform() {
  legacyBios_.GetLegacyRegion = Services::GetLegacyRegion;
  legacyRegion_.Decode = Services::RegionDecode;
  legacyRegion_.Lock = Services::RegionLock;
  legacyRegion_.BootLock = Services::RegionLock;
  legacyRegion_.UnLock = Services::RegionUnlock;
  bootScriptProtocol_.Write = Services::BootScriptWrite;
  bootScriptProtocol_.CloseTable = Services::BootScriptClose;
  if (options_.bootScript) Install(kBootScriptSaveProtocolGuid, &bootScriptProtocol_);
  if (options_.legacyBios) {
    Install(kLegacyRegionProtocolGuid, &legacyRegion_);
    // Marks the region protocol as installed so that InstallLegacyBios does not install it a
    // second time.
    legacyRegionInstalled_ = true;
  }
}

// Installs the legacy region protocol first if SetupPlatform did not, then installs the legacy
// BIOS protocol on every call.
void Environment::InstallLegacyBios() {
  if (!legacyRegionInstalled_) {
    Install(kLegacyRegionProtocolGuid, &legacyRegion_);
    legacyRegionInstalled_ = true;
  }
  Install(kLegacyBiosProtocolGuid, &legacyBios_);
}

// Gives 0 for a pointer outside legacyMemory_, else the base plus the offset: a pointer at data()
// + 0x1FF00 gives 0xFFF00.
uint32_t Environment::LegacyAddress(const void* p) const {
  auto* b = static_cast<const uint8_t*>(p);
  if (b < legacyMemory_.data() || b >= legacyMemory_.data() + legacyMemory_.size()) return 0;
  return kLegacyBase + static_cast<uint32_t>(b - legacyMemory_.data());
}

// Each volume sits behind its own unique_ptr, so the installed protocol address stays fixed as
// volumes_ grows; ReadSection relies on that address to find the volume again.
void Environment::AddFirmwareVolume(std::map<Guid, std::vector<uint8_t>, GuidLess> files) {
  auto v = std::make_unique<Volume>();
  v->files = std::move(files);
  v->protocol.ReadSection = Services::ReadSection;
  v->protocol.keySize = 16;
  // Taken before the move, because v is empty afterwards.
  Volume* raw = v.get();
  volumes_.push_back(std::move(v));
  Install(kFirmwareVolumeProtocolGuid, &raw->protocol);
}

Status Services::ReadSection(FirmwareVolumeProtocol* self, const Guid* name, uint8_t type,
                             uint64_t instance, void** buffer, uint64_t* size,
                             uint32_t* authentication) {
  Environment& e = E();
  if (name == nullptr || buffer == nullptr || size == nullptr || authentication == nullptr)
    return kInvalidParameter;
  Environment::Volume* volume = nullptr;
  // Finds the volume whose embedded protocol is self, comparing addresses.
  for (auto& v : e.volumes_) {
    if (&v->protocol == self) volume = v.get();
  }
  if (volume == nullptr) return kInvalidParameter;
  // Logs the name before failure injection and lookup, so failed and missing reads are recorded
  // too; calls rejected above are not.
  e.sectionReads_.push_back(*name);
  // A nonzero injected status is returned for every read on a known volume.
  if (e.volumeFailure_ != 0) return e.volumeFailure_;
  auto it = volume->files.find(*name);
  // Each file holds one raw section.
  if (it == volume->files.end() || type != kSectionRaw || instance != 0) return kNotFound;
  const std::vector<uint8_t>& data = it->second;
  *authentication = 0;
  // With no caller buffer, a pool of exactly the file's size is allocated and filled, and its size
  // is reported.
  if (*buffer == nullptr) {
    Status s = AllocatePool(kBootServicesData, data.size(), buffer);
    if (IsError(s)) return s;
    std::memcpy(*buffer, data.data(), data.size());
    *size = data.size();
    return kSuccess;
  }
  // A short buffer gets the first *size bytes and a warning, and *size is left as it was: a
  // 100-byte file into a 40-byte buffer copies 40 bytes and *size stays 40.
  if (*size < data.size()) {
    std::memcpy(*buffer, data.data(), *size);
    return kWarnBufferTooSmall;
  }
  std::memcpy(*buffer, data.data(), data.size());
  *size = data.size();
  return kSuccess;
}

// Requests run from 1 to 0x10000 bytes.
Status Services::GetLegacyRegion(LegacyBiosProtocol*, uint64_t size, uint64_t region,
                                 uint64_t alignment, void** address) {
  Environment& e = E();
  if (address == nullptr || size == 0 || size > 0x10000) return kInvalidParameter;
  // Region bit 0 asks for the F-segment, bit 1 for the E-segment; both share
  // the one pool of legacy memory here, handed out from the top of the F-segment down.
  uint64_t align = alignment == 0 ? 1 : alignment;
  uint64_t top = e.nextLegacyTop_;
  // Aligns down from the current top: top 0x100000, size 0x100, alignment 0x10 gives start
  // 0xFFF00.
  uint64_t start = (top - size) / align * align;
  // Bit 0 set keeps the block at or above 0xF0000; otherwise it may reach down to the base.
  uint64_t floor = (region & 1) != 0 ? 0xF0000 : kLegacyBase;
  // A failed request leaves nextLegacyTop_ unchanged.
  if (start < floor) return kOutOfResources;
  e.nextLegacyTop_ = static_cast<uint32_t>(start);
  *address = e.legacyMemory_.data() + (start - kLegacyBase);
  // Records the alignment as passed, so 0 is logged as 0 even though 1 was used.
  e.regionRequests_.push_back({size, region, alignment, static_cast<uint32_t>(start)});
  return kSuccess;
}

// Accepts and ignores every decode request.
Status Services::RegionDecode(LegacyRegionProtocol*, uint32_t, uint32_t, bool*) {
  return kSuccess;
}

Status Services::RegionLock(LegacyRegionProtocol*, uint32_t, uint32_t, uint32_t* granularity) {
  // Reports a 16 KiB granularity and records nothing; Lock and BootLock both arrive here.
  if (granularity != nullptr) *granularity = 0x4000;
  return kSuccess;
}

Status Services::RegionUnlock(LegacyRegionProtocol*, uint32_t start, uint32_t length,
                              uint32_t* granularity) {
  Environment& e = E();
  // Start and length are summed in 64 bits so the sum cannot wrap: start 0xF0000 with length
  // 0x20000 ends at 0x110000 and is rejected.
  if (start < 0xC0000 || static_cast<uint64_t>(start) + length > 0x100000) return kInvalidParameter;
  if (granularity != nullptr) *granularity = 0x4000;
  e.unlocks_.push_back({start, length});
  return kSuccess;
}

// Accepts only the I/O write opcode; the variadic arguments must follow in the order width,
// address, count, buffer, with exactly the types read below.
Status Services::BootScriptWrite(BootScriptSaveProtocol*, uint16_t table, uint16_t opcode, ...) {
  Environment& e = E();
  // Returns before va_start, so no variadic argument is read for other opcodes.
  if (opcode != kBootScriptIoWriteOpcode) return kUnsupported;
  va_list args;
  va_start(args, opcode);
  uint32_t width = va_arg(args, uint32_t);
  uint64_t address = va_arg(args, uint64_t);
  uint64_t count = va_arg(args, uint64_t);
  const void* buffer = va_arg(args, const void*);
  va_end(args);
  // Widths above the 64-bit width, a null buffer, and counts of 0 or above 4096 are all rejected.
  if (width > kBootScriptWidthUint64 || buffer == nullptr || count == 0 || count > 4096)
    return kInvalidParameter;
  // Each element takes 1 << width bytes: width 2 with count 3 gives 12 bytes.
  size_t bytes = static_cast<size_t>(count) << width;
  auto* p = static_cast<const uint8_t*>(buffer);
  // Copies the data into the record, so the caller's buffer need not outlive the call; the table
  // number is stored without being checked.
  e.bootScript_.push_back({table, opcode, width, address, count, {p, p + bytes}});
  return kSuccess;
}

// Closing a table has no effect and always succeeds.
Status Services::BootScriptClose(BootScriptSaveProtocol*, uint16_t, PhysicalAddress*) {
  return kSuccess;
}

}  // namespace sim::efi
