// Memory outside the image (parameter frame, its blocks, platform tables,
// device registers), reached through the flat data selector 0x28.
#pragma once

#include <stdint.h>

namespace kelvar {

// Copies count bytes four at a time while at least four are left, then singly.
void CopyFromFlat(uint32_t flatSource, void* destination, uint16_t count);
void CopyToFlat(const void* source, uint32_t flatDestination, uint16_t count);
uint32_t ReadFlat32(uint32_t flatAddress);
void WriteFlat32(uint32_t flatAddress, uint32_t value);

// The offset of an object of the image from the image's start, as the
// image's own addresses are (the image is linked at 0).
uint32_t ImageOffsetOf(const void* object);

}  // namespace kelvar
