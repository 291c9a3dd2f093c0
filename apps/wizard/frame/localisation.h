// The small text helpers every page set uses: texts of IDS_ keys from the
// application's compiled-in table, pictures, clock texts and character
// checks.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "apps/wizard/frame/controls.h"
#include "platform/string_table.h"

namespace qvr::wizard {

// Makes `table` the application's strings table (set once at start; the
// table outlives every lookup). Without a table every key shows itself.
void useStringTable(const platform::StringTable* table);
// Returns the text of `key`; a missing key gives the key itself.
std::string localizedString(std::string_view key);

// Sets the control's text (text field) or title (button, radio, check box)
// to the text of `key`.
void setLocalizedText(Control& control, std::string_view key);
// Sets the texts of both keys joined by a blank line.
void setLocalizedText2(Control& control, std::string_view key1, std::string_view key2);
// Sets the control's picture to the compiled-in picture `name` (such as
// "FireC1.png"); a missing picture leaves the control empty.
void setBundleImage(Control& control, const std::string& name);

// Returns `time` in the computer's time zone as text in `format`, a date
// pattern of the POSIX locale: yyyy, yy, MM, M, dd, d, HH, H, mm, m, ss, s;
// text in single quotes and any other character stand as they are.
std::string dateText(std::time_t time, std::string_view format);

// Returns true when every character of `text` is one of `allowed` (both
// UTF-8); the empty text answers true, text that is not UTF-8 false.
bool scanCharSet(std::string_view text, std::string_view allowed);

}  // namespace qvr::wizard
