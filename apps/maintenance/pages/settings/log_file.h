// The log page's file: its name from the printer's serial number and the
// download time, the check that the file can be written, and the folder
// offered first.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace qvr::mainte {

// Returns the serial part of the name: the first 8 characters, of those the
// last 4 when more than 4 remain, then every character outside A-Z, a-z,
// 0-9 and "-" replaced by "_" (the text comes from the printer and must not
// steer the path).
std::string logSerialPart(std::string_view serial);

// Returns "QVR-7m_xxxx<serial part>_<yyMMdd_HHmm>.log" with `now` in UTC.
std::string logFileName(std::string_view serial, std::time_t now);

// Returns whether the log file `path` can be written: a new file can be
// created in its folder. `path` itself is not touched (an earlier log there
// stays as it is) and no file is left behind.
bool isCreateFile(const std::string& path);

// Returns the folder the log download offers first: the user's desktop
// folder when it exists, else the home folder.
std::string defaultLogFolder(const std::string& desktop, const std::string& home);

}  // namespace qvr::mainte
