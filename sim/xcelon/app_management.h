// The manageability application that runs on the simulated Xcelon behind
// the host-interface client: it answers every command of the inventory
// (0x02), configuration (0x04) and remote-assistance (0x09) groups from its
// settings store, with the timed behaviour of the real application
// (provisioning activity, user-consent phases, the remote-connection state
// machine) on the board's virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sim/board/clock.h"
#include "sim/xcelon/app_state.h"
#include "sim/xcelon/xcelon.h"

namespace sim::xcelon {

class ManagementApp {
 public:
  ManagementApp();
  explicit ManagementApp(AppState state) : s_(std::move(state)) {}

  // The "application" section of a scenario over `base` (the defaults unless
  // given); every field is optional. Throws std::runtime_error naming the
  // field at fault.
  static ManagementApp FromJson(const nlohmann::json& j);
  static ManagementApp FromJson(const nlohmann::json& j, const AppState& base);

  // The reply to one host-interface request (header and payload) at virtual
  // time `now`; nothing for a request too short to carry a header.
  std::optional<Bytes> Handle(const Bytes& request, Nanos now);

  // The handler to give Xcelon::SetClientHandler. It answers on `clock`'s
  // time; the application must outlive the coprocessor's use of it.
  Xcelon::ClientHandler Handler(const Clock& clock);
  // The same for an application the handler keeps alive itself.
  static Xcelon::ClientHandler SharedHandler(std::shared_ptr<ManagementApp> app,
                                             const Clock& clock);

  // Called after a reply when the application resets the coprocessor (the
  // removal of the assistance configuration); the owner resets it once the
  // reply is out. Without one nothing is reset.
  void OnCoprocessorReset(std::function<void()> reset) { onReset_ = std::move(reset); }

  // A request its command's definition does not allow (too short, a field
  // out of its range, a text longer than its area) is answered with the
  // invalid-parameter status and changes nothing, as the real application
  // does; each is also reported here, for the wire trace, and kept.
  struct Refusal {
    uint32_t command;
    std::string why;
  };
  void OnRefusal(std::function<void(uint32_t command, const std::string& why)> f) {
    onRefusal_ = std::move(f);
  }
  const std::vector<Refusal>& Refusals() const { return refusals_; }

  AppState& State() { return s_; }
  const AppState& State() const { return s_; }
  // Every request seen, in order (header and payload).
  const std::vector<Bytes>& Requests() const { return requests_; }

 private:
  struct Reply;
  void Dispatch(uint32_t command, const Bytes& payload, Nanos now, Reply& r);
  void Inventory(uint32_t command, const Bytes& payload, Reply& r);
  void Configuration(uint32_t command, const Bytes& payload, Nanos now, Reply& r);
  void Refuse(uint32_t command, Reply& r, const std::string& why);
  // A 0/1 field; refuses anything else.
  bool Flag(uint32_t command, Reply& r, const char* field, uint32_t value);
  uint32_t ConnectionLocation(Nanos now);
  uint32_t ConnectionState(Nanos now) const;
  uint32_t ConsentAction(uint32_t phase, Nanos now);

  AppState s_;
  std::vector<Bytes> requests_;
  std::function<void()> onReset_;
  std::function<void(uint32_t, const std::string&)> onRefusal_;
  std::vector<Refusal> refusals_;
  // Timed state.
  std::optional<Nanos> activityUntil_;
  std::optional<Nanos> firstStatusRead_;
  std::optional<Nanos> connectingSince_;
  bool connectionOpen_ = false;
  std::array<std::optional<Nanos>, 3> phaseStart_{};
  bool consentEnded_ = false;
};

}  // namespace sim::xcelon
