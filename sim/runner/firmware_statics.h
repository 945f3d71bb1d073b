// The static state of the firmware linked into this program, as the image
// stores it. A reset of the real machine loads kelvar_main afresh, so every
// boot starts from the values stored in the image; the native runner gets the
// same by putting the firmware's writable objects back to the bytes they held
// before the first boot.
//
// The objects are found in this program's own symbol table: every writable
// data object of namespace kelvar (function-local statics included). The
// firmware has no static constructors, so the bytes seen when this program
// starts are the stored ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class FirmwareStatics {
 public:
  // Reads the symbol table of /proc/self/exe and copies every object. Throws
  // std::runtime_error when the program has no symbol table (a stripped
  // build) or the firmware's boot state is not among its objects.
  static FirmwareStatics Capture();

  // Writes the captured bytes back wherever they changed.
  void Restore() const;

  size_t ObjectCount() const { return objects_.size(); }
  size_t ByteCount() const;

 private:
  struct Object {
    uint8_t* address;
    std::vector<uint8_t> stored;
    std::string name;
  };
  std::vector<Object> objects_;
};

}  // namespace sim
