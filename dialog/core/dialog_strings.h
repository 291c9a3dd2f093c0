// The print dialog's texts, compiled in from resources/dialog_strings.txt.
#pragma once

#include "platform/string_table.h"

extern const qvr::platform::StringTable qvrDialogStrings;
