/*
 * Serves flat memory accesses. Each access first looks for a mapped device region holding the
 * address and hands that device the offset from the region's base; otherwise it goes to 4 KiB
 * pages. Reads of an untouched page return 0 without making it, while writes make the page.
 */
#include "sim/board/memory.h"

namespace sim {

uint8_t MmioDevice::Read8(uint32_t offset) {
  // Takes the byte from the aligned word: offset 6 reads the word at 4 and shifts it right by 16.
  return static_cast<uint8_t>(Read32(offset & ~3u) >> (8 * (offset & 3)));
}

void MmioDevice::Write8(uint32_t offset, uint8_t value) {
  const uint32_t shift = 8 * (offset & 3);
  // A byte write is a read-modify-write of the aligned word, so the device sees a Read32 before
  // the Write32.
  const uint32_t word = Read32(offset & ~3u);
  Write32(offset & ~3u, (word & ~(0xFFu << shift)) | (static_cast<uint32_t>(value) << shift));
}

const std::pair<const uint32_t, Memory::Region>* Memory::FindRegion(uint32_t address) const {
  if (regions_.empty()) return nullptr;
  // The candidate is the region with the greatest base not above the address; the 64-bit sum keeps
  // a region ending at 4 GiB from wrapping to a small limit.
  auto it = regions_.upper_bound(address);
  if (it == regions_.begin()) return nullptr;
  --it;
  return static_cast<uint64_t>(address) < static_cast<uint64_t>(it->first) + it->second.size
             ? &*it
             : nullptr;
}

uint8_t* Memory::Byte(uint32_t address) {
  auto& page = pages_[address >> 12];
  if (!page) {
    page = std::make_unique<std::array<uint8_t, 4096>>();
    page->fill(0);
  }
  return &(*page)[address & 0xFFF];
}

uint8_t Memory::Read8(uint32_t address) {
  if (auto* r = FindRegion(address)) {
    ++deviceAccesses_;
    return r->second.device->Read8(address - r->first);
  }
  auto it = pages_.find(address >> 12);
  return it == pages_.end() ? 0 : (*it->second)[address & 0xFFF];
}

uint32_t Memory::Read32(uint32_t address) {
  if (auto* r = FindRegion(address)) {
    ++deviceAccesses_;
    return r->second.device->Read32(address - r->first);
  }
  uint32_t v = 0;
  // Built from byte reads, high byte first, so each byte takes its own path through FindRegion.
  for (int i = 3; i >= 0; --i)
    v = v << 8 | Read8(address + i);
  return v;
}

void Memory::Write8(uint32_t address, uint8_t value) {
  if (auto* r = FindRegion(address)) {
    ++deviceAccesses_;
    r->second.device->Write8(address - r->first, value);
    return;
  }
  *Byte(address) = value;
}

void Memory::Write32(uint32_t address, uint32_t value) {
  if (auto* r = FindRegion(address)) {
    ++deviceAccesses_;
    r->second.device->Write32(address - r->first, value);
    return;
  }
  for (int i = 0; i < 4; ++i)
    Write8(address + i, static_cast<uint8_t>(value >> (8 * i)));
}

void Memory::Load(uint32_t address, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i)
    Write8(static_cast<uint32_t>(address + i), p[i]);
}

std::vector<uint8_t> Memory::Dump(uint32_t address, size_t size) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i)
    out[i] = Read8(static_cast<uint32_t>(address + i));
  return out;
}

void Memory::MapDevice(uint32_t base, uint32_t size, std::shared_ptr<MmioDevice> device) {
  // Dropping the device's existing regions first turns a second map into a move; size 0 leaves the
  // device unmapped.
  UnmapDevice(device.get());
  if (size == 0) return;
  regions_[base] = Region{size, std::move(device)};
}

void Memory::UnmapDevice(const MmioDevice* device) {
  for (auto it = regions_.begin(); it != regions_.end();) {
    if (it->second.device.get() == device)
      it = regions_.erase(it);
    else
      ++it;
  }
}

}  // namespace sim
