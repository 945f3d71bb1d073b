// A UEFI boot-services environment for running the drivers on the host:
// system table, boot and runtime services, the console, graphics output and
// the platform protocols the drivers use, in virtual time.
//
// One Environment is active at a time (the service tables are plain function
// pointers, so they find it through Environment::Current()). Waiting never
// blocks: WaitForEvent moves the virtual clock on to the next timer or key,
// and throws sim::RunError when nothing could ever end the wait.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drivers/uefi/boot_script.h"
#include "drivers/uefi/firmware_volume.h"
#include "drivers/uefi/graphics_output.h"
#include "drivers/uefi/legacy.h"
#include "drivers/uefi/simple_text.h"
#include "drivers/uefi/system_table.h"
#include "sim/board/clock.h"
#include "sim/uefi/machine.h"

namespace sim::efi {

using ::uefi::Guid;
using ::uefi::Status;

struct GuidLess {
  bool operator()(const Guid& a, const Guid& b) const;
};
std::string GuidText(const Guid& g);

struct KeyPress {
  sim::Nanos delay;  // after the previous key (or after queueing, for the first)
  ::uefi::InputKey key;
};

struct Variable {
  uint32_t attributes;
  std::vector<uint8_t> data;
};

struct BootScriptEntry {
  uint16_t table;
  uint16_t opcode;
  uint32_t width;
  uint64_t address;
  uint64_t count;
  std::vector<uint8_t> data;
};

struct TextWrite {
  int32_t column;
  int32_t row;
  int32_t attribute;
  std::u16string text;
};

struct Options {
  uint32_t screenWidth = 1024;
  uint32_t screenHeight = 768;
  bool graphics = true;               // install the graphics output protocol
  bool legacyBios = false;            // install the legacy region protocol now (BIOS comes later)
  bool bootScript = true;             // install the boot script save protocol
  uint64_t poolLimit = 256ull << 20;  // bytes of pool that can be live at once
};

class Environment {
 public:
  explicit Environment(const Options& options = {});
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  static Environment& Current();

  ::uefi::SystemTable* SystemTable() { return &systemTable_; }
  ::uefi::Handle ImageHandle() { return imageHandle_; }
  sim::Clock& Clock() { return clock_; }
  Machine& Ports() { return machine_; }

  // --- pool
  size_t LiveAllocations() const { return pool_.size(); }
  uint64_t LiveBytes() const;
  // One line per block still allocated: size and allocation number.
  std::vector<std::string> LeakReport() const;
  // Allocation number n (counted from 1) and every later one fail.
  void FailAllocationsFrom(uint64_t n) { failFrom_ = n; }
  uint64_t AllocationCount() const { return allocations_; }
  // Sizes of every allocation asked for, in order (failed ones too).
  const std::vector<uint64_t>& AllocationSizes() const { return allocationSizes_; }
  // Frees of blocks that are not live pool (double frees, stray pointers),
  // which real firmware asserts on or corrupts its pool with.
  const std::vector<std::string>& PoolViolations() const { return poolViolations_; }

  // --- TPL and events
  ::uefi::Tpl CurrentTpl() const { return tpl_; }
  size_t LiveEvents() const { return events_.size(); }
  // Misuse of the TPL rules that real firmware would assert on.
  const std::vector<std::string>& TplViolations() const { return tplViolations_; }
  // Every WaitForEvent call answers `status` at once (0 to stop).
  void FailWaits(Status status) { waitFailure_ = status; }

  // --- protocols
  // Installs `iface` (on a new handle when `handle` is null), as a driver
  // would, so registration notifications fire.
  ::uefi::Handle Install(const Guid& protocol, void* iface, ::uefi::Handle handle = nullptr);
  void* Find(const Guid& protocol) const;  // first interface, or null
  // Every InstallProtocolInterface call fails with `status` (0 to stop).
  void FailProtocolInstalls(Status status) { installFailure_ = status; }

  // --- variables
  void PutVariable(const std::u16string& name, const Guid& vendor, uint32_t attributes,
                   std::vector<uint8_t> data);
  std::optional<Variable> ReadVariable(const std::u16string& name, const Guid& vendor) const;
  // Every SetVariable call fails with `status` (0 to stop).
  void FailVariableWrites(Status status) { variableWriteFailure_ = status; }

  // --- keys
  void QueueKeys(const std::vector<KeyPress>& keys);
  size_t KeysLeft() const { return keysWaiting_.size() + keysScheduled_; }

  // --- graphics and text
  const std::vector<uint32_t>& FrameBuffer() const { return frameBuffer_; }
  uint32_t ScreenWidth() const { return modeInfo_.horizontalResolution; }
  uint32_t ScreenHeight() const { return modeInfo_.verticalResolution; }
  int Frames() const { return frames_; }
  // Called after every transfer to the screen (frame number from 1).
  std::function<void(int frame)> onFrame;
  const std::vector<TextWrite>& TextLog() const { return textLog_; }
  int32_t TextColumns() const { return textColumns_; }
  int32_t TextRows() const { return textRows_; }
  // The text screen as lines (blank cells are spaces).
  std::vector<std::u16string> TextScreen() const;

  // --- firmware volumes: each call publishes one more volume
  void AddFirmwareVolume(std::map<Guid, std::vector<uint8_t>, GuidLess> files);
  // ReadSection of every volume answers `status` (0 to stop).
  void FailVolumeReads(Status status) { volumeFailure_ = status; }
  // The file GUIDs of every ReadSection call, in order.
  const std::vector<Guid>& SectionReads() const { return sectionReads_; }

  // --- legacy BIOS and region
  void InstallLegacyBios();  // fires the registration of the legacy BIOS protocol
  // Bytes of the E- and F-segments (0xE0000..0xFFFFF).
  std::vector<uint8_t>& LegacyMemory() { return legacyMemory_; }
  uint32_t LegacyAddress(const void* p) const;
  struct Unlock {
    uint32_t start, length;
  };
  const std::vector<Unlock>& Unlocks() const { return unlocks_; }
  struct RegionRequest {
    uint64_t size, region, alignment;
    uint32_t address;
  };
  const std::vector<RegionRequest>& RegionRequests() const { return regionRequests_; }

  // --- boot script
  const std::vector<BootScriptEntry>& BootScript() const { return bootScript_; }

 private:
  struct EventRec;
  struct HandleRec;
  struct Registration;
  struct Volume;
  friend struct Services;

  // services (see environment.cpp, console.cpp, platform.cpp)
  void Dispatch();
  void SignalInternal(EventRec* e);
  EventRec* FindEvent(::uefi::Event e) const;
  HandleRec* FindHandle(::uefi::Handle h) const;
  void ScheduleTimer(EventRec* e, sim::Nanos delay);
  void DeliverKey(const ::uefi::InputKey& key);
  void SetupConsole();
  void SetupPlatform();

  Options options_;
  sim::Clock clock_;
  Machine machine_{clock_};
  ::uefi::SystemTable systemTable_{};
  ::uefi::BootServices bootServices_{};
  ::uefi::RuntimeServices runtimeServices_{};
  ::uefi::Handle imageHandle_ = nullptr;

  // pool
  std::map<void*, std::pair<uint64_t, uint64_t>> pool_;  // block -> (size, number)
  uint64_t allocations_ = 0;
  uint64_t failFrom_ = 0;
  std::vector<uint64_t> allocationSizes_;
  std::vector<std::string> poolViolations_;

  // events
  ::uefi::Tpl tpl_ = ::uefi::kTplApplication;
  std::map<EventRec*, std::unique_ptr<EventRec>> events_;
  std::vector<std::string> tplViolations_;
  Status waitFailure_ = 0;

  // protocols
  std::vector<std::unique_ptr<HandleRec>> handles_;
  std::vector<std::unique_ptr<Registration>> registrations_;
  Status installFailure_ = 0;

  // variables
  std::map<std::pair<std::u16string, Guid>, Variable,
           bool (*)(const std::pair<std::u16string, Guid>&, const std::pair<std::u16string, Guid>&)>
      variables_;
  Status variableWriteFailure_ = 0;

  // console
  ::uefi::SimpleTextInputProtocol conIn_{};
  ::uefi::SimpleTextOutputProtocol conOut_{};
  ::uefi::SimpleTextOutputMode conOutMode_{};
  ::uefi::GraphicsOutputProtocol gop_{};
  ::uefi::GraphicsOutputMode gopMode_{};
  ::uefi::GraphicsOutputModeInformation modeInfo_{};
  std::vector<uint32_t> frameBuffer_;
  int frames_ = 0;
  int32_t textColumns_ = 80, textRows_ = 25;
  std::vector<char16_t> textCells_;
  std::vector<TextWrite> textLog_;
  std::deque<::uefi::InputKey> keysWaiting_;
  size_t keysScheduled_ = 0;
  sim::Nanos lastKeyAt_ = 0;

  // platform protocols
  std::vector<std::unique_ptr<Volume>> volumes_;
  Status volumeFailure_ = 0;
  std::vector<Guid> sectionReads_;
  ::uefi::LegacyBiosProtocol legacyBios_{};
  ::uefi::LegacyRegionProtocol legacyRegion_{};
  bool legacyRegionInstalled_ = false;
  std::vector<uint8_t> legacyMemory_ = std::vector<uint8_t>(0x20000, 0);
  uint32_t nextLegacyTop_ = 0x100000 - 0x100;  // F-segment allocations grow down from here
  std::vector<Unlock> unlocks_;
  std::vector<RegionRequest> regionRequests_;
  ::uefi::BootScriptSaveProtocol bootScriptProtocol_{};
  std::vector<BootScriptEntry> bootScript_;
};

}  // namespace sim::efi
