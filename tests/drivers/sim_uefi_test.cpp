// The simulated UEFI keeps the rules of real boot services that the drivers
// depend on, so a driver that breaks them fails here rather than on a board.
#include <gtest/gtest.h>

#include "sim/board/errors.h"
#include "sim/uefi/environment.h"

namespace {

using sim::efi::Environment;

// The wait is refused at callback level and allowed after RestoreTpl; 5,000,000 timer units of 100
// ns make the 500 ms the simulated clock reaches.
TEST(SimUefi, WaitForEventOnlyAtApplicationLevel) {
  Environment env;
  uefi::BootServices* bs = env.SystemTable()->bootServices;
  uefi::Event timer = nullptr;
  ASSERT_EQ(bs->CreateEvent(uefi::kEvtTimer, uefi::kTplNotify, nullptr, nullptr, &timer),
            uefi::kSuccess);
  ASSERT_EQ(bs->SetTimer(timer, uefi::kTimerRelative, 5000000), uefi::kSuccess);  // 0.5 s
  // Starts at 9 so that the later check for 0 shows WaitForEvent wrote the index.
  uint64_t index = 9;
  uefi::Tpl old = bs->RaiseTpl(uefi::kTplCallback);
  EXPECT_EQ(bs->WaitForEvent(1, &timer, &index), uefi::kUnsupported);
  bs->RestoreTpl(old);
  EXPECT_EQ(bs->WaitForEvent(1, &timer, &index), uefi::kSuccess);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(env.Clock().Now(), 500 * sim::kMilli);
  // Nothing left that could end a wait: the run stops instead of hanging.
  EXPECT_THROW(bs->WaitForEvent(1, &timer, &index), sim::RunError);
  bs->CloseEvent(timer);
  // The refused wait at callback level is not logged as a violation; the log stays empty.
  EXPECT_TRUE(env.TplViolations().empty());
}

int gNotified = 0;
void EFIAPI CountNotify(uefi::Event, void*) {
  ++gNotified;
}

// An install made while the level is raised to notify must not call the callback-level function
// until RestoreTpl lowers the level below callback.
TEST(SimUefi, NotificationsWaitForTheLevelToDrop) {
  Environment env;
  uefi::BootServices* bs = env.SystemTable()->bootServices;
  gNotified = 0;
  uefi::Event e = nullptr;
  ASSERT_EQ(bs->CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback, CountNotify, nullptr, &e),
            uefi::kSuccess);
  void* registration = nullptr;
  const uefi::Guid protocol = {9, 9, 9, {9}};
  ASSERT_EQ(bs->RegisterProtocolNotify(&protocol, e, &registration), uefi::kSuccess);
  uefi::Tpl old = bs->RaiseTpl(uefi::kTplNotify);
  int iface = 0;
  env.Install(protocol, &iface);
  EXPECT_EQ(gNotified, 0);
  bs->RestoreTpl(old);
  EXPECT_EQ(gNotified, 1);
  void* found = nullptr;
  // With a registration, LocateProtocol hands out each newly installed interface once, so the
  // second identical call finds nothing.
  EXPECT_EQ(bs->LocateProtocol(&protocol, registration, &found), uefi::kSuccess);
  EXPECT_EQ(found, &iface);
  EXPECT_EQ(bs->LocateProtocol(&protocol, registration, &found), uefi::kNotFound);
}

TEST(SimUefi, VariablesKeepTheirAttributes) {
  Environment env;
  uefi::RuntimeServices* rt = env.SystemTable()->runtimeServices;
  const uefi::Guid vendor = {1, 1, 1, {1}};
  uint32_t v = 7;
  EXPECT_EQ(rt->SetVariable(u"V", &vendor, uefi::kVariableRuntimeAccess, 4, &v),
            uefi::kInvalidParameter);  // runtime access needs boot-service access
  // In the UEFI attribute bits, 3 is non-volatile plus boot-service access; the later write with 2
  // drops non-volatile and is refused because the attributes changed.
  EXPECT_EQ(rt->SetVariable(u"V", &vendor, 3, 4, &v), uefi::kSuccess);
  EXPECT_EQ(rt->SetVariable(u"V", &vendor, 2, 4, &v), uefi::kInvalidParameter);
  uint64_t size = 2;
  // A two-byte buffer is too small for the four-byte value: the call fails and size is set to the
  // four bytes needed.
  EXPECT_EQ(rt->GetVariable(u"V", &vendor, nullptr, &size, &v), uefi::kBufferTooSmall);
  EXPECT_EQ(size, 4u);
  // A zero size with the same attributes deletes the variable.
  EXPECT_EQ(rt->SetVariable(u"V", &vendor, 3, 0, nullptr), uefi::kSuccess);  // deleted
  EXPECT_EQ(rt->GetVariable(u"V", &vendor, nullptr, &size, &v), uefi::kNotFound);
}

}  // namespace
