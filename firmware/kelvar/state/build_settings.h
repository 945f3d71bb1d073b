// Build settings of kelvar_main. Each can be overridden on the compiler's
// command line (-DKELVAR_VERSION_TEXT=\"...\") for a product build.
#pragma once

// Version text of the power-on banner and of the setup's summary.
#ifndef KELVAR_VERSION_TEXT
#define KELVAR_VERSION_TEXT "v7.0.0.0033"
#endif

// The maker's one-line legal notice under the banner.
#ifndef KELVAR_LEGAL_NOTICE
#define KELVAR_LEGAL_NOTICE "Copyright (C) Tarel Corporation. All rights reserved.\n"
#endif

// The coprocessor's factory-default password. A login with it makes the user
// choose a new one at once; with the setup's password prompt switched off by
// the coprocessor (feature rule word bit 5) it is what the setup presents.
#ifndef KELVAR_DEFAULT_PASSWORD
#define KELVAR_DEFAULT_PASSWORD "velmo"
#endif
