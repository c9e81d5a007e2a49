// The records live in transfer_records.cpp and account_records.cpp; this unit only checks
// that the umbrella header stands on its own.
#include "service/records.h"
