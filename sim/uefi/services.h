// Internal to sim/uefi: the service functions behind the tables, with access
// to the environment's state.
#pragma once

#include <cstdarg>

#include "sim/uefi/environment.h"

namespace sim::efi {

// The state behind one event handle. Fields without initialisers hold whatever the creator stores,
// while the signal and queue flags start false.
struct Environment::EventRec {
  uint32_t type;
  ::uefi::Tpl tpl;
  ::uefi::EventNotify notify;
  // Opaque pointer handed back to notify with the event.
  void* context;
  bool signaled = false;
  bool queued = false;
  uint64_t timerId = 0;   // clock timer, 0 when none
  sim::Nanos period = 0;  // periodic timers
};

// The protocols on one handle, as GUID and interface pairs kept in installation order.
struct Environment::HandleRec {
  std::vector<std::pair<Guid, void*>> protocols;
};

// Links a protocol GUID to the event that waits for it; fresh holds the handles not yet handed
// out.
struct Environment::Registration {
  Guid protocol;
  EventRec* event;
  std::deque<HandleRec*> fresh;  // handles installed since, not yet located
};

// One firmware volume. The embedded protocol is what gets installed, and ReadSection maps it back
// to this record by its address.
struct Environment::Volume {
  ::uefi::FirmwareVolumeProtocol protocol{};
  // Each file's bytes are returned whole as its one raw section, keyed by file GUID.
  std::map<Guid, std::vector<uint8_t>, GuidLess> files;
};

// Static functions with the firmware calling convention, so their addresses can be stored in the
// UEFI tables. They hold no state of their own and reach the current Environment through E().
struct Services {
  // Each service acts on whichever environment is current when it runs.
  static Environment& E() { return Environment::Current(); }
  // boot services
  static ::uefi::Tpl EFIAPI RaiseTpl(::uefi::Tpl newTpl);
  static void EFIAPI RestoreTpl(::uefi::Tpl oldTpl);
  static Status EFIAPI AllocatePool(::uefi::MemoryType type, uint64_t size, void** buffer);
  static Status EFIAPI FreePool(void* buffer);
  static Status EFIAPI CreateEvent(uint32_t type, ::uefi::Tpl tpl, ::uefi::EventNotify fn,
                                   void* ctx, ::uefi::Event* event);
  static Status EFIAPI SetTimer(::uefi::Event event, ::uefi::TimerDelay type, uint64_t time);
  // Following UEFI, index receives the position of the signalled event within events.
  static Status EFIAPI WaitForEvent(uint64_t n, ::uefi::Event* events, uint64_t* index);
  static Status EFIAPI SignalEvent(::uefi::Event event);
  static Status EFIAPI CloseEvent(::uefi::Event event);
  static Status EFIAPI CheckEvent(::uefi::Event event);
  static Status EFIAPI InstallProtocolInterface(::uefi::Handle* handle, const Guid* protocol,
                                                ::uefi::InterfaceType type, void* iface);
  static Status EFIAPI UninstallProtocolInterface(::uefi::Handle handle, const Guid* protocol,
                                                  void* iface);
  static Status EFIAPI HandleProtocol(::uefi::Handle handle, const Guid* protocol, void** iface);
  static Status EFIAPI RegisterProtocolNotify(const Guid* protocol, ::uefi::Event event,
                                              void** registration);
  static Status EFIAPI Stall(uint64_t microseconds);
  static Status EFIAPI LocateHandleBuffer(::uefi::LocateSearchType type, const Guid* protocol,
                                          void* key, uint64_t* count, ::uefi::Handle** buffer);
  static Status EFIAPI LocateProtocol(const Guid* protocol, void* registration, void** iface);
  // runtime services
  static Status EFIAPI GetVariable(const ::uefi::Char16* name, const Guid* vendor,
                                   uint32_t* attributes, uint64_t* size, void* data);
  static Status EFIAPI SetVariable(const ::uefi::Char16* name, const Guid* vendor,
                                   uint32_t attributes, uint64_t size, const void* data);
  // console
  static Status EFIAPI InReset(::uefi::SimpleTextInputProtocol*, bool);
  static Status EFIAPI ReadKeyStroke(::uefi::SimpleTextInputProtocol*, ::uefi::InputKey* key);
  static Status EFIAPI OutReset(::uefi::SimpleTextOutputProtocol*, bool);
  static Status EFIAPI OutputString(::uefi::SimpleTextOutputProtocol*, const ::uefi::Char16* s);
  static Status EFIAPI TestString(::uefi::SimpleTextOutputProtocol*, const ::uefi::Char16* s);
  static Status EFIAPI QueryMode(::uefi::SimpleTextOutputProtocol*, uint64_t mode,
                                 uint64_t* columns, uint64_t* rows);
  static Status EFIAPI SetMode(::uefi::SimpleTextOutputProtocol*, uint64_t mode);
  static Status EFIAPI SetAttribute(::uefi::SimpleTextOutputProtocol*, uint64_t attribute);
  static Status EFIAPI ClearScreen(::uefi::SimpleTextOutputProtocol*);
  static Status EFIAPI SetCursorPosition(::uefi::SimpleTextOutputProtocol*, uint64_t column,
                                         uint64_t row);
  static Status EFIAPI EnableCursor(::uefi::SimpleTextOutputProtocol*, bool);
  static Status EFIAPI GopQueryMode(::uefi::GraphicsOutputProtocol*, uint32_t mode, uint64_t* size,
                                    ::uefi::GraphicsOutputModeInformation** info);
  static Status EFIAPI GopSetMode(::uefi::GraphicsOutputProtocol*, uint32_t mode);
  static Status EFIAPI Blt(::uefi::GraphicsOutputProtocol*, ::uefi::BltPixel* buffer,
                           ::uefi::BltOperation op, uint64_t sx, uint64_t sy, uint64_t dx,
                           uint64_t dy, uint64_t width, uint64_t height, uint64_t delta);
  // platform protocols
  static Status EFIAPI ReadSection(::uefi::FirmwareVolumeProtocol* self, const Guid* name,
                                   uint8_t type, uint64_t instance, void** buffer, uint64_t* size,
                                   uint32_t* authentication);
  // Region bit 0 selects the F-segment; memory is handed out from the top down.
  static Status EFIAPI GetLegacyRegion(::uefi::LegacyBiosProtocol*, uint64_t size, uint64_t region,
                                       uint64_t alignment, void** address);
  // Parameters are unnamed because the implementation ignores them.
  static Status EFIAPI RegionDecode(::uefi::LegacyRegionProtocol*, uint32_t, uint32_t, bool*);
  // Ignores the range and only reports a granularity.
  static Status EFIAPI RegionLock(::uefi::LegacyRegionProtocol*, uint32_t, uint32_t, uint32_t*);
  static Status EFIAPI RegionUnlock(::uefi::LegacyRegionProtocol*, uint32_t start, uint32_t length,
                                    uint32_t* granularity);
  // Variadic: the argument list after opcode is read according to the opcode.
  static Status EFIAPI BootScriptWrite(::uefi::BootScriptSaveProtocol*, uint16_t table,
                                       uint16_t opcode, ...);
  // Ignores its arguments and always succeeds.
  static Status EFIAPI BootScriptClose(::uefi::BootScriptSaveProtocol*, uint16_t,
                                       ::uefi::PhysicalAddress*);
};

}  // namespace sim::efi
