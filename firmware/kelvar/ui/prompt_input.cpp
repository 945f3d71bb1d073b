/*
 * Runs a one-line input dialog on the drawing page. The input-key line goes into the status bar,
 * and the shared edit control gets the prompt and a field whose width, column and buffer come from
 * kLayouts. Editing repeats until Esc is pressed or the trimmed text is not empty.
 */
#include "kelvar/ui/prompt_input.h"

#include "kelvar/platform/console.h"
#include "kelvar/platform/keys.h"
#include "kelvar/platform/text.h"
#include "kelvar/ui/edit_field.h"
#include "kelvar/ui/input_buffers.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/screen_panels.h"

namespace kelvar {

namespace {

struct InputLayout {
  uint32_t type;
  int32_t width;
  int32_t column;
  char* buffer;
};

// Searched in order by PromptInput. Several types share gSharedText or gNumberBuffer, so a prompt
// of one type overwrites the value left by another type that uses the same buffer.
const InputLayout kLayouts[] = {
    {INPUT_HOST_NAME, 64, 8, gHostNameBuffer},
    {INPUT_DOMAIN_NAME, 70, 5, gDomainNameBuffer},
    {INPUT_PASSWORD, 32, 24, gSharedText.text},
    {INPUT_IPV4_ADDRESS, 15, 33, gNumberBuffer},
    {INPUT_NUMBER, 6, 37, gNumberBuffer},
    {INPUT_PID, 9, 36, gSharedText.text},
    {INPUT_PPS, 39, 21, gSharedText.text},
    {INPUT_PRTC, 19, 31, gSharedText.text},
    {INPUT_FQDN, 70, 5, gSharedText.text},
    {INPUT_PKI_DNS_SUFFIX, 70, 5, gSharedText.text},
    {INPUT_CERTIFICATE_HASH, 49, 16, gHashViewBuffer},
    {INPUT_IDLE_TIMEOUT, 5, 37, gNumberBuffer},
    {INPUT_IPV6_ADDRESS, 39, 21, gIpv6AddressBuffer},
    {INPUT_IPV6_INTERFACE_ID, 17, 32, gSharedText.text},
    {INPUT_HASH_NAME, 32, 24, gSharedText.text},
};

}  // namespace

uint32_t PromptInput(uint32_t type, const char* prompt, uint8_t initialCursor) {
  const uint8_t page = static_cast<uint8_t>(gConsole.drawingPage);
  // The key-help bar is emptied. Present followed by CopyBack makes these bars part of the screen
  // the field is drawn over.
  gKeyHelpBar.text = nullptr;
  gStatusBar.text = kInputKeyHelp;
  DrawPanel(gKeyHelpBar, page);
  DrawPanel(gStatusBar, page);
  Present();
  CopyBack();

  EditControl* control = &gEditControl;
  Panel* field = control->field;
  control->promptPanel = &gPromptBox;
  control->promptText = prompt;
  field->width = 32;
  field->column = 24;
  // The loop has no break, so every entry is checked. The fields keep the defaults above when no
  // entry matches.
  for (const InputLayout& layout : kLayouts) {
    if (layout.type != type) continue;
    field->width = layout.width;
    field->column = layout.column;
    field->text = layout.buffer;
  }
  if (type == INPUT_PASSWORD) {
    field->flags |= PF_MASKED;
    field->shadowText = gPasswordText.text;
  }
  // The field keeps its text pointer between calls, so this applies only while no call has set
  // one.
  if (field->text == nullptr) field->text = gSharedText.text;  // before any typed call

  char* text = EditBuffer(control);
  uint32_t key;
  for (;;) {
    control->highlightStart = 0;
    // The value is typed text, every character a column (no colour codes).
    control->highlightLength = static_cast<int32_t>(TextLength(text));
    // The cursor never passes the field's last column.
    control->cursor = initialCursor < field->width ? initialCursor : field->width - 1;
    key = type == INPUT_CERTIFICATE_HASH ? EditLongText(control) : EditText(control);
    TrimSpaces(text);
    // A draw-only pass shows the trimmed text in the field without editing.
    field->flags |= PF_DRAW_ONLY;
    EditText(control);
    field->flags &= ~static_cast<uint32_t>(PF_DRAW_ONLY);
    Present();
    // Any key other than Esc that leaves the text empty, Enter included, brings the notice and
    // another editing pass.
    if (key == KEY_ESC || text[0] != '\0') break;
    MessageBox("Input Required", kErrorNoticeStyle);
  }
  if (type == INPUT_PASSWORD) field->flags &= ~static_cast<uint32_t>(PF_MASKED);
  return key;
}

}  // namespace kelvar
