#include "drivers/os_chooser/chooser.h"

#include "drivers/common/cpu.h"
#include "drivers/common/memory.h"
#include "drivers/os_chooser/chooser_guids.h"
#include "drivers/os_chooser/os_chooser.h"

namespace os_chooser {

namespace {

constexpr uefi::Char16 kCountdownLabel[] = u"Enter Operating System in: ";
constexpr uint64_t kTextAttribute = 0x0F;  // white on black

void DrawScreen(Chooser* c) {
  Surface* s = &c->screen;
  s->ops->Fill(s, 0, 0, s->width, s->height, kBlack);
  uint64_t x = (c->screenWidth - c->background.width) / 2;
  uint64_t y = (c->screenHeight - c->background.height) / 2;
  s->ops->CopyFrom(s, &c->background, 0, 0, x, y, c->background.width, c->background.height, 0);
  const Surface* marked = &c->option[c->selection];
  s->ops->CopyFrom(s, marked, 0, 0, x, y + kOptionPictureOffsetY, marked->width, marked->height, 0);
  s->ops->Show(s, uefi::kBltBufferToVideo, 0, 0, 0, 0, s->width, s->height, s->width * 4);
}

uefi::Status Tick(Chooser* c) {
  uefi::Char16 number[24];
  drivers::NumberToWideText(c->countdown, 10, number);
  uint64_t row = c->textRows - 2;
  c->screen.ops->Text(&c->screen, kCountdownLabel, kTextAttribute, c->textColumns - 30, row);
  c->screen.ops->Text(&c->screen, number, kTextAttribute, c->textColumns - 3, row);
  if (c->countdown == 0) return uefi::kSuccess;
  --c->countdown;
  return uefi::kNotReady;
}

// EFI_SUCCESS: end with the selection; EFI_ABORTED: end with 0; EFI_NOT_READY:
// go on. *stopCountdown is set by the keys that move the selection.
uefi::Status HandleKey(Chooser* c, const uefi::InputKey& key, bool* stopCountdown) {
  switch (key.scanCode) {
    case uefi::kScanUp:
      if (c->selection > 0) --c->selection;
      DrawScreen(c);
      *stopCountdown = true;
      return uefi::kNotReady;
    case uefi::kScanDown:
      if (c->selection < 2) ++c->selection;
      DrawScreen(c);
      *stopCountdown = true;
      return uefi::kNotReady;
    case uefi::kScanDelete:
      c->selection = 2;
      return uefi::kSuccess;
    case uefi::kScanF11:
    case uefi::kScanEscape:
      return uefi::kAborted;
    default:
      break;
  }
  switch (key.unicodeChar) {
    case u'.':
      c->selection = 2;
      return uefi::kSuccess;
    case 0x0D:
      return uefi::kSuccess;
    case 0x09:
      return uefi::kAborted;
    default:
      return uefi::kNotReady;
  }
}

// The level the caller runs at: the boot services have no query, so raise
// to the top and put it straight back.
uefi::Tpl CurrentTpl(uefi::BootServices* bs) {
  uefi::Tpl tpl = bs->RaiseTpl(uefi::kTplHighLevel);
  bs->RestoreTpl(tpl);
  return tpl;
}

void FreeSurfaces(Chooser* c) {
  c->screen.ops->Free(&c->screen);
  c->background.ops->Free(&c->background);
  for (Surface& s : c->option)
    s.ops->Free(&s);
  for (Surface& s : c->spare)
    s.ops->Free(&s);
}

}  // namespace

bool BuildChooser(Chooser* c) {
  drivers::FillMem(c, 0, sizeof(*c));
  uefi::BootServices* bs = gGlobals.bootServices;
  PrepareSurface(&c->screen, bs);
  PrepareSurface(&c->background, bs);
  for (Surface& s : c->option)
    PrepareSurface(&s, bs);
  for (Surface& s : c->spare)
    PrepareSurface(&s, bs);
  c->selection = 0;
  c->countdown = kCountdownStart;
  if (uefi::IsError(c->screen.ops->ScreenInfo(&c->screen, &c->screenWidth, &c->screenHeight,
                                              &c->textColumns, &c->textRows)))
    return false;
  return true;
}

uefi::Status LoadPictures(Chooser* c) {
  uefi::Status s;
  for (Surface& spare : c->spare) {
    s = spare.ops->Create(&spare, 16, 16);
    if (uefi::IsError(s)) return s;
  }
  s = c->screen.ops->Create(&c->screen, c->screenWidth, c->screenHeight);
  if (uefi::IsError(s)) return s;
  const uefi::Guid* files[4] = {&kPictureBackground, &kPictureOption0, &kPictureOption2,
                                &kPictureOption1};
  Surface* targets[4] = {&c->background, &c->option[0], &c->option[2], &c->option[1]};
  for (int i = 0; i < 4; ++i) {
    s = targets[i]->ops->LoadPicture(targets[i], files[i]);
    if (uefi::IsError(s)) return s;
  }
  return uefi::kSuccess;
}

// The notification runs at TPL_CALLBACK, but WaitForEvent accepts only
// TPL_APPLICATION. The level is lowered with RestoreTPL(TPL_APPLICATION) for
// the choice and raised back with RaiseTPL to the level the notification was
// entered at before returning, so the event dispatcher finds the level it
// set. Lowering inside a notification is accepted by the boot services (the
// level only has to come back before the dispatcher resumes); other
// notifications that fall due meanwhile run at their own levels.
uint32_t RunChoice(Chooser* c) {
  uefi::BootServices* bs = gGlobals.bootServices;
  uefi::SimpleTextInputProtocol* in = gGlobals.systemTable->conIn;
  c->selection = 0;
  uefi::Tpl entered = CurrentTpl(bs);
  if (entered > uefi::kTplApplication) bs->RestoreTpl(uefi::kTplApplication);

  bool ticking = !uefi::IsError(
      bs->CreateEvent(uefi::kEvtTimer, uefi::kTplNotify, nullptr, nullptr, &c->timer));
  if (ticking) bs->SetTimer(c->timer, uefi::kTimerPeriodic, kTickPeriod100ns);
  DrawScreen(c);

  uint32_t loop = 0;
  for (;;) {
    uefi::Event events[2] = {in->waitForKey, c->timer};
    uint64_t index = 0;
    uefi::Status waited = bs->WaitForEvent(ticking ? 2 : 1, events, &index);
    drivers::CheckpointOut(static_cast<uint8_t>(loop));
    // A wait the firmware refuses would otherwise spin here for ever: the
    // choice ends as if cancelled.
    uefi::Status result = uefi::kAborted;
    if (!uefi::IsError(waited)) {
      if (index == 0) {
        uefi::InputKey key = {0, 0};
        result = uefi::kNotReady;
        if (!uefi::IsError(in->ReadKeyStroke(in, &key))) {
          bool stopCountdown = false;
          result = HandleKey(c, key, &stopCountdown);
          if (stopCountdown && ticking) {
            bs->CloseEvent(c->timer);
            ticking = false;
          }
        }
      } else {
        result = Tick(c);
      }
    }
    if (result == uefi::kSuccess) break;
    if (result == uefi::kAborted) {
      c->selection = 0;
      break;
    }
    ++loop;
  }

  if (ticking) bs->CloseEvent(c->timer);
  c->timer = nullptr;
  c->screen.ops->Fill(&c->screen, 0, 0, c->screen.width, c->screen.height, kBlack);
  c->screen.ops->Show(&c->screen, uefi::kBltBufferToVideo, 0, 0, 0, 0, c->screen.width,
                      c->screen.height, c->screen.width * 4);
  FreeSurfaces(c);
  drivers::CheckpointOut(kCheckpointChooser);
  if (entered > uefi::kTplApplication) bs->RaiseTpl(entered);
  return c->selection;
}

uefi::Status SetBootFlow() {
  uefi::RuntimeServices* rt = gGlobals.runtimeServices;
  uint32_t value = 0;
  uint64_t size = sizeof(value);
  uefi::Status s =
      rt->GetVariable(kBootFlowVariableName, &kBootFlowVariableGuid, nullptr, &size, &value);
  uint8_t haltCode;
  if (s == uefi::kSuccess) {
    haltCode = kCheckpointBootFlowRewriteFailed;
  } else if (s == uefi::kNotFound) {
    haltCode = kCheckpointBootFlowCreateFailed;
  } else {
    return uefi::kUnsupported;
  }
  value = kBootFlowValue;
  if (uefi::IsError(rt->SetVariable(kBootFlowVariableName, &kBootFlowVariableGuid,
                                    uefi::kVariableBootServiceAccess, sizeof(value), &value))) {
    for (;;)
      drivers::CheckpointOut(haltCode);
  }
  return uefi::kSuccess;
}

void EFIAPI ChooserStep(uefi::Event event, void*) {
  drivers::CheckpointOut(kCheckpointChooser);
  Chooser c;
  if (!BuildChooser(&c)) return;
  LoadPictures(&c);  // the choice runs even with pictures missing
  uint32_t selection = RunChoice(&c);
  if (selection == 1) gGlobals.romAllowed = 1;
  if (selection == 2) SetBootFlow();
  gGlobals.bootServices->CloseEvent(event);
}

}  // namespace os_chooser
