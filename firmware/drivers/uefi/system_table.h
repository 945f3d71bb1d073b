// The system table and the boot and runtime services tables. Members the
// drivers never call are kept as untyped slots so the offsets stay right.
#pragma once

#include "drivers/uefi/types.h"

namespace uefi {

// SystemTable only holds pointers to the console protocols, so these declarations are enough and
// simple_text.h need not be included here.
struct SimpleTextInputProtocol;
struct SimpleTextOutputProtocol;

struct TableHeader {
  uint64_t signature;
  uint32_t revision;
  uint32_t headerSize;
  uint32_t crc32;
  uint32_t reserved;
};
// An 8-byte signature plus four 32-bit fields gives 24 bytes, so the first service slot of each
// table starts at 0x18.
static_assert(sizeof(TableHeader) == 24);

using AnyFunction = AnyFunctionSlot;

// Every member after the header is an 8-byte pointer, so slot n (counting from 0) sits at 0x18 +
// 8n. For example, AllocatePool is slot 5, at 0x18 + 0x28 = 0x40. Removing or adding any untyped
// slot shifts every later service onto the wrong entry.
struct BootServices {
  TableHeader hdr;
  Tpl(EFIAPI* RaiseTpl)(Tpl newTpl);
  void(EFIAPI* RestoreTpl)(Tpl oldTpl);
  AnyFunction AllocatePages;
  AnyFunction FreePages;
  AnyFunction GetMemoryMap;
  Status(EFIAPI* AllocatePool)(MemoryType type, uint64_t size, void** buffer);
  Status(EFIAPI* FreePool)(void* buffer);
  Status(EFIAPI* CreateEvent)(uint32_t type, Tpl notifyTpl, EventNotify notifyFunction,
                              void* notifyContext, Event* event);
  Status(EFIAPI* SetTimer)(Event event, TimerDelay type, uint64_t triggerTime);
  Status(EFIAPI* WaitForEvent)(uint64_t numberOfEvents, Event* events, uint64_t* index);
  Status(EFIAPI* SignalEvent)(Event event);
  Status(EFIAPI* CloseEvent)(Event event);
  Status(EFIAPI* CheckEvent)(Event event);
  Status(EFIAPI* InstallProtocolInterface)(Handle* handle, const Guid* protocol,
                                           InterfaceType interfaceType, void* interface);
  AnyFunction ReinstallProtocolInterface;
  Status(EFIAPI* UninstallProtocolInterface)(Handle handle, const Guid* protocol, void* interface);
  Status(EFIAPI* HandleProtocol)(Handle handle, const Guid* protocol, void** interface);
  // This pointer-sized gap keeps the count right: HandleProtocol is at 0x98, the gap at 0xA0 and
  // RegisterProtocolNotify at 0xA8.
  void* reserved;
  Status(EFIAPI* RegisterProtocolNotify)(const Guid* protocol, Event event, void** registration);
  AnyFunction LocateHandle;
  AnyFunction LocateDevicePath;
  AnyFunction InstallConfigurationTable;
  AnyFunction LoadImage;
  AnyFunction StartImage;
  AnyFunction Exit;
  AnyFunction UnloadImage;
  AnyFunction ExitBootServices;
  AnyFunction GetNextMonotonicCount;
  // Stall is slot 28: 0x18 + 28 × 8 = 0xF8.
  Status(EFIAPI* Stall)(uint64_t microseconds);
  AnyFunction SetWatchdogTimer;
  AnyFunction ConnectController;
  AnyFunction DisconnectController;
  AnyFunction OpenProtocol;
  AnyFunction CloseProtocol;
  AnyFunction OpenProtocolInformation;
  AnyFunction ProtocolsPerHandle;
  Status(EFIAPI* LocateHandleBuffer)(LocateSearchType searchType, const Guid* protocol,
                                     void* searchKey, uint64_t* noHandles, Handle** buffer);
  Status(EFIAPI* LocateProtocol)(const Guid* protocol, void* registration, void** interface);
  AnyFunction InstallMultipleProtocolInterfaces;
  AnyFunction UninstallMultipleProtocolInterfaces;
  AnyFunction CalculateCrc32;
  AnyFunction CopyMem;
  AnyFunction SetMem;
  AnyFunction CreateEventEx;
};
// Each typed member's offset is checked, so a miscounted AnyFunction slot fails the build instead
// of calling a different service at run time.
static_assert(offsetof(BootServices, RaiseTpl) == 0x18);
static_assert(offsetof(BootServices, RestoreTpl) == 0x20);
static_assert(offsetof(BootServices, AllocatePool) == 0x40);
static_assert(offsetof(BootServices, FreePool) == 0x48);
static_assert(offsetof(BootServices, CreateEvent) == 0x50);
static_assert(offsetof(BootServices, SetTimer) == 0x58);
static_assert(offsetof(BootServices, WaitForEvent) == 0x60);
static_assert(offsetof(BootServices, SignalEvent) == 0x68);
static_assert(offsetof(BootServices, CloseEvent) == 0x70);
static_assert(offsetof(BootServices, CheckEvent) == 0x78);
static_assert(offsetof(BootServices, InstallProtocolInterface) == 0x80);
static_assert(offsetof(BootServices, UninstallProtocolInterface) == 0x90);
static_assert(offsetof(BootServices, HandleProtocol) == 0x98);
static_assert(offsetof(BootServices, RegisterProtocolNotify) == 0xA8);
static_assert(offsetof(BootServices, Stall) == 0xF8);
static_assert(offsetof(BootServices, LocateHandleBuffer) == 0x138);
static_assert(offsetof(BootServices, LocateProtocol) == 0x140);
// 44 pointer slots after the 24-byte header give 0x18 + 44 × 8 = 0x178.
static_assert(sizeof(BootServices) == 0x178);

struct RuntimeServices {
  TableHeader hdr;
  AnyFunction GetTime;
  AnyFunction SetTime;
  AnyFunction GetWakeupTime;
  AnyFunction SetWakeupTime;
  AnyFunction SetVirtualAddressMap;
  AnyFunction ConvertPointer;
  // dataSize is in and out: it gives the buffer's size and receives the variable's size. Under the
  // UEFI rules a buffer that is too small returns kBufferTooSmall with the needed size filled in.
  Status(EFIAPI* GetVariable)(const Char16* name, const Guid* vendor, uint32_t* attributes,
                              uint64_t* dataSize, void* data);
  AnyFunction GetNextVariableName;
  Status(EFIAPI* SetVariable)(const Char16* name, const Guid* vendor, uint32_t attributes,
                              uint64_t dataSize, const void* data);
  AnyFunction GetNextHighMonotonicCount;
  AnyFunction ResetSystem;
  AnyFunction UpdateCapsule;
  AnyFunction QueryCapsuleCapabilities;
  AnyFunction QueryVariableInfo;
};
// GetVariable is slot 6 (0x18 + 0x30 = 0x48) and SetVariable is slot 8 (0x58). Fourteen slots make
// the total size 0x18 + 0x70 = 0x88.
static_assert(offsetof(RuntimeServices, GetVariable) == 0x48);
static_assert(offsetof(RuntimeServices, SetVariable) == 0x58);
static_assert(sizeof(RuntimeServices) == 0x88);

struct SystemTable {
  TableHeader hdr;
  const Char16* firmwareVendor;
  // This 32-bit field at 0x20 is followed by four padding bytes, which puts consoleInHandle at
  // 0x28 and conIn at 0x30.
  uint32_t firmwareRevision;
  Handle consoleInHandle;
  SimpleTextInputProtocol* conIn;
  Handle consoleOutHandle;
  SimpleTextOutputProtocol* conOut;
  Handle standardErrorHandle;
  SimpleTextOutputProtocol* stdErr;
  RuntimeServices* runtimeServices;
  BootServices* bootServices;
  uint64_t numberOfTableEntries;
  void* configurationTable;
};
static_assert(offsetof(SystemTable, conIn) == 0x30);
static_assert(offsetof(SystemTable, conOut) == 0x40);
static_assert(offsetof(SystemTable, runtimeServices) == 0x58);
static_assert(offsetof(SystemTable, bootServices) == 0x60);
// After runtimeServices at 0x58 and bootServices at 0x60 come the entry count at 0x68 and the
// table pointer at 0x70, giving a size of 0x78.
static_assert(sizeof(SystemTable) == 0x78);

}  // namespace uefi
