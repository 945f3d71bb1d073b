#include "kelvar/provision/assistance_enrolment.h"

#include "kelvar/hostif/assist_commands.h"
#include "kelvar/hostif/host_if_link.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/format.h"
#include "kelvar/provision/provisioning_state.h"

namespace kelvar {

namespace {

constexpr uint32_t kInternalError = 1;
constexpr uint32_t kBusy = 2;
constexpr uint32_t kNotReady = 2077;
constexpr uint32_t kRepeats = 10;
constexpr uint32_t kRepeatMs = 500;
constexpr uint32_t kStatusLineWidth = 79;

bool Busy(uint32_t status) {
  return status == kBusy || status == kNotReady;
}

struct StatusLine {
  uint8_t column;
  uint8_t row;
};

StatusLine NoteCursor() {
  StatusLine line{};
  GetCursor(static_cast<uint8_t>(gConsole.shownPage), &line.column, &line.row);
  return line;
}

// Blanks the polling line and puts the cursor back at its start.
void BlankLine(const StatusLine& line) {
  uint8_t page = static_cast<uint8_t>(gConsole.shownPage);
  SetCursor(page, line.row, line.column);
  for (uint32_t i = 0; i < kStatusLineWidth; ++i)
    PutChar(page, ' ');
  SetCursor(page, line.row, line.column);
}

bool Fail(const char* text) {
  ReportApplyError(text, 0xFF);
  CloseHostIfLink();
  return false;
}

// The status line of a failed network check: red for the service's internal
// error, white for a network still not ready after the repeats.
bool NetworkFail(uint32_t status) {
  if (status == kInternalError) {
    Print("#C0cError status: %4X ", status);
  } else {
    Print("#C0fError status: %4X ", status);
  }
  return Fail("#C0cNetwork Settings.");
}

// The network check, repeated while the service is busy.
bool CheckNetwork() {
  uint32_t status = 0;
  if (CheckAssistanceNetwork(&status)) return true;
  if (status == kInternalError) return NetworkFail(status);
  if (!Busy(status)) return true;  // the service answers; the enrolment says more
  StatusLine line = NoteCursor();
  Print("#C0fPlease wait. Polling network connection");
  for (uint32_t i = 0; i < kRepeats && Busy(status); ++i) {
    DelayMs(kRepeatMs);
    status = 0;
    if (CheckAssistanceNetwork(&status)) status = 0;
    if (status == kInternalError) {
      BlankLine(line);
      return NetworkFail(status);
    }
  }
  BlankLine(line);
  if (status != 0 && Busy(status)) return NetworkFail(status);
  return true;
}

bool Enrol(uint32_t& status) {
  const ProvisioningState& s = gProvisioning;
  status = 0;
  return EnrollServiceProvider(s.serviceType, s.serviceProvider, s.accountNumberLength,
                               s.accountNumber, s.enrollmentPasscodeLength, s.enrollmentPasscode,
                               &status);
}

}  // namespace

bool EnrolWithAssistanceService() {
  const ProvisioningState& s = gProvisioning;
  uint32_t given = (s.serviceProviderGiven ? 1 : 0) + (s.enrollmentPasscodeGiven ? 1 : 0) +
                   (s.serviceTypeGiven ? 1 : 0);
  if (given == 0) return true;
  if (given != 3) {
    ReportApplyError("#C0fError: Missing required remote assistance enrollment data.\n", 0);
    CloseHostIfLink();
    return false;
  }
  if (!CheckNetwork()) return false;

  uint32_t status = 0;
  if (Enrol(status)) return true;
  if (status == kInternalError) return Fail("#C0fenrollment settings.");
  if (Busy(status)) {
    StatusLine line = NoteCursor();
    Print("#C0fPlease wait. Polling network connection");
    for (uint32_t i = 0; i < kRepeats && Busy(status); ++i) {
      DelayMs(kRepeatMs);
      if (Enrol(status)) {
        BlankLine(line);
        return true;
      }
    }
    BlankLine(line);
  }
  // A refused enrolment is a failure whatever its status: reported, and the
  // block stays pending so the next boot tries again.
  return Fail("#C0fenrollment settings.");
}

}  // namespace kelvar
