/*
 * Builds a board description and writes it into a Board. ParseBoardFile lays each JSON section
 * present over DefaultBoardDescription: an absent section keeps the default, and null removes a
 * table or list. PlaceBoard then sets CPUID, two PCI config spaces, chipset memory words and the
 * VESA mode. It also lays out the SMBIOS, ACPI, FRU and media data at fixed addresses and returns
 * where they went.
 */
#include "sim/board/board_file.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "sim/board/default_board_data.h"
#include "sim/board/input_file.h"
#include "sim/board/pci.h"
#include "sim/board/smbios_entry_point.h"
#include "sim/xcelon/json_fields.h"

namespace sim {
namespace {

using nlohmann::json;

// Both helpers write little-endian, with the low byte first.
void Put16(TableBytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(TableBytes& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i)
    b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Bytes after the text become spaces, and text longer than `width` is cut.
void PutText(TableBytes& b, size_t at, const std::string& text, size_t width) {
  // ATA identification style: blank-padded, not terminated.
  for (size_t i = 0; i < width; ++i)
    b[at + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
}
// An ACPI or SMBIOS checksum byte: all bytes of the range sum to 0.
uint8_t Checksum(const TableBytes& b, size_t from, size_t count, size_t skip) {
  // Adds every byte in the range except `skip`, stopping at the buffer's end, and returns the
  // negated sum. For example, a sum of 0x37 gives 0xC9, and 0x37 + 0xC9 wraps to 0.
  uint8_t sum = 0;
  for (size_t i = from; i < from + count && i < b.size(); ++i)
    if (i != skip) sum = static_cast<uint8_t>(sum + b[i]);
  return static_cast<uint8_t>(-sum);
}

std::vector<TableBytes> DefaultFru() {
  const FruRecord units[] = {
      {0x1E7A, 0x0150, 0x1E7A, 0x7700, 0x09, 0x00, 0x00, 0x06, 0, 0x00, 0},  // host bridge
      {0x1E7A, 0x0162, 0x1E7A, 0x7700, 0x09, 0x00, 0x00, 0x03, 0, 0x02, 0},  // graphics
      {0x1E7A, 0x1503, 0x1E7A, 0x7700, 0x04, 0x00, 0x00, 0x02, 0, 0x19, 0},  // network
      {0x1E7A, 0x1E02, 0x1E7A, 0x7700, 0x04, 0x01, 0x06, 0x01, 0, 0x1F, 2},  // SATA (AHCI)
  };
  // Each record is turned into its fixed-size byte form in the order listed.
  std::vector<TableBytes> out;
  for (const FruRecord& r : units)
    out.push_back(FruRecordBytes(r));
  return out;
}

std::vector<TableBytes> DefaultMedia() {
  std::vector<TableBytes> out;
  // Only the first record has a sector count; the second has 0.
  out.push_back(MediaRecordBytes({0, 0, "KELVAR KD500 SSD", "KD5S26110417", "KD51.02", 976773168}));
  out.push_back(MediaRecordBytes({1, 1, "KELVAR DVD-RW KD24", "KDV24X0417", "1.04", 0}));
  return out;
}

// Adds to FieldReader the board file's directory, used for relative table paths. Error messages
// are prefixed with the source name.
class Reader : public xcelon::FieldReader {
 public:
  Reader(const std::string& source, std::string base)
      : FieldReader(source + ": "), base_(std::move(base)) {}

  template <typename T>
  void Get(const json& obj, const char* key, const std::string& where, T& out,
           uint64_t max = static_cast<uint64_t>(static_cast<T>(-1))) const {
    // `out` is left untouched when the key is absent, so defaults survive. Unless a bound is
    // given, the bound is T's all-ones value, for example 255 for uint8_t and 65535 for uint16_t.
    if (obj.contains(key)) out = static_cast<T>(Number(obj[key], where + "." + key, max));
  }

  TableBytes File(const json& j, const std::string& where) const {
    if (!j.is_string()) Fail(where, "must be the path of a file");
    std::filesystem::path p(j.get<std::string>());
    // Relative paths are resolved against the board file's directory, not the working directory.
    if (p.is_relative()) p = std::filesystem::path(base_) / p;
    std::string bytes;
    try {
      // The read is limited to kMaxTableFileBytes. A runtime_error from it is reported through
      // Fail with the JSON location.
      bytes = ReadInputFile(p.string(), kMaxTableFileBytes, "the table");
    } catch (const std::runtime_error& e) {
      Fail(where, e.what());
    }
    return TableBytes(bytes.begin(), bytes.end());
  }

  std::string Text(const json& obj, const char* key, const std::string& where, size_t max) const {
    std::string out;
    GetText(obj, key, where, out, max);
    return out;
  }

 private:
  std::string base_;
};

FruRecord ReadFru(const Reader& r, const json& j, const std::string& where) {
  // "comment" is accepted so that records can carry notes, but it is never read.
  r.Keys(j, where,
         {"vendorId", "deviceId", "subsystemVendorId", "subsystemId", "revision", "programming",
          "subclass", "baseClass", "bus", "device", "function", "comment"});
  FruRecord f;
  r.Get(j, "vendorId", where, f.vendorId);
  r.Get(j, "deviceId", where, f.deviceId);
  r.Get(j, "subsystemVendorId", where, f.subsystemVendorId);
  r.Get(j, "subsystemId", where, f.subsystemId);
  r.Get(j, "revision", where, f.revision);
  r.Get(j, "programming", where, f.programming);
  r.Get(j, "subclass", where, f.subclass);
  r.Get(j, "baseClass", where, f.baseClass);
  r.Get(j, "bus", where, f.bus);
  // Device is bounded to 31 and function to 7; the other fields are bounded only by their type's
  // range.
  r.Get(j, "device", where, f.device, 31);
  r.Get(j, "function", where, f.function, 7);
  return f;
}

MediaRecord ReadMedia(const Reader& r, const json& j, const std::string& where) {
  r.Keys(j, where, {"kind", "port", "model", "serial", "firmware", "sectors", "comment"});
  MediaRecord m;
  // Kind is at most 2. The text bounds 40, 20 and 8 match the widths MediaRecordBytes pads to.
  r.Get(j, "kind", where, m.kind, 2);
  r.Get(j, "port", where, m.port);
  m.model = r.Text(j, "model", where, 40);
  m.serial = r.Text(j, "serial", where, 20);
  m.firmware = r.Text(j, "firmware", where, 8);
  r.Get(j, "sectors", where, m.sectors);
  return m;
}

void PlaceBytes(Board& board, uint32_t address, const TableBytes& bytes) {
  board.memory.Load(address, bytes.data(), bytes.size());
}

// Records are packed back to back right after the 8-byte header. The start address is returned,
// not the end. Only the low byte of the count is stored.
uint32_t PlaceList(Board& board, uint32_t address, const std::vector<TableBytes>& records) {
  // An 8-byte header whose byte 2 is the count, then the records.
  TableBytes header(8, 0);
  header[2] = static_cast<uint8_t>(records.size());
  PlaceBytes(board, address, header);
  uint32_t at = address + 8;
  for (const TableBytes& r : records) {
    PlaceBytes(board, at, r);
    at += static_cast<uint32_t>(r.size());
  }
  return address;
}

}  // namespace

TableBytes FruRecordBytes(const FruRecord& r) {
  // Bytes 0-7 hold four 16-bit ids and bytes 8-14 hold single-byte fields. The rest of
  // kFruRecordBytes stays zero.
  TableBytes b(kFruRecordBytes, 0);
  Put16(b, 0, r.vendorId);
  Put16(b, 2, r.deviceId);
  Put16(b, 4, r.subsystemVendorId);
  Put16(b, 6, r.subsystemId);
  b[8] = r.revision;
  b[9] = r.programming;
  b[10] = r.subclass;
  b[11] = r.baseClass;
  b[12] = r.bus;
  b[13] = r.device;
  b[14] = r.function;
  return b;
}

TableBytes MediaRecordBytes(const MediaRecord& r) {
  // Kind and port come first, then the model at 2, the serial at 42 and the firmware at 62. The
  // sector count is 64-bit little-endian at bytes 70-77.
  TableBytes b(kMediaRecordBytes, 0);
  b[0] = r.kind;
  b[1] = r.port;
  PutText(b, 2, r.model, 40);
  PutText(b, 42, r.serial, 20);
  PutText(b, 62, r.firmware, 8);
  for (size_t i = 0; i < 8; ++i)
    b[70 + i] = static_cast<uint8_t>(r.sectors >> (8 * i));
  return b;
}

BoardDescription DefaultBoardDescription() {
  BoardDescription d;
  d.smbiosEntryPoint = kDefaultSmbiosEntryPoint;
  d.smbiosTable = kDefaultSmbiosTable;
  d.acpiTables = std::vector<TableBytes>{kDefaultAsfTable};
  d.fru = DefaultFru();
  d.media = DefaultMedia();
  return d;
}

BoardDescription ParseBoardFile(const std::string& text, const std::string& source,
                                const std::string& baseDirectory) {
  Reader r(source, baseDirectory);
  const json j = xcelon::ParseJsonDocument(text, source);
  if (!j.is_object()) r.Fail("board", "must be an object");
  // Starting from the defaults means every section the file leaves out keeps its built-in value.
  BoardDescription d = DefaultBoardDescription();
  // Of the accepted top-level keys, "description" is never read.
  r.Keys(j, "board",
         {"name", "description", "processor", "chipset", "video", "ktr", "smbios", "acpi", "fru",
          "media"});
  r.GetText(j, "name", "board", d.name);
  if (j.contains("processor")) {
    const json& p = j["processor"];
    r.Keys(p, "processor", {"brand", "signature"});
    d.brand = r.Text(p, "brand", "processor", 47);
    // An absent brand gives the default brand, not an empty string.
    if (!p.contains("brand")) d.brand = DefaultBoardDescription().brand;
    r.Get(p, "signature", "processor", d.signature);
  }
  if (j.contains("chipset")) {
    const json& c = j["chipset"];
    r.Keys(c, "chipset", {"hostBridgeE4", "lpcA4", "memoryWords"});
    r.Get(c, "hostBridgeE4", "chipset", d.hostBridgeE4);
    r.Get(c, "lpcA4", "chipset", d.lpcA4);
    if (c.contains("memoryWords")) {
      const json& words = c["memoryWords"];
      if (!words.is_object()) r.Fail("chipset.memoryWords", "must be an object keyed by address");
      for (auto& [key, value] : words.items()) {
        const std::string where = "chipset.memoryWords." + key;
        // Object keys are strings, so each is wrapped in a JSON value for Number. The 0xFFFFFFFC
        // bound keeps the four-byte word inside the 32-bit address space.
        const uint32_t address = static_cast<uint32_t>(r.Number(json(key), where, 0xFFFFFFFCu));
        d.memoryWords[address] = static_cast<uint32_t>(r.Number(value, where, 0xFFFFFFFFu));
      }
    }
  }
  if (j.contains("video")) {
    const json& v = j["video"];
    r.Keys(v, "video", {"vesaMode"});
    r.Get(v, "vesaMode", "video", d.vesaMode);
  }
  if (j.contains("ktr")) {
    const json& k = j["ktr"];
    r.Keys(k, "ktr", {"remoteRequested", "remoteArgument", "presence"});
    r.Get(k, "remoteRequested", "ktr", d.remoteRequested);
    r.Get(k, "remoteArgument", "ktr", d.remoteArgument);
    if (k.contains("presence"))
      d.presence = static_cast<uint8_t>(r.Number(k["presence"], "ktr.presence", 255));
  }
  if (j.contains("smbios")) {
    const json& s = j["smbios"];
    // null removes both the entry point and the table, so no SMBIOS data is placed.
    if (s.is_null()) {
      d.smbiosEntryPoint.reset();
      d.smbiosTable.reset();
    } else {
      r.Keys(s, "smbios", {"entryPoint", "table"});
      if (!s.contains("entryPoint") || !s.contains("table"))
        r.Fail("smbios", "needs both entryPoint and table (or null for none)");
      d.smbiosEntryPoint = r.File(s["entryPoint"], "smbios.entryPoint");
      d.smbiosTable = r.File(s["table"], "smbios.table");
      if (d.smbiosTable->size() > 0xFFFF) r.Fail("smbios.table", "longer than 65535 bytes");
      if (IsSmbios3EntryPoint(*d.smbiosEntryPoint)) {
        // The firmware reads 2.x entry points only: publish a 2.1 one for
        // the same table, as a BIOS does beside its 3.0 entry point.
        if (d.smbiosEntryPoint->size() < kSmbios3EntryPointBytes)
          r.Fail("smbios.entryPoint", "too short for a 3.0 entry point (" +
                                          std::to_string(d.smbiosEntryPoint->size()) +
                                          " bytes, needs 24)");
        d.smbiosEntryPoint = Smbios2EntryPointFor(*d.smbiosEntryPoint, *d.smbiosTable);
      } else if (d.smbiosEntryPoint->size() < 0x1C) {
        r.Fail("smbios.entryPoint", "too short for a 2.x entry point (" +
                                        std::to_string(d.smbiosEntryPoint->size()) +
                                        " bytes) and not a 3.0 one (_SM3_)");
      }
    }
  }
  if (j.contains("acpi")) {
    const json& a = j["acpi"];
    if (a.is_null()) {
      // With acpi null, no RSDT and no tables are placed.
      d.acpiTables.reset();
    } else {
      r.Keys(a, "acpi", {"tables"});
      if (!a.contains("tables") || !a["tables"].is_array())
        r.Fail("acpi.tables", "must be a list of paths");
      std::vector<TableBytes> tables;
      for (size_t i = 0; i < a["tables"].size(); ++i) {
        const std::string where = "acpi.tables[" + std::to_string(i) + "]";
        TableBytes t = r.File(a["tables"][i], where);
        // 36 bytes is the length of the ACPI table header; the contents are not checked further.
        if (t.size() < 36) r.Fail(where, "shorter than an ACPI table header");
        tables.push_back(std::move(t));
      }
      d.acpiTables = std::move(tables);
    }
  }
  // Shared by "fru" and "media". An absent key keeps the default and null removes the list.
  // Otherwise each of at most 255 records is turned into bytes, with locations such as "fru[2]" in
  // errors.
  auto list = [&r](const json& j, const char* key, auto reader,
                   std::optional<std::vector<TableBytes>>& out) {
    if (!j.contains(key)) return;
    const json& l = j[key];
    if (l.is_null()) {
      out.reset();
      return;
    }
    if (!l.is_array()) r.Fail(key, "must be a list of records (or null for none)");
    if (l.size() > 255) r.Fail(key, "at most 255 records (the count is one byte)");
    std::vector<TableBytes> records;
    for (size_t i = 0; i < l.size(); ++i)
      records.push_back(reader(r, l[i], std::string(key) + "[" + std::to_string(i) + "]"));
    out = std::move(records);
  };
  list(
      j, "fru",
      [](const Reader& r, const json& e, const std::string& w) {
        return FruRecordBytes(ReadFru(r, e, w));
      },
      d.fru);
  list(
      j, "media",
      [](const Reader& r, const json& e, const std::string& w) {
        return MediaRecordBytes(ReadMedia(r, e, w));
      },
      d.media);
  return d;
}

BoardDescription LoadBoardFile(const std::string& path) {
  const std::string text = ReadInputFile(path, kMaxJsonFileBytes, "the board file");
  const std::string base = std::filesystem::path(path).parent_path().string();
  // A bare file name has an empty parent, which becomes "." so relative table paths resolve
  // against the working directory.
  return ParseBoardFile(text, path, base.empty() ? "." : base);
}

InventoryPlacement PlaceBoard(Board& board, const BoardDescription& d) {
  // Only the signature in leaf 1's EAX and the brand string come from the description.
  board.SetCpuid(0, 0, {0x0000000D, 0x6C726154, 0x4D434F45, 0x5643656C});
  board.SetCpuid(1, 0, {d.signature, 0x00100800, 0x7FBAE3FF, 0xBFEBFBFF});
  board.SetBrandString(d.brand);

  // Each config space gets vendor and device ids plus one chipset register taken from the
  // description.
  auto hostBridge = std::make_shared<ConfigSpace>();
  hostBridge->Set16(0x00, 0x1E7A);
  hostBridge->Set16(0x02, 0x0150);
  hostBridge->Set32(0xE4, d.hostBridgeE4);
  board.pci.Attach(0x0000, hostBridge);
  auto lpc = std::make_shared<ConfigSpace>();
  lpc->Set16(0x00, 0x1E7A);
  lpc->Set16(0x02, 0x1E44);
  lpc->Set32(0xA4, d.lpcA4);
  board.pci.Attach(0x00F8, lpc);
  // Memory words are written before the tables, so a word inside a table's range is overwritten by
  // that table.
  for (const auto& [address, value] : d.memoryWords)
    board.memory.Write32(address, value);
  board.video.SetVesaMode(d.vesaMode);

  InventoryPlacement placed;
  if (d.smbiosEntryPoint && d.smbiosTable) {
    TableBytes entry = *d.smbiosEntryPoint;
    PlaceBytes(board, kSmbiosTableAddress, *d.smbiosTable);
    // A 2.x entry point ("_SM_") names the table at 0x18; its intermediate
    // checksum covers 0x10-0x1E, the whole checksum its stated length.
    if (entry.size() >= 0x1F && entry[0] == '_' && entry[1] == 'S' && entry[2] == 'M' &&
        entry[3] == '_') {
      // The table address is written first, because both checksums cover byte 0x18. The
      // intermediate checksum comes before the whole one, because the whole one covers byte 0x15.
      // The length used is the one stated at byte 0x05.
      Put32(entry, 0x18, kSmbiosTableAddress);
      entry[0x15] = Checksum(entry, 0x10, 0x0F, 0x15);
      entry[0x04] = Checksum(entry, 0, entry[0x05], 0x04);
    }
    PlaceBytes(board, kSmbiosEntryPointAddress, entry);
    placed.smbiosEntryPoint = kSmbiosEntryPointAddress;
  }
  if (d.acpiTables) {
    const uint32_t count = static_cast<uint32_t>(d.acpiTables->size());
    // A 36-byte header, then one 4-byte table address per table.
    TableBytes rsdt(36 + 4 * count, 0);
    const char* sig = "RSDT";
    std::copy(sig, sig + 4, rsdt.begin());
    Put32(rsdt, 4, static_cast<uint32_t>(rsdt.size()));
    rsdt[8] = 1;
    // 15 characters are copied from byte 10.
    const std::string oem = "KELVARKD7700   ";
    std::copy(oem.begin(), oem.end(), rsdt.begin() + 10);
    // Tables start 0x100 plus 4 bytes per table past the RSDT, rounded up to 16. Each later table
    // starts at the next multiple of 16 after the previous one ends. For example, 0x1104 rounds to
    // 0x1110, and a 0x24-byte table there puts the next one at 0x1140.
    uint32_t at = kRsdtAddress + 0x100 + 4 * count;
    at = (at + 15) & ~15u;
    for (uint32_t i = 0; i < count; ++i) {
      const TableBytes& t = (*d.acpiTables)[i];
      PlaceBytes(board, at, t);
      Put32(rsdt, 36 + 4 * i, at);
      at = (at + static_cast<uint32_t>(t.size()) + 15) & ~15u;
    }
    // Computed after every address is filled in, with byte 9 itself skipped, so the whole RSDT
    // sums to 0.
    rsdt[9] = Checksum(rsdt, 0, rsdt.size(), 9);
    PlaceBytes(board, kRsdtAddress, rsdt);
    placed.rsdt = kRsdtAddress;
  }
  if (d.fru) placed.fruList = PlaceList(board, kFruListAddress, *d.fru);
  if (d.media) placed.mediaList = PlaceList(board, kMediaListAddress, *d.media);
  // Without an explicit presence value, bit 0 marks a FRU list and bit 1 a media list. Both lists
  // give 3, and both null give 0.
  placed.presence = d.presence.value_or(static_cast<uint8_t>((d.fru ? 1 : 0) | (d.media ? 2 : 0)));
  return placed;
}

}  // namespace sim
