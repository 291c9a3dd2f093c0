// The log page's file: its name from the printer's serial number and the
// download time, and the check that the file can be written.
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

// Creates or truncates `path` for binary writing and closes it at once;
// returns whether that worked. The empty file stays.
bool isCreateFile(const std::string& path);

}  // namespace qvr::mainte
