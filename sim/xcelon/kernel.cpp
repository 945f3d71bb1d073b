// The coprocessor's firmware kernel at address 7: versions, firmware rules,
// processor brand, unconfiguration, password, power packages and reset.
#include <cstdio>

#include "sim/xcelon/xcelon.h"

namespace sim::xcelon {
namespace {

// Reads a little-endian 32-bit value from `at`. Bytes past the end of `b` count as zero, so a
// message cut short inside a rule id still yields a number and never reads outside the vector.
uint32_t Le32(const Bytes& b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && at + i < b.size(); ++i)
    v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

// Writes the low `size` bytes of `v` little-endian at `at`, growing `b` first when it is too
// short. The reply builders rely on this to place fields past the four-byte header without sizing
// the reply beforehand.
void Put(Bytes& b, size_t at, uint64_t v, size_t size) {
  if (b.size() < at + size) b.resize(at + size);
  for (size_t i = 0; i < size; ++i)
    b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads a length-prefixed text field: the count byte at `lengthAt`, capped at 32, then that many
// characters from `textAt`, stopping where the message ends. For example, a count of 40 reads 32
// characters, and a message ending two bytes into the text gives two.
std::string Field(const Bytes& m, size_t lengthAt, size_t textAt) {
  if (m.size() <= lengthAt) return {};
  size_t n = m[lengthAt];
  if (n > 32) n = 32;
  std::string s;
  for (size_t i = 0; i < n && textAt + i < m.size(); ++i)
    s += static_cast<char>(m[textAt + i]);
  return s;
}

// The value put in reply byte 3 for any refused or unknown request; zero there means success.
constexpr uint8_t kFailed = 1;

}  // namespace

// Requests shorter than four bytes get no reply, because group, command and the status byte could
// not be read. The reply goes out first, and a reset is scheduled only when that reply reports
// success in byte 3.
void Xcelon::HandleKernel(const Bytes& m) {
  if (m.size() < 4) {
    Event("kernel message shorter than its header: ignored");
    return;
  }
  Bytes reply = KernelReply(m);
  Reply(MessageKind::kKernel, m, 7, 0, reply);
  if (m[0] == 0x00 && m[1] == 0x0B && reply[3] == 0) {
    // The reset follows its reply; the host gives it a second. A global reset
    // (type 3) takes the platform with it when the board lets it.
    const bool global = m.size() >= 6 && m[4] == 3;
    // The reset runs 10 ms after the reply delay, so the host sees the acknowledgement first. A
    // global reset with no platform-reset handler falls back to resetting only the coprocessor.
    Later(board_.clock.Now() + Ms(s_.replyDelayMs) + 10 * kMilli, [this, global] {
      if (global && onPlatformReset_) {
        Event("global reset: the coprocessor resets the platform");
        onPlatformReset_();
        return;
      }
      ResetCoprocessor();
    });
  }
}

// Every reply starts with the request's group, the command with bit 7 set, a zero byte and the
// result byte. The switch key joins group and command, so group 0xFF with command 0x01 selects
// case 0xFF01. Bit 7 of the request's command is masked off before matching.
Bytes Xcelon::KernelReply(const Bytes& m) {
  const uint8_t group = m[0], command = m[1] & 0x7F;
  Bytes r{group, static_cast<uint8_t>(command | 0x80), 0, 0};
  auto fail = [&] {
    r[3] = kFailed;
    return r;
  };
  switch (group << 8 | command) {
    case 0xFF01:
      // Sends the kernel version as one word with major in the high half and minor in the low
      // half, so version 3.5 goes out as bytes 05 00 03 00.
      Put(r, 4, s_.kernelMinor | static_cast<uint32_t>(s_.kernelMajor) << 16, 4);
      return r;
    case 0xFF02:
      // Four 16-bit fields in reply order minor, major, build, hotfix, followed by the scenario's
      // extra firmware bytes.
      Put(r, 4, s_.firmwareMinor, 2);
      Put(r, 6, s_.firmwareMajor, 2);
      Put(r, 8, s_.firmwareBuild, 2);
      Put(r, 10, s_.firmwareHotfix, 2);
      r.insert(r.end(), s_.firmwareExtra.begin(), s_.firmwareExtra.end());
      return r;
    case 0xFF07:
      if (s_.refuseBrand) return fail();
      // Overwrites the first four bytes of rule 0 with the capabilities the scenario gives for
      // after a processor change.
      if (s_.capabilitiesAfterBrand) {
        Put(rules_[0].data, 0, *s_.capabilitiesAfterBrand, 4);
        Event("processor brand taken: capabilities now " +
              std::to_string(*s_.capabilitiesAfterBrand));
      }
      return r;
    case 0xFF0D:
      // A request while an unconfiguration is running (state 1) leaves that run and its timer
      // alone. Otherwise the final state is set once unconfigureMs has passed, and final states 2
      // and 3 return the board to factory settings.
      if (unconfigureState_ != 1) {
        unconfigureState_ = 1;
        Later(board_.clock.Now() + Ms(s_.unconfigureMs), [this] {
          unconfigureState_ = s_.unconfigureFinalState;
          Event("unconfiguration finished: state " + std::to_string(unconfigureState_));
          if (unconfigureState_ == 2 || unconfigureState_ == 3) ReturnToFactory();
        });
      }
      return r;
    case 0xFF0E:
      // Reports the state in the result byte itself, so a running unconfiguration answers with
      // result 1, the same value as kFailed.
      r[3] = unconfigureState_;
      return r;
    case 0x0302: {
      if (m.size() < 8) return fail();
      // The reply echoes the rule id at bytes 4 to 7, then a length byte and the rule's bytes. An
      // unknown id gets length 0 and a failed result.
      const RuleSpec* rule = Rule(Le32(m, 4));
      Put(r, 4, Le32(m, 4), 4);
      if (!rule) {
        r.push_back(0);
        return fail();
      }
      r.push_back(static_cast<uint8_t>(rule->data.size()));
      r.insert(r.end(), rule->data.begin(), rule->data.end());
      return r;
    }
    case 0x0303: {
      if (m.size() < 9) return fail();
      const uint32_t id = Le32(m, 4);
      Put(r, 4, id, 4);
      auto it = rules_.find(id);
      // A write is refused unless the rule exists and is writable, its attribute bit 0x02 is
      // clear, the length byte equals the rule's current size and the message holds all the bytes.
      // A write therefore never changes a rule's size.
      const size_t length = m[8];
      if (it == rules_.end() || !it->second.writable || (it->second.attribute & 0x02) ||
          length != it->second.data.size() || m.size() < 9 + length)
        return fail();
      std::copy(m.begin() + 9, m.begin() + 9 + static_cast<long>(length), it->second.data.begin());
      if (id == 0x21) FeatureMaskWritten();
      if (id == 6 && !rules_[0x20].data.empty()) {
        // The XC state switches the manageability feature.
        if (it->second.data[0] == 1)
          rules_[0x20].data[0] |= 0x04;
        else
          rules_[0x20].data[0] &= ~0x04;
      }
      return r;
    }
    case 0x0305: {
      if (m.size() < 8) return fail();
      const RuleSpec* rule = Rule(Le32(m, 4));
      Put(r, 4, Le32(m, 4), 4);
      // An unknown id still gets a zero attribute byte, so the reply keeps its length.
      r.push_back(rule ? rule->attribute : 0);
      return rule ? r : fail();
    }
    case 0x0202: {
      // Always answers with 12 bytes. Bytes 8 to 11 read 1 once no attempts remain: both on the
      // attempt that uses the last one and on every later attempt, which is refused without
      // checking the text.
      r.resize(12, 0);
      if (attemptsLeft_ == 0) {
        Put(r, 8, 1, 4);
        return fail();
      }
      // The typed password is a count byte at 11 and up to 32 characters from 12; the copy is
      // wiped as soon as it has been compared.
      std::string typed = Field(m, 11, 12);
      const bool matches = password_.Matches(typed);
      Wipe(typed);
      if (matches) {
        // A correct password restores the scenario's full attempt count.
        attemptsLeft_ = s_.passwordAttempts;
        return r;
      }
      if (--attemptsLeft_ == 0) Put(r, 8, 1, 4);
      return fail();
    }
    case 0x0201: {
      // Current password: count at 10, text from 11. New password: count at 43, text from 44. Each
      // takes a 33-byte slot. The new hash takes its salt from the old one, and an empty new
      // password is refused.
      std::string current = Field(m, 10, 11), next = Field(m, 43, 44);
      const bool accepted = password_.Matches(current) && !next.empty();
      if (accepted) password_ = PasswordHash::Of(next, password_.NextSalt());
      Wipe(current);
      Wipe(next);
      if (!accepted) return fail();
      Event("password changed");
      return r;
    }
    case 0x0109: {
      // Count byte at 4, zeros up to byte 8, then each package's 16-byte id; two packages give a
      // 40-byte reply.
      r.push_back(static_cast<uint8_t>(s_.powerPackages.size()));
      r.resize(8, 0);
      for (const PowerPackage& p : s_.powerPackages)
        r.insert(r.end(), p.id.begin(), p.id.end());
      return r;
    }
    case 0x010A:
    case 0x010B: {
      // Both commands carry a 16-byte package id at bytes 4 to 19. Command 0x0A makes the first
      // matching package active; 0x0B appends that package's info text.
      if (m.size() < 20) return fail();
      for (size_t i = 0; i < s_.powerPackages.size(); ++i) {
        const PowerPackage& p = s_.powerPackages[i];
        if (!std::equal(p.id.begin(), p.id.end(), m.begin() + 4)) continue;
        if (command == 0x0A)
          activePackage_ = static_cast<uint32_t>(i);
        else
          r.insert(r.end(), p.info.begin(), p.info.end());
        return r;
      }
      return fail();
    }
    case 0x010C:
      // Fails when the active index lies outside the package list, as a scenario's
      // activePowerPackage can.
      if (activePackage_ >= s_.powerPackages.size()) return fail();
      r.insert(r.end(), s_.powerPackages[activePackage_].id.begin(),
               s_.powerPackages[activePackage_].id.end());
      return r;
    case 0x000B:
      // HandleKernel schedules the reset itself after this reply.
      return r;
    default:
      return fail();
  }
}

// Only bytes 4 to 7 of each stored fingerprint rule are cleared. The first four bytes stay, and
// rules absent from the scenario are skipped.
void Xcelon::ReturnToFactory() {
  // The kernel's copies of the inventory fingerprints go with the
  // application's tables.
  for (uint32_t id = 0x30001; id <= 0x30004; ++id) {
    auto it = rules_.find(id);
    if (it == rules_.end()) continue;
    for (size_t b = 4; b < 8 && b < it->second.data.size(); ++b)
      it->second.data[b] = 0;
  }
  if (onUnconfigured_) onUnconfigured_();
}

void Xcelon::RequestManageability() {
  Event("manageability enable requested through configuration byte 0x4F");
  // After the enable delay, this sets rule 6 to 1 and bit 0x04 of rule 0x20, the same effect a
  // host write of 1 to rule 6 has. The host then receives an unrequested success reply for that
  // write.
  Later(board_.clock.Now() + Ms(s_.manageabilityEnableMs), [this] {
    if (auto it = rules_.find(6); it != rules_.end() && !it->second.data.empty())
      it->second.data[0] = 1;
    if (auto it = rules_.find(0x20); it != rules_.end() && !it->second.data.empty())
      it->second.data[0] |= 0x04;
    // Answered as the write of rule 6 it stands for.
    const Bytes request{0x03, 0x03, 0, 0, 6, 0, 0, 0, 1, 1};
    Reply(MessageKind::kKernel, request, 7, 0, Bytes{0x03, 0x83, 0, 0, 6, 0, 0, 0});
  });
}

}  // namespace sim::xcelon
