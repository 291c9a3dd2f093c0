// The maintenance utility's texts: every user-visible text comes from the
// compiled-in table resources/mainte_strings.txt, one IDS_ key per line.
// Page-set folders add their keys to that file.
#pragma once

#include "platform/string_table.h"

extern const qvr::platform::StringTable qvrMainteStrings;
