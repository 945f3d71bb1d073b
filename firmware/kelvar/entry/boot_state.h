// State of the boot-time flow: one static record, zero at entry, owned by
// BootMain and read by the duties and screens it calls.
#pragma once

#include <stdint.h>

#include "kelvar/entry/frame.h"

namespace kelvar {

constexpr uint32_t kBootMessageSize = 200;

struct BootFlowState {
  ParameterFrame frame;  // copy made at entry; every later step reads it
  uint32_t frameAddress;
  KtrData ktr;           // copy of the KTR data block
  SyncData sync;         // the flow's copy of the sync data
  uint16_t continueState;
  uint16_t errorState;
  bool quiet;            // informative lines are not printed
  bool bannerShown;      // the console was opened with the banner
  uint32_t firmwareStatus;
  // Requests.
  bool setupRequested;
  bool choiceRequested;
  bool remoteRequested;
  bool provisioningPending;
  // Availability.
  bool remoteConnectionAvailable;
  bool remoteAssistanceAvailable;
  bool manageabilityEnabled;
  bool lumora;
  bool dravik;
  bool sorvani;
  uint32_t featureRuleWord;  // firmware rule 0x1D
  uint16_t firmwareVersion[4];  // major, minor, hotfix, build
  bool xcResetRequested;        // the XC reset flag
  bool skipPostStage;
  char message[kBootMessageSize];  // at most one pending error message
  bool showMessage;
};

extern BootFlowState gBoot;

// Open the console and print the banner with its legal notice; clears quiet.
void OpenWithBanner();
// If quiet, or if the console has not been opened yet: open with banner.
void MakeConsoleVisible();

}  // namespace kelvar

// The boot-time flow, called by FarEntry with the frame's flat address; returns
// (error state << 16) | continue state. C linkage: FarEntry is assembly.
extern "C" uint32_t BootMain(uint32_t frameAddress);
