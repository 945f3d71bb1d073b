#include "kelvar/port/host/machine.h"
#include "kelvar/state/boot_state.h"
#include "sim/board/errors.h"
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
  RunResult Boot(Board& board, uint32_t frameAddress) override {
    RunResult result;
    // Where the boot state stands in the real image, when the build made one:
    // the diagnostic screen prints the frame copy's image offset.
    const SymbolMap symbols = SymbolMap::Load(SymbolsPathFor(DefaultImagePath()));
    if (auto offset = symbols.Find("kelvar::gBoot"))
      board.AddImageObject(&kelvar::gBoot, sizeof kelvar::gBoot, *offset);
    kelvar::port::host::Install(&board);
    try {
      result.status = ::BootMain(frameAddress);
      result.completed = true;
    } catch (const MachineHalted& e) {
      result.halted = true;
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
};

}  // namespace

std::unique_ptr<Runner> MakeNativeRunner() {
  return std::make_unique<NativeRunner>();
}

}  // namespace sim
