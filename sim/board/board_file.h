// What a board file (kelvar-sim --board, docs/board.md) says about the
// simulated desktop beyond its legacy services: the processor, the chipset
// registers the firmware reads, the KTR data requests, and the inventory
// sources (SMBIOS and ACPI tables in the formats Linux exposes them in, the
// FRU and media lists). Every field has the default board's value when the
// file leaves it out.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/board/board.h"

namespace sim {

using TableBytes = std::vector<uint8_t>;

// One field-replaceable unit: the PCI identity of a device on the board.
struct FruRecord {
  uint16_t vendorId = 0, deviceId = 0, subsystemVendorId = 0, subsystemId = 0;
  uint8_t revision = 0, programming = 0, subclass = 0, baseClass = 0;
  uint8_t bus = 0, device = 0, function = 0;
};

// One storage device: kind, port, the identification strings of the drive
// and its size in sectors.
struct MediaRecord {
  uint8_t kind = 0;  // 0 hard disk, 1 optical drive, 2 removable
  uint8_t port = 0;
  std::string model, serial, firmware;
  uint64_t sectors = 0;
};

constexpr size_t kFruRecordBytes = 16;
constexpr size_t kMediaRecordBytes = 126;
TableBytes FruRecordBytes(const FruRecord& r);
TableBytes MediaRecordBytes(const MediaRecord& r);

struct BoardDescription {
  std::string name = "default";
  // Processor.
  std::string brand = "Tarel(R) Velox(R) CPU V5-3470 @ 3.20GHz";
  uint32_t signature = 0x000306A9;
  // Chipset registers: host bridge 0:0:0 register 0xE4, LPC bridge 0:1F:0
  // register 0xA4, and 32-bit words of flat memory (power-management I/O
  // mirrors the diagnostic screen shows).
  uint32_t hostBridgeE4 = 0x00000000;
  uint32_t lpcA4 = 0x00000208;
  std::map<uint32_t, uint32_t> memoryWords = {
      {0x1000, 0x00000100}, {0x1004, 0x00001C01}, {0x1064, 0x00000000}};
  // The mode the VGA BIOS's VBE current-mode query (INT 10h AX = 0x4F03)
  // reports; 0 = a VGA BIOS without VBE. Desktop VGA BIOSes (SeaVGABIOS
  // among them) have VBE and answer 3 in text mode.
  uint16_t vesaMode = 0x0003;
  // KTR data requests.
  uint8_t remoteRequested = 0;
  uint8_t remoteArgument = 0;
  std::optional<uint8_t> presence;  // none: one bit per list the board has
  // Inventory sources; none leaves the KTR address 0.
  std::optional<TableBytes> smbiosEntryPoint;
  std::optional<TableBytes> smbiosTable;
  std::optional<std::vector<TableBytes>> acpiTables;
  std::optional<std::vector<TableBytes>> fru;    // raw 16-byte records
  std::optional<std::vector<TableBytes>> media;  // raw 126-byte records
};

// The default desktop.
BoardDescription DefaultBoardDescription();
// Parses a board file over the defaults; relative paths are taken from
// `baseDirectory`. Throws std::runtime_error naming the source and field.
BoardDescription ParseBoardFile(const std::string& json, const std::string& source,
                                const std::string& baseDirectory);
BoardDescription LoadBoardFile(const std::string& path);

// Where the inventory sources went in flat memory (0 = not placed).
struct InventoryPlacement {
  uint32_t smbiosEntryPoint = 0;
  uint32_t rsdt = 0;
  uint32_t fruList = 0;
  uint32_t mediaList = 0;
  uint8_t presence = 0;
};

// Flat-memory places, as a BIOS would put them.
constexpr uint32_t kSmbiosEntryPointAddress = 0x000F0000;
constexpr uint32_t kSmbiosTableAddress = 0x000E0000;
constexpr uint32_t kRsdtAddress = 0x7FFE0000;
constexpr uint32_t kFruListAddress = 0x0009D000;
constexpr uint32_t kMediaListAddress = 0x00090000;

// Puts the board's processor, chipset registers and inventory sources on
// `board`. The SMBIOS table is placed at its own address and the entry
// point's table address (and checksums) rewritten; the RSDT is built to list
// the ACPI tables.
InventoryPlacement PlaceBoard(Board& board, const BoardDescription& description);

}  // namespace sim
