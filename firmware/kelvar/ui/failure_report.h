// The standard error messages for the failure codes of the configuration services.
#pragma once

#include <stdint.h>

#include "kelvar/ui/failure_code.h"

namespace kelvar {

// Name of the failed setting: the item text of the code's class and index;
// empty for index 0, an index beyond its class's table, or a class above 3.
// Class 3 always reads "Tarel(R) XCI failure".
const char* FailureItemText(FailureCode code);

// Reports a failed update. Classes 1 and 2 ask "Do you want to change this
// setting? (Y/N)" in an error question and return 1 for Y; other classes
// show the item text as an error notice and return 0.
uint32_t ReportUpdateFailure(FailureCode code);
// Reports a failed message to the coprocessor as an error notice; returns 0.
uint32_t ReportMessageFailure(FailureCode code);

}  // namespace kelvar
