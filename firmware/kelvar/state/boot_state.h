// State of the boot-time flow: one static record, zero at entry, filled by
// BootMain and read by the duties, the services, the setup and the wizard. It
// lives below all of them so that none has to reach up into the boot flow.
#pragma once

#include <stdint.h>

#include "kelvar/state/frame.h"

namespace kelvar {

constexpr uint32_t kBootMessageSize = 200;

struct BootFlowState {
  ParameterFrame frame;  // copy made at entry; every later step reads it
  uint32_t frameAddress;
  KtrData ktr;    // copy of the KTR data block
  SyncData sync;  // the flow's copy of the sync data
  uint16_t continueState;
  uint16_t errorState;
  bool quiet;        // informative lines are not printed
  bool bannerShown;  // the console was opened with the banner
  uint32_t firmwareStatus;
  uint8_t brandCode;  // the processor brand told to the kernel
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
  uint32_t featureRuleWord;     // firmware rule 0x1D
  uint16_t firmwareVersion[4];  // major, minor, hotfix, build
  bool xcResetRequested;        // the XC reset flag
  bool skipPostStage;
  char message[kBootMessageSize];  // at most one pending error message
  bool showMessage;
  bool keepMessage;  // the pending message stands in for the error summary
};

extern BootFlowState gBoot;

// Open the console and print the banner with its legal notice; clears quiet.
void OpenWithBanner();
// If quiet, or if the console has not been opened yet: open with banner.
void MakeConsoleVisible();
// Formats the pending message (at most 200 characters) and sets show message.
void PendMessage(const char* format, ...);
// Opens the console (without banner) unless it is open already.
void EnsureConsoleOpen();
// An informative line: printed unless the boot is quiet (and only on an open
// console).
void Inform(const char* format, ...);

// The feature set's name in the boot texts, chosen in the order Lumora,
// Dravik, Sorvani, KTR (the first flag that is set wins).
const char* BootFeatureSetName();

}  // namespace kelvar

// The boot-time flow, called by FarEntry with the frame's flat address; returns
// (error state << 16) | continue state. C linkage: FarEntry is assembly.
extern "C" uint32_t BootMain(uint32_t frameAddress);
