/*
 * Answers host-interface requests for the simulated manageability application. Handle reads the
 * 12-byte request header, applies any scripted status override for the command, and passes the
 * payload to Dispatch. Dispatch checks the payload length against RequestPayloadSize and routes on
 * the command's top byte to Inventory, Configuration or the assistance service. Each handler
 * appends little-endian values to a Reply, or rejects malformed input through Refuse, which
 * records the reason and sets the invalid status. Handle then wraps the status and data behind a
 * header holding the state's version and the reply command, and runs the reset callback if one was
 * requested. Timed answers compare the caller's virtual time against start points the object keeps
 * between requests.
 */
#include "sim/xcelon/app_management.h"

#include <algorithm>

#include "sim/xcelon/app_requests.h"
#include "sim/xcelon/assist_service.h"
#include "sim/xcelon/request_fields.h"

namespace sim::xcelon {
namespace {

// This bit is OR-ed into the request's command to form the reply command, unless an override
// replaces it; for example, 0x04000001 is answered as 0x04800001.
constexpr uint32_t kReplyBit = 0x800000;
// Statuses of this application (the host reads most of them as "failed").
constexpr uint32_t kStatusUnsupported = 1;
constexpr uint32_t kStatusNotFound = 2;
constexpr uint32_t kStatusInvalid = 3;
constexpr uint32_t kStatusNoFingerprint = 5;
// A table's end (offset plus chunk) may reach this value but never pass it.
constexpr uint64_t kMaxTableBytes = 0xFFFF;
constexpr uint32_t kStatusRemoteConfigRunning = 49;
// The store holds at most this many certificate hashes; an add past this count is answered with
// the invalid status and nothing is stored.
constexpr size_t kHashSlots = 23;

// A request's 16-bit length and the text behind it, as long as the request
// carries that many characters and they fit the 256-byte area.
bool LengthText(const Bytes& p, std::string& out) {
  // For example, the bytes 05 00 followed by 'a' to 'e' yield "abcde". A length of 6 in the same
  // seven bytes needs eight, so the call fails and out is left untouched; out is only assigned on
  // success.
  const size_t length = Le16(p, 0);
  if (length > 256 || p.size() < 2 + length) return false;
  out.assign(p.begin() + 2, p.begin() + 2 + static_cast<long>(length));
  return true;
}

}  // namespace

// A reply being built: its status and the data behind the status.
struct ManagementApp::Reply {
  uint32_t status = 0;
  bool keepData = false;  // the data goes out with a non-zero status too
  Bytes data;

  void U8(uint8_t v) { data.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Raw(const uint8_t* p, size_t n) { data.insert(data.end(), p, p + n); }
  // Writes exactly area bytes: b's bytes come first, then zeros, and b is cut if it is longer. A
  // 20-byte digest in a 64-byte area is followed by 44 zeros.
  void Raw(const Bytes& b, size_t area) {
    for (size_t i = 0; i < area; ++i)
      U8(i < b.size() ? b[i] : 0);
  }
  // A text in a fixed area, zero-padded (cut to the area).
  void Area(const std::string& s, size_t area) {
    for (size_t i = 0; i < area; ++i)
      U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  // A 16-bit length and the text area.
  void LengthText(const std::string& s, size_t area) {
    // The length written is the text's size capped at the area, so it never claims more bytes than
    // the area holds; a 300-character text in a 256-byte area reports 256.
    U16(static_cast<uint16_t>(std::min(s.size(), area)));
    Area(s, area);
  }
  // A WireText: the length and exactly that many bytes.
  void Wire(const std::string& s) {
    // Unlike LengthText there is no padding area, and the length is the full size cast to 16 bits.
    U16(static_cast<uint16_t>(s.size()));
    for (char c : s)
      U8(static_cast<uint8_t>(c));
  }
};

ManagementApp::ManagementApp() = default;

Xcelon::ClientHandler ManagementApp::Handler(const Clock& clock) {
  // Captures this and the clock by reference, so both must outlive the handler; the first argument
  // is ignored.
  return [this, &clock](uint8_t, const Bytes& request) { return Handle(request, clock.Now()); };
}

Xcelon::ClientHandler ManagementApp::SharedHandler(std::shared_ptr<ManagementApp> app,
                                                   const Clock& clock) {
  // The handler holds a shared pointer, so the application lives as long as any copy of the
  // handler; the clock is still captured by reference.
  return [app = std::move(app), &clock](uint8_t, const Bytes& request) {
    return app->Handle(request, clock.Now());
  };
}

std::optional<Bytes> ManagementApp::Handle(const Bytes& request, Nanos now) {
  // Fewer than 12 bytes cannot hold the header, so there is no reply and the request is not
  // recorded.
  if (request.size() < 12) return std::nullopt;
  requests_.push_back(request);
  const uint32_t command = Le32(request, 4);
  // The payload is the claimed length cut to the bytes actually present; a claim of 100 with only
  // 20 bytes after the header yields 20 bytes.
  const size_t claimed = Le32(request, 8);
  const Bytes payload(request.begin() + 12,
                      request.begin() + 12 + std::min(claimed, request.size() - 12));

  uint32_t replyCommand = command | kReplyBit;
  int32_t replyLength = -1;
  const StatusOverride* applied = nullptr;
  // The override's counter advances on every request with this command, whether or not the
  // override applies. With skip 2 and times 1, only the third request is overridden; with times 0,
  // every request after the skipped ones is.
  auto o = s_.overrides.find(command);
  if (o != s_.overrides.end()) {
    StatusOverride& ov = o->second;
    const uint32_t n = ++ov.matched;
    if (n > ov.skip && (ov.times == 0 || n <= ov.skip + ov.times)) applied = &ov;
  }

  Reply r;
  // A command refused with a status of its own changes nothing; one whose
  // data still goes out (withData) was carried out as usual.
  if (!applied || applied->status == 0 || applied->withData) Dispatch(command, payload, now, r);
  // An applied override replaces whatever status Dispatch set, including a refusal's. An override
  // whose status is 0 therefore answers with success.
  if (applied) {
    r.status = applied->status;
    r.keepData = applied->withData;
    replyLength = applied->replyLength;
    if (applied->replyCommand >= 0) replyCommand = static_cast<uint32_t>(applied->replyCommand);
  }
  // A failing reply carries only its 4-byte status unless its data was marked to be kept.
  if (r.status != 0 && !r.keepData) r.data.clear();

  Reply out;
  out.U32(r.status);
  out.Raw(r.data.data(), r.data.size());
  // replyLength counts the status and the data together. A value of 2 cuts the status itself to
  // two bytes, and 10 pads a bare status with six zeros.
  if (replyLength >= 0) out.data.resize(static_cast<size_t>(replyLength), 0);
  Bytes reply;
  // The header is the two version bytes, two zero bytes, the reply command and the length of
  // status plus data: 12 bytes in all.
  Reply header;
  header.U8(s_.versionMajor);
  header.U8(s_.versionMinor);
  header.U16(0);
  header.U32(replyCommand);
  header.U32(static_cast<uint32_t>(out.data.size()));
  reply = header.data;
  reply.insert(reply.end(), out.data.begin(), out.data.end());
  // The reset callback runs after the reply is built but before it is returned, and the flag is
  // cleared first so it fires once.
  if (s_.resetPending) {
    s_.resetPending = false;
    if (onReset_) onReset_();
  }
  return reply;
}

void ManagementApp::Dispatch(uint32_t command, const Bytes& payload, Nanos now, Reply& r) {
  // No handler reads a request shorter than its command's payload.
  if (auto need = RequestPayloadSize(command); need && payload.size() < *need) {
    Refuse(command, r,
           "payload of " + std::to_string(payload.size()) + " bytes, " + std::to_string(*need) +
               " needed");
    return;
  }
  // The top byte selects the command group; for example, 0x04000011 has the top byte 0x04.
  switch (command >> 24) {
    case 0x02:
      Inventory(command, payload, r);
      return;
    case 0x04:
      Configuration(command, payload, now, r);
      return;
    case 0x09: {
      AssistReply a;
      // The assistance service works on the same state s_ and fills its own status and data, which
      // are moved into r.
      HandleAssistance(s_, command, payload, now, a);
      r.status = a.status;
      r.data = std::move(a.data);
      return;
    }
    default:
      r.status = kStatusUnsupported;
  }
}

// ---- Malformed requests

void ManagementApp::Refuse(uint32_t command, Reply& r, const std::string& why) {
  // A refusal is recorded and reported even when an override later replaces its status in the
  // reply.
  r.status = kStatusInvalid;
  refusals_.push_back({command, why});
  if (onRefusal_) onRefusal_(command, why);
}

bool ManagementApp::Flag(uint32_t command, Reply& r, const char* field, uint32_t value) {
  // Only 0 and 1 pass; a value of 2 is refused with a reason such as "enabled 2 (0 or 1)".
  if (value <= 1) return true;
  Refuse(command, r, std::string(field) + " " + std::to_string(value) + " (0 or 1)");
  return false;
}

// ---- Inventory tables

void ManagementApp::Inventory(uint32_t command, const Bytes& p, Reply& r) {
  const uint32_t type = Le32(p, 0);
  switch (command) {
    case 0x02000000: {  // a chunk of a table
      const uint32_t offset = Le32(p, 4);
      uint32_t chunk = Le32(p, 8);
      // This check uses the requested chunk before takeAtMost shrinks it, so the whole chunk must
      // be present even if only part of it is taken.
      if (chunk > s_.maxTransferLength || p.size() < 12 + static_cast<size_t>(chunk)) {
        Refuse(
            command, r,
            "chunk of " + std::to_string(chunk) + " bytes past the transfer length or the payload");
        return;
      }
      // With takeAtMost 100 and a 300-byte chunk, only 100 bytes are stored, and the reply reports
      // offset + 100 as the point to resend from.
      if (s_.takeAtMost != 0) chunk = std::min(chunk, s_.takeAtMost);
      Bytes& table = s_.tables[type];
      // A chunk goes where the table stands so far (or starts it again at 0);
      // an offset beyond that, or a table beyond the 16-bit length the host
      // can fingerprint, is not a request this application takes.
      const uint64_t end = static_cast<uint64_t>(offset) + chunk;
      // For example, a 10-byte table accepts offset 10 (an append) or offset 4 (an overwrite that
      // may extend the table), but refuses offset 11.
      if ((offset != 0 && offset > table.size()) || end > kMaxTableBytes) {
        Refuse(command, r,
               "offset " + std::to_string(offset) +
                   " past the table so far, or a table past 65535 bytes");
        return;
      }
      // Offset 0 always restarts the table, dropping any bytes left from an earlier transfer.
      if (offset == 0) table.clear();
      // The table only grows here, so rewriting its middle keeps the bytes after the chunk.
      if (table.size() < end) table.resize(static_cast<size_t>(end), 0);
      std::copy(p.begin() + 12, p.begin() + 12 + chunk, table.begin() + offset);
      r.U32(type);
      r.U32(offset + chunk);  // the first byte not taken yet
      r.U16(0);               // reserved: the host asks for 14 bytes at least
      return;
    }
    case 0x02000001:  // fingerprint: one item of 4 bytes
      // The payload holds the type, an item count of 1 at offset 4, an item size byte of 4 at
      // offset 8, and the fingerprint at offset 9.
      if (Le32(p, 4) != 1 || p.size() < 13 || p[8] != 4) {
        Refuse(command, r, "not one item of 4 bytes");
        return;
      }
      // A later fingerprint for the same type replaces the earlier one.
      s_.fingerprints[type] = Le32(p, 9);
      return;
    case 0x02000002: {
      auto f = s_.fingerprints.find(type);
      if (f == s_.fingerprints.end()) {
        r.status = kStatusNoFingerprint;
        return;
      }
      // The reply mirrors the request that set it: count 1, size 4, then the value.
      r.U32(1);
      r.U8(4);
      r.U32(f->second);
      return;
    }
    default:
      r.status = kStatusUnsupported;
  }
}

// ---- Timed behaviour

uint32_t ManagementApp::ConnectionLocation(Nanos now) {
  // The first status read starts the detection window. Until detectMs has passed, the location
  // reads 3, and after that it reads the configured location.
  if (!firstStatusRead_) firstStatusRead_ = now;
  if (now < *firstStatusRead_ + s_.detectMs * kMilli) return 3;
  return s_.location;
}

// Returns 0 when no connection is open or the location is 0. It returns 2 once connects is set and
// connectMs has passed since the connection opened. Otherwise it returns 1, including the case
// where connects is false.
uint32_t ManagementApp::ConnectionState(Nanos now) const {
  if (!connectionOpen_ || s_.location == 0) return 0;
  if (s_.connects && connectingSince_ && now >= *connectingSince_ + s_.connectMs * kMilli) return 2;
  return 1;
}

uint32_t ManagementApp::ConsentAction(uint32_t phase, Nanos now) {
  // After the consent-end command, every phase reads 2. Otherwise each phase's timer starts at its
  // own first read, and its action is reported once afterMs has passed, with 0 before that.
  if (consentEnded_) return 2;
  auto& start = phaseStart_[phase];
  if (!start) start = now;
  const ConsentPhase& ph = s_.consentPhases[phase];
  return now >= *start + ph.afterMs * kMilli ? ph.action : 0;
}

// ---- Configuration

void ManagementApp::Configuration(uint32_t command, const Bytes& p, Nanos now, Reply& r) {
  // Finds a certificate hash by handle, returning null if absent; the pointer is valid only until
  // s_.hashes is changed.
  auto hash = [&](uint32_t handle) -> CertificateHash* {
    for (CertificateHash& h : s_.hashes)
      if (h.handle == handle) return &h;
    return nullptr;
  };
  switch (command) {
    case 0x04000000:  // interface version: the header says it
      return;
    case 0x04000001:
      r.U32(s_.maxTransferLength);
      return;
    case 0x04000006:
      r.U32(s_.dhcpMode);
      r.U32(s_.address);
      r.U32(s_.subnetMask);
      r.U32(s_.gateway);
      r.U32(s_.preferredDns);
      r.U32(s_.alternateDns);
      r.LengthText(s_.domainName, 80);
      return;
    case 0x04000007: {
      const uint32_t mode = Le32(p, 0);
      const uint16_t length = Le16(p, 24);
      // The payload must be exactly 26 bytes plus the domain length, so trailing bytes are refused
      // too; a length of 10 needs 36 bytes.
      if ((mode != 1 && mode != 2) || length > 80 || p.size() != 26u + length) {
        Refuse(command, r,
               "mode " + std::to_string(mode) + ", domain length " + std::to_string(length) +
                   " in " + std::to_string(p.size()) + " bytes (mode 1 or 2, 26 + length bytes)");
        return;
      }
      s_.dhcpMode = mode;
      s_.address = Le32(p, 4);
      s_.subnetMask = Le32(p, 8);
      s_.gateway = Le32(p, 12);
      s_.preferredDns = Le32(p, 16);
      s_.alternateDns = Le32(p, 20);
      s_.domainName = std::string(p.begin() + 26, p.begin() + 26 + length);
      return;
    }
    case 0x0400000C:
      r.U32(s_.vlanEnabled);
      r.U16(s_.vlanTag);
      return;
    case 0x0400000D:
      if (!Flag(command, r, "enabled", Le32(p, 0))) return;
      // The tag is checked after the enabled flag, so a bad flag is the reason reported first.
      if (Le16(p, 4) > 4095) {
        Refuse(command, r, "VLAN tag " + std::to_string(Le16(p, 4)) + " past 4095");
        return;
      }
      s_.vlanEnabled = static_cast<uint16_t>(Le32(p, 0));
      s_.vlanTag = Le16(p, 4);
      return;
    case 0x04000010:  // full un-provisioning
      if (Le32(p, 0) != 1) {
        Refuse(command, r, "the request word is not 1");
        return;
      }
      s_.provisionState = 0;
      s_.pid.clear();
      s_.pps.clear();
      s_.provisioningRecord.reset();
      // Only the default root hashes survive; every hash added later is dropped.
      std::erase_if(s_.hashes, [](const CertificateHash& h) { return !h.isDefault; });
      // Starts an activity window that 0x04000068 reports as 1. While it runs, 0x04000062 answers
      // with status 49.
      activityUntil_ = now + s_.unprovisionMs * kMilli;  // winding down
      return;
    case 0x04000011:
      r.U32(s_.provisionState);
      return;
    case 0x04000014:
      if (!Flag(command, r, "SOL", Le32(p, 0)) || !Flag(command, r, "IDER", Le32(p, 4))) return;
      s_.sol = Le32(p, 0);
      s_.ider = Le32(p, 4);
      return;
    case 0x04000016:
      if (!Flag(command, r, "authentication", Le32(p, 0))) return;
      s_.solIderAuthentication = Le32(p, 0);
      return;
    case 0x04000019:
      // PID and PPS are taken from offsets 0 and 8 of the 40 bytes the size table demands.
      s_.pid = Slice(p, 0, 8);
      s_.pps = Slice(p, 8, 32);
      return;
    case 0x04000023:
      // Only the low 16 bits are reported.
      r.U32(s_.solIderAuthentication & 0xFFFF);
      return;
    case 0x04000024:  // partial un-provisioning
      s_.provisionState = 0;
      activityUntil_ = now + s_.unprovisionMs * kMilli;
      return;
    case 0x04000026: {
      const Bytes t = Slice(p, 0, 8);
      std::copy(t.begin(), t.end(), s_.prtc.begin());
      return;
    }
    case 0x0400002B:
      r.U32(s_.tlsMode);
      return;
    case 0x0400002C:
      r.U32(static_cast<uint32_t>(s_.hashes.size()));
      for (const CertificateHash& h : s_.hashes)
        r.U32(h.handle);
      return;
    case 0x0400002D: {
      const CertificateHash* h = hash(Le32(p, 0));
      if (!h) {
        r.status = kStatusNotFound;
        return;
      }
      r.U32(h->isDefault);
      r.U32(h->active);
      // The digest always fills a fixed 64-byte area, zero-padded whatever the algorithm's length.
      r.Raw(h->digest, 64);
      r.U8(h->algorithm);
      r.U16(static_cast<uint16_t>(h->name.size()));
      for (char c : h->name)
        r.U8(static_cast<uint8_t>(c));
      return;
    }
    case 0x0400002F:
      // This calls the file-level LengthText, not Reply's; on failure pkiDnsSuffix keeps its old
      // value.
      if (!LengthText(p, s_.pkiDnsSuffix))
        Refuse(command, r, "text length past 256 or the payload");
      return;
    case 0x04000030:
      r.U32(s_.remoteConfiguration);
      return;
    case 0x04000031:
      r.U16(s_.idleTimeout);
      return;
    case 0x04000032:
      // Only the low 16 bits of the request word are kept.
      s_.idleTimeout = static_cast<uint16_t>(Le32(p, 0));
      return;
    case 0x04000034:
      // The configuration server is the provisioning server: its FQDN is
      // what GetProvisioningServer reads back.
      if (!LengthText(p, s_.configServerFqdn)) {
        Refuse(command, r, "text length past 256 or the payload");
        return;
      }
      // The provisioning server FQDN follows the configuration server FQDN, so a later 0x0400004E
      // reads this text back.
      s_.serverFqdn = s_.configServerFqdn;
      return;
    case 0x04000036:
      r.LengthText(s_.pkiDnsSuffix, 256);
      return;
    case 0x04000037: {
      CertificateHash* h = hash(Le32(p, 0));
      if (!h) {
        r.status = kStatusNotFound;
        return;
      }
      if (!Flag(command, r, "active", Le32(p, 4))) return;
      h->active = Le32(p, 4) != 0;
      return;
    }
    case 0x04000038: {
      // Request layout: the active word, the digest area from offset 4, the algorithm at 68, the
      // name length at 69 and the name from 71.
      const uint8_t algorithm = p.size() > 68 ? p[68] : 0;
      // Algorithms 0 to 3 select a 16-, 20-, 32- or 48-byte digest; any other value is refused.
      const size_t digestLength = algorithm == 0   ? 16
                                  : algorithm == 1 ? 20
                                  : algorithm == 2 ? 32
                                  : algorithm == 3 ? 48
                                                   : 0;
      if (digestLength == 0) {
        Refuse(command, r, "algorithm " + std::to_string(algorithm));
        return;
      }
      if (!Flag(command, r, "active", Le32(p, 0))) return;
      if (Le16(p, 69) > 80) {
        Refuse(command, r, "name length " + std::to_string(Le16(p, 69)) + " past 80");
        return;
      }
      if (s_.hashes.size() >= kHashSlots) {
        r.status = kStatusInvalid;  // the table is full: an answer, not a malformed request
        return;
      }
      CertificateHash h;
      // Handles keep counting up from nextHandle and are not reused after a delete.
      h.handle = s_.nextHandle++;
      h.active = Le32(p, 0) != 0;
      h.algorithm = algorithm;
      h.digest = Slice(p, 4, digestLength);
      h.name = Text(p, 71, std::min<size_t>(Le16(p, 69), 80));
      s_.hashes.push_back(h);
      return;
    }
    case 0x04000039: {
      const uint32_t handle = Le32(p, 0);
      if (!hash(handle)) {
        r.status = kStatusNotFound;
        return;
      }
      std::erase_if(s_.hashes, [&](const CertificateHash& h) { return h.handle == handle; });
      return;
    }
    case 0x0400003A:
      if (!Flag(command, r, "enabled", Le32(p, 0))) return;
      s_.remoteConfiguration = Le32(p, 0);
      return;
    case 0x0400003D:
      r.U32(s_.vlanState);
      return;
    case 0x04000044:
      // Opening an already open connection keeps the original start time, so the connect delay
      // does not restart.
      if (!connectionOpen_) connectingSince_ = now;
      connectionOpen_ = true;
      return;
    case 0x04000045:
      connectionOpen_ = false;
      connectingSince_.reset();
      return;
    case 0x04000046: {
      // This read also starts the detection window on the first status request.
      const uint32_t location = ConnectionLocation(now);
      r.U32(location);
      // The tunnel of a remote connection, or else an assisted session.
      const uint32_t state = std::max(ConnectionState(now), AssistanceSession(s_, now));
      // While the location reads 3 (detecting), the state reads 0.
      r.U32(location == 3 ? 0 : state);
      r.U32(s_.connectionThird);
      r.Wire(s_.mspHostName);
      return;
    }
    case 0x0400004B:
      s_.passwordPolicy = Le32(p, 0);
      return;
    case 0x0400004C:
      r.U32(s_.passwordPolicy & 0xFFFF);
      return;
    case 0x0400004E:
      r.U16(s_.serverPort);
      r.Area(s_.serverAddress, 46);
      r.LengthText(s_.serverFqdn, 256);
      return;
    case 0x0400004F:
      s_.serverPort = Le16(p, 0);
      s_.serverAddress = Text(p, 2, 46);
      // The FQDN length at offset 48 is capped at 256.
      s_.serverFqdn = Text(p, 50, std::min<size_t>(Le16(p, 48), 256));
      return;
    case 0x04000050:
      if (!s_.provisioningRecord) {
        r.status = kStatusNotFound;
        return;
      }
      r.data = *s_.provisioningRecord;
      return;
    case 0x04000052:
    case 0x04000053: {
      const uint32_t interface = Le32(p, 0);
      if (interface > 1) {
        Refuse(command, r, "interface " + std::to_string(interface) + " (0 or 1)");
        return;
      }
      const Ipv6Interface& v = s_.ipv6[interface];
      if (command == 0x04000052) {
        for (const std::string& a : v.current)
          r.Area(a, 46);
        r.U32(v.entryCount);
        // Ten 54-byte entries are always written, whatever entryCount says.
        for (uint32_t i = 0; i < 10; ++i) {
          // Entries: the address in use and its prefix, as far as the
          // application keeps them; numbered so a test sees which arrived.
          Bytes e(54, 0);
          e[0] = static_cast<uint8_t>(i + 1);
          r.Raw(e, 54);
        }
      } else {
        r.U32(v.enabled);
        r.U32(v.interfaceIdType);
        r.Area(v.interfaceId, 17);
        r.Area(v.address, 46);
        r.Area(v.defaultRouter, 46);
        r.Area(v.preferredDns, 46);
        r.Area(v.alternateDns, 46);
      }
      // A non-zero readStatus is returned together with the data built above.
      if (v.readStatus != 0) {
        r.status = v.readStatus;
        r.keepData = true;
      }
      return;
    }
    case 0x04000054: {
      const uint32_t interface = Le32(p, 0);
      // Needs 4 bytes of interface number and 209 bytes of settings.
      if (interface > 1 || p.size() < 4 + 209) {
        Refuse(
            command, r,
            "interface " + std::to_string(interface) + " (0 or 1), or settings short of 209 bytes");
        return;
      }
      Ipv6Interface& v = s_.ipv6[interface];
      v.enabled = Le32(p, 4);
      v.interfaceIdType = Le32(p, 8);
      v.interfaceId = Text(p, 12, 17);
      v.address = Text(p, 29, 46);
      v.defaultRouter = Text(p, 75, 46);
      v.preferredDns = Text(p, 121, 46);
      v.alternateDns = Text(p, 167, 46);
      return;
    }
    case 0x04000056: {
      // The host name and domain are stored apart and joined with a dot only when a domain is set.
      const std::string fqdn =
          s_.fqdnDomain.empty() ? s_.hostName : s_.hostName + "." + s_.fqdnDomain;
      r.U32(s_.sharedFqdn);
      r.U32(s_.dynamicDns);
      r.U32(s_.updateInterval);
      r.U32(s_.dnsTtl);
      // The host-name length matches the split field that 0x04000057 reads, so a set followed by a
      // get round-trips.
      r.U32(static_cast<uint32_t>(s_.hostName.size()));
      r.LengthText(fqdn, 256);
      return;
    }
    case 0x04000057: {
      s_.sharedFqdn = Le32(p, 0);
      s_.dynamicDns = Le32(p, 4);
      s_.updateInterval = Le32(p, 8);
      s_.dnsTtl = Le32(p, 12);
      const std::string fqdn = Text(p, 22, std::min<size_t>(Le16(p, 20), 256));
      // split is the host name's length. A value of 0, or one past the text, falls back to the
      // first dot, or to the whole text if there is none. For example, "pc.corp.local" with split
      // 0 gives host "pc" and domain "corp.local".
      size_t split = Le32(p, 16);
      if (split == 0 || split > fqdn.size()) split = std::min(fqdn.find('.'), fqdn.size());
      s_.hostName = fqdn.substr(0, split);
      s_.fqdnDomain = split < fqdn.size() ? fqdn.substr(split + 1) : "";
      return;
    }
    case 0x04000058:
      // Bit 0 reports SOL and bit 1 reports IDER.
      r.U32((s_.sol ? 1u : 0u) | (s_.ider ? 2u : 0u));
      return;
    case 0x0400005A:  // activate network access: provisioning starts
    case 0x04000062:  // start remote configuration
      // Only the remote-configuration start is refused while a window runs; activating network
      // access restarts the window.
      if (command == 0x04000062 && activityUntil_ && now < *activityUntil_) {
        r.status = kStatusRemoteConfigRunning;
        return;
      }
      s_.provisionState = 1;
      activityUntil_ = now + s_.activityMs * kMilli;
      return;
    case 0x0400005C:
      r.Raw(s_.uuid.data(), s_.uuid.size());
      return;
    case 0x0400005D:
      r.U32(s_.hardwareButton);
      return;
    case 0x0400005E:
      // Stopping ends the window at once; a provisioning state of 1 goes back to 0, and any other
      // value stays.
      activityUntil_.reset();
      if (s_.provisionState == 1) s_.provisionState = 0;
      return;
    case 0x04000060:
      s_.hardwareButton = 0;
      return;
    case 0x04000063:
      s_.legacyRedirection = Le32(p, 0);
      return;
    case 0x04000064:
      r.U32(s_.legacyRedirection);
      return;
    case 0x04000068:
      r.U32(activityUntil_ && now < *activityUntil_ ? 1 : 0);
      return;
    case 0x0400006A:
      // Only phase 0 takes the configured status; any other phase succeeds.
      if (Le32(p, 0) == 0) r.status = s_.bootPromptStatus;
      return;
    case 0x0400006B:
      r.U32(s_.functionalityLevel);
      return;
    case 0x0400006C:
      s_.optIn = Le32(p, 0);
      s_.optInRemote = Le32(p, 4);
      return;
    case 0x0400006D:
      r.U32(s_.optIn);
      r.U32(s_.optInRemote);
      return;
    case 0x0400006E:
      s_.kvm = Le32(p, 0);
      return;
    case 0x0400006F:
      r.U32(s_.kvm);
      return;
    case 0x04000070: {
      // Each row is padded with spaces and cut to 80 bytes, and rows missing from consentRows are
      // blank.
      for (size_t row = 0; row < 25; ++row)
        r.Area(row < s_.consentRows.size() ? s_.consentRows[row] + std::string(80, ' ')
                                           : std::string(80, ' '),
               80);
      r.U32(s_.highlightRow);
      r.U32(s_.highlightColumn);
      r.U32(s_.highlightLength);
      return;
    }
    case 0x04000071: {
      const uint32_t phase = Le32(p, 0);
      if (phase > 2) {
        Refuse(command, r, "consent phase " + std::to_string(phase) + " (0 to 2)");
        return;
      }
      r.U32(ConsentAction(phase, now));
      return;
    }
    case 0x04000072:
      // From here on, every consent phase reads 2 for the rest of this object's life.
      consentEnded_ = true;
      return;
    case 0x04000073:
      // The proxy length at offset 0 is capped at 80.
      s_.proxy = Text(p, 2, std::min<size_t>(Le16(p, 0), 80));
      return;
    case 0x04000076:
      r.U32(s_.optInAllowed);
      r.U32(s_.optInRemoteConfigurable);
      return;
    default:
      r.status = kStatusUnsupported;
  }
}

}  // namespace sim::xcelon
