/*
 * Captures and restores the writable static objects of the firmware linked into this program.
 * Capture reads this program's own ELF file through /proc/self/exe: the section headers, their
 * names, then the symbol table. It keeps sized data objects whose mangled names start with a
 * firmware prefix and that lie in writable, allocated, non-TLS sections. The load bias comes from
 * the live address of kelvar::gBoot against its symbol value, and each object's current bytes are
 * copied. Capture yields the stored values only if it runs before the firmware changes any of
 * them; Restore writes those copies back.
 */
#include "sim/runner/firmware_statics.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "kelvar/state/boot_state.h"

namespace sim {
namespace {

// Mangled-name prefixes of the firmware's objects: namespace kelvar, the
// statics local to its functions (and their guards), and those local to the
// one function of C linkage, BootMain.
constexpr std::string_view kFirmwarePrefixes[] = {"_ZN6kelvar", "_ZZN6kelvar", "_ZGVN6kelvar",
                                                  "_ZGVZN6kelvar", "_ZZ8BootMain"};
constexpr std::string_view kBootStateSymbol = "_ZN6kelvar5gBootE";

// A name shorter than a prefix yields a shorter substr that fails the compare, so no separate
// length check is needed.
bool IsFirmwareName(std::string_view name) {
  for (std::string_view prefix : kFirmwarePrefixes)
    if (name.substr(0, prefix.size()) == prefix) return true;
  return false;
}

// Sections whose objects the program writes at run time. Those made
// read-only after relocation, and the loader's tables, are not the firmware's
// state.
bool IsStateSection(const Elf64_Shdr& section, std::string_view name) {
  // Both flags are required: .data and .bss pass, while code and read-only data fail. TLS objects
  // are left out because their symbol values are offsets within a thread's block, not addresses
  // the load bias could map.
  if ((section.sh_flags & (SHF_ALLOC | SHF_WRITE)) != (SHF_ALLOC | SHF_WRITE)) return false;
  if (section.sh_flags & SHF_TLS) return false;
  // Matched by prefix, so names such as .data.rel.ro.local and .got.plt are skipped too.
  for (std::string_view skip : {".data.rel.ro", ".got", ".init_array", ".fini_array", ".dynamic"})
    if (name.substr(0, skip.size()) == skip) return false;
  return true;
}

class File {
 public:
  // Owns the descriptor. Copying is deleted, so the descriptor is closed exactly once.
  explicit File(const char* path) : fd_(open(path, O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0)
      throw std::runtime_error(std::string("cannot read ") + path + ": " + std::strerror(errno));
  }
  ~File() { close(fd_); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // pread may return fewer bytes than asked for, so it loops. End of file (0) or an error throws.
  // A size of 0 returns an empty vector without reading.
  std::vector<uint8_t> Read(uint64_t offset, uint64_t size) const {
    std::vector<uint8_t> bytes(size);
    uint64_t done = 0;
    while (done < size) {
      const ssize_t n =
          pread(fd_, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
      if (n <= 0) throw std::runtime_error("cannot read this program's symbol table");
      done += static_cast<uint64_t>(n);
    }
    return bytes;
  }

 private:
  int fd_;
};

[[noreturn]] void NoSymbols(const std::string& why) {
  throw std::runtime_error(
      "the native runner cannot find the firmware's static state for a second boot (" + why +
      "); boot again with --runner image, or use a build that is not stripped");
}

}  // namespace

FirmwareStatics FirmwareStatics::Capture() {
  const File exe("/proc/self/exe");
  Elf64_Ehdr header;
  // Read returns exactly the bytes asked for or throws, so this copy stays within its buffer.
  std::memcpy(&header, exe.Read(0, sizeof header).data(), sizeof header);
  // Section headers are copied straight into Elf64_Shdr, which is only right when the file's entry
  // size matches that struct.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr))
    NoSymbols("this program is not a 64-bit ELF file");
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  {
    const std::vector<uint8_t> raw =
        exe.Read(header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr));
    std::memcpy(sections.data(), raw.data(), raw.size());
  }
  if (header.e_shstrndx >= sections.size()) NoSymbols("no section names");
  const Elf64_Shdr& namesSection = sections[header.e_shstrndx];
  const std::vector<uint8_t> sectionNames = exe.Read(namesSection.sh_offset, namesSection.sh_size);
  // Names are NUL-terminated strings inside the section-name table; an index past its end gives an
  // empty name.
  auto sectionName = [&](const Elf64_Shdr& s) -> std::string_view {
    if (s.sh_name >= sectionNames.size()) return {};
    return reinterpret_cast<const char*>(sectionNames.data() + s.sh_name);
  };

  const Elf64_Shdr* symtab = nullptr;
  // If there are several symbol tables, the last one wins.
  for (const Elf64_Shdr& s : sections)
    if (s.sh_type == SHT_SYMTAB) symtab = &s;
  // A symbol table's sh_link is the index of its string table.
  if (symtab == nullptr || symtab->sh_link >= sections.size()) NoSymbols("no symbol table");
  const Elf64_Shdr& strtab = sections[symtab->sh_link];
  const std::vector<uint8_t> names = exe.Read(strtab.sh_offset, strtab.sh_size);
  const std::vector<uint8_t> rawSymbols = exe.Read(symtab->sh_offset, symtab->sh_size);
  // A trailing partial entry is ignored.
  const size_t count = rawSymbols.size() / sizeof(Elf64_Sym);

  struct Found {
    uint64_t value, size;
    std::string name;
  };
  std::vector<Found> found;
  std::optional<uint64_t> bootStateValue;
  for (size_t i = 0; i < count; ++i) {
    Elf64_Sym sym;
    std::memcpy(&sym, rawSymbols.data() + i * sizeof sym, sizeof sym);
    // Only objects with a size are kept; functions, sections and zero-sized markers are skipped.
    // Undefined, absolute, common and other reserved section indices have no section header to
    // check, so they are skipped too.
    if (ELF64_ST_TYPE(sym.st_info) != STT_OBJECT || sym.st_size == 0) continue;
    if (sym.st_name >= names.size() || sym.st_shndx == SHN_UNDEF || sym.st_shndx >= SHN_LORESERVE ||
        sym.st_shndx >= sections.size())
      continue;
    const std::string_view name = reinterpret_cast<const char*>(names.data() + sym.st_name);
    if (!IsFirmwareName(name)) continue;
    const Elf64_Shdr& section = sections[sym.st_shndx];
    if (!IsStateSection(section, sectionName(section))) continue;
    // gBoot itself has to pass every filter above, or Capture throws below.
    if (name == kBootStateSymbol) bootStateValue = sym.st_value;
    found.push_back({sym.st_value, sym.st_size, std::string(name)});
  }
  if (!bootStateValue) NoSymbols("kelvar::gBoot is not in the symbol table");

  // The program is position-independent: its load offset is where the boot
  // state stands against where the file puts it.
  const uint64_t bias = reinterpret_cast<uint64_t>(&kelvar::gBoot) - *bootStateValue;
  FirmwareStatics statics;
  for (const Found& f : found) {
    Object object;
    object.address = reinterpret_cast<uint8_t*>(f.value + bias);
    // Copied from live memory; these bytes are what Restore writes back.
    object.stored.assign(object.address, object.address + f.size);
    object.name = f.name;
    statics.objects_.push_back(std::move(object));
  }
  return statics;
}

void FirmwareStatics::Restore() const {
  // Compares first, so objects still holding their stored bytes are not written.
  for (const Object& object : objects_)
    if (std::memcmp(object.address, object.stored.data(), object.stored.size()) != 0)
      std::memcpy(object.address, object.stored.data(), object.stored.size());
}

// Sums the stored sizes; a byte covered by two symbols counts twice.
size_t FirmwareStatics::ByteCount() const {
  size_t bytes = 0;
  for (const Object& object : objects_)
    bytes += object.stored.size();
  return bytes;
}

}  // namespace sim
