// Basic UEFI types and status codes, written from the published UEFI
// layouts. Drivers see only these definitions; no vendor headers.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Calling convention of every UEFI interface. The real drivers are compiled
// for x86_64-windows, whose default is already the Microsoft x64 convention
// that UEFI uses; the host build (driver code plus the simulated UEFI) uses the
// host's own convention on both sides. So nothing needs to be spelt out.
#define EFIAPI

namespace uefi {

using Status = uint64_t;
// A member the drivers never call: only its place in a table matters.
using AnyFunctionSlot = void*;
using Handle = void*;
using Event = void*;
using Tpl = uint64_t;
using Char16 = char16_t;
using PhysicalAddress = uint64_t;

constexpr Status kErrorBit = 0x8000000000000000ull;
constexpr Status Error(uint64_t code) {
  return kErrorBit | code;
}
constexpr bool IsError(Status s) {
  return (s & kErrorBit) != 0;
}

constexpr Status kSuccess = 0;
constexpr Status kLoadError = Error(1);
constexpr Status kInvalidParameter = Error(2);
constexpr Status kUnsupported = Error(3);
constexpr Status kBadBufferSize = Error(4);
constexpr Status kBufferTooSmall = Error(5);
constexpr Status kNotReady = Error(6);
constexpr Status kDeviceError = Error(7);
constexpr Status kWriteProtected = Error(8);
constexpr Status kOutOfResources = Error(9);
constexpr Status kNotFound = Error(14);
constexpr Status kAccessDenied = Error(15);
constexpr Status kAborted = Error(21);
constexpr Status kSecurityViolation = Error(26);
// Warning: a result was cut to the buffer the caller gave.
constexpr Status kWarnBufferTooSmall = 4;

struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16);

inline bool SameGuid(const Guid& a, const Guid& b) {
  if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.data4[i] != b.data4[i]) return false;
  }
  return true;
}

// Task priority levels.
constexpr Tpl kTplApplication = 4;
constexpr Tpl kTplCallback = 8;
constexpr Tpl kTplNotify = 16;
constexpr Tpl kTplHighLevel = 31;

// Event types.
constexpr uint32_t kEvtTimer = 0x80000000u;
constexpr uint32_t kEvtRuntime = 0x40000000u;
constexpr uint32_t kEvtNotifyWait = 0x00000100u;
constexpr uint32_t kEvtNotifySignal = 0x00000200u;

using EventNotify = void(EFIAPI*)(Event event, void* context);

enum TimerDelay : uint32_t { kTimerCancel = 0, kTimerPeriodic = 1, kTimerRelative = 2 };

enum LocateSearchType : uint32_t { kAllHandles = 0, kByRegisterNotify = 1, kByProtocol = 2 };

enum InterfaceType : uint32_t { kNativeInterface = 0 };

enum MemoryType : uint32_t {
  kReservedMemoryType = 0,
  kLoaderCode = 1,
  kLoaderData = 2,
  kBootServicesCode = 3,
  kBootServicesData = 4,
};

// Variable attributes.
constexpr uint32_t kVariableNonVolatile = 0x1;
constexpr uint32_t kVariableBootServiceAccess = 0x2;
constexpr uint32_t kVariableRuntimeAccess = 0x4;

}  // namespace uefi
