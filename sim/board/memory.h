// Sparse flat physical memory (4-KB pages made on first touch, zero-filled)
// with memory-mapped device regions on top.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace sim {

class MmioDevice {
 public:
  virtual ~MmioDevice() = default;
  // `offset` is from the start of the region.
  virtual uint32_t Read32(uint32_t offset) = 0;
  virtual void Write32(uint32_t offset, uint32_t value) = 0;
  // Byte access to a register, from its aligned 32-bit word unless the device knows better.
  virtual uint8_t Read8(uint32_t offset);
  virtual void Write8(uint32_t offset, uint8_t value);
};

class Memory {
 public:
  uint8_t Read8(uint32_t address);
  uint32_t Read32(uint32_t address);  // little-endian, any alignment
  void Write8(uint32_t address, uint8_t value);
  void Write32(uint32_t address, uint32_t value);
  void Load(uint32_t address, const void* data, size_t size);
  std::vector<uint8_t> Dump(uint32_t address, size_t size);

  // Device regions take the accesses that fall inside them. A region may be
  // moved (a device whose base register is reprogrammed) by mapping it again.
  void MapDevice(uint32_t base, uint32_t size, std::shared_ptr<MmioDevice> device);
  void UnmapDevice(const MmioDevice* device);
  // Every access to a device region, for traces.
  uint64_t DeviceAccesses() const { return deviceAccesses_; }

 private:
  struct Region {
    uint32_t size;
    std::shared_ptr<MmioDevice> device;
  };
  const std::pair<const uint32_t, Region>* FindRegion(uint32_t address) const;
  uint8_t* Byte(uint32_t address);

  std::map<uint32_t, std::unique_ptr<std::array<uint8_t, 4096>>> pages_;
  std::map<uint32_t, Region> regions_;
  uint64_t deviceAccesses_ = 0;
};

}  // namespace sim
