#include <optional>
#include <stdexcept>
#include <string>

#include "kelvar/port/host/machine.h"
#include "kelvar/state/boot_state.h"
#include "sim/board/errors.h"
#include "sim/runner/firmware_statics.h"
#include "sim/runner/image_runner.h"
#include "sim/runner/runner.h"
#include "sim/runner/symbol_map.h"

namespace sim {
namespace {

// The far-call contract as the host sees it: FarEntry hands the frame
// address to BootMain and returns its status word, so the native runner calls
// BootMain directly. A run that cannot go on (a key script ran out, the
// machine halted) unwinds out of the firmware as an exception.
class NativeRunner : public Runner {
 public:
  // The firmware's statics are taken before this process boots it for the
  // first time, while they still hold what the image stores; only a run that
  // may boot again needs them (finding them reads this program's symbols).
  void ExpectReboots() override {
    if (boots_ > 0) throw std::logic_error("ExpectReboots after the first boot");
    static const Captured captured = Capture();
    captured_ = &captured;
  }

  RunResult Boot(Board& board, uint32_t frameAddress) override {
    RunResult result;
    // Every boot starts from the image's stored state, as after a reset.
    if (boots_ > 0) {
      if (captured_ == nullptr)
        throw std::logic_error("a second native boot without ExpectReboots");
      if (!captured_->statics) throw std::runtime_error(captured_->error);
      captured_->statics->Restore();
    }
    ++boots_;
    // Where the boot state stands in the real image, when the build made one:
    // the diagnostic screen prints the frame copy's image offset. A build
    // without the image places the boot state at offset 0, so the line reads
    // the frame copy's offset inside it: the same in every run, where the
    // host address (which the system's address randomisation moves from run
    // to run) would not be.
    const SymbolMap symbols = SymbolMap::Load(SymbolsPathFor(DefaultImagePath()));
    board.AddImageObject(&kelvar::gBoot, sizeof kelvar::gBoot,
                         symbols.Find("kelvar::gBoot").value_or(0));
    kelvar::port::host::Install(&board);
    try {
      result.status = ::BootMain(frameAddress);
      result.completed = true;
    } catch (const MachineHalted& e) {
      result.halted = true;
      result.error = e.what();
    } catch (const PlatformReset& e) {
      result.platformReset = true;
      result.error = e.what();
    } catch (const TimeLimitReached& e) {
      result.timeLimit = true;
      result.error = e.what();
    } catch (const RunError& e) {
      result.error = e.what();
    }
    kelvar::port::host::Install(nullptr);
    return result;
  }
  std::string Name() const override { return "native"; }

 private:
  struct Captured {
    std::optional<FirmwareStatics> statics;
    std::string error;
  };
  static Captured Capture() {
    Captured c;
    try {
      c.statics = FirmwareStatics::Capture();
    } catch (const std::runtime_error& e) {
      c.error = e.what();
    }
    return c;
  }
  const Captured* captured_ = nullptr;
  uint32_t boots_ = 0;
};

}  // namespace

std::unique_ptr<Runner> MakeNativeRunner() {
  return std::make_unique<NativeRunner>();
}

}  // namespace sim
