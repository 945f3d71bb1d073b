// Pieces of the boot flow that live beside BootMain: the hot-key prompt and
// the selection (hot_key_prompt.cpp), the setup with its boot-prompt
// notification (setup_entry.cpp), the post stage with the inventory update
// (post_stage.cpp) and the sync data sync (sync_data.cpp).
#pragma once

#include <stdint.h>

namespace kelvar {

// The hot-key window (or, as the options ask, the setup straight away).
void HotKeyPrompt();
// The choice between the setup and a remote connection, offered when it was
// requested; false when the user pressed Esc.
bool Selection();

// The setup, with the boot-prompt notification before (phase 0, which may
// cancel it) and after (phase 1).
void EnterSetup();

// What the post stage leads to.
enum class PostStageEnd {
  kClose,  // close the link (and report), then the sync
  kSync,   // straight to the sync
};
PostStageEnd PostStage();
// Closes the link and formats the summary or transport-failure message.
void CloseStep();

// The firmware's sync data brought in line with the coprocessor's rules;
// false when the block is not there or a rule read failed.
bool SyncStep();

}  // namespace kelvar
