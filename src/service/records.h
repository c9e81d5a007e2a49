#pragma once
// Every JSON record of the protocol, with the strict reading and writing helpers.

#include "service/account_records.h"
#include "service/json_record.h"
#include "service/transfer_records.h"
