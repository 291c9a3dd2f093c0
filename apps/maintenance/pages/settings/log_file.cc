/*
 * Builds the log file name from a serial number and a time, checks that a file can be created
 * beside a path, and picks the folder offered first.
 */
#include "apps/maintenance/pages/settings/log_file.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/replacement_file.h"

namespace qvr::mainte {
namespace {

// Splits UTF-8 text into characters (a stray continuation byte is one).
std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  size_t begin = 0;
  for (size_t i = 1; i <= text.size(); ++i) {
    // A new character starts at every byte not of the form 10xxxxxx, and the last one ends at the
    // text's end; empty text gives no characters.
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      out.push_back(text.substr(begin, i - begin));
      begin = i;
    }
  }
  return out;
}

bool isNameCharacter(std::string_view c) {
  if (c.size() != 1) return false;
  const char b = c[0];
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-';
}

}  // namespace

std::string logSerialPart(std::string_view serial) {
  std::vector<std::string_view> part = characters(serial);
  if (part.size() > 8) part.resize(8);
  // For "AB12CD34EF" the first eight characters are "AB12CD34" and the last four of those are
  // "CD34"; "XY1" stays whole.
  if (part.size() > 4) part.erase(part.begin(), part.end() - 4);
  std::string out;
  // A multi-byte character fails the one-byte test and becomes a single "_".
  for (std::string_view c : part) out += isNameCharacter(c) ? std::string(c) : std::string("_");
  return out;
}

std::string logFileName(std::string_view serial, std::time_t now) {
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%y%m%d_%H%M", &utc);
  return "QVR-7m_xxxx" + logSerialPart(serial) + "_" + stamp + ".log";
}

bool isCreateFile(const std::string& path) {
  return platform::canCreateFileBeside(path);
}

std::string defaultLogFolder(const std::string& desktop, const std::string& home) {
  std::error_code error;
  // The error_code overload keeps a failing check from throwing: any error counts as no desktop.
  return !desktop.empty() && std::filesystem::is_directory(desktop, error) ? desktop : home;
}

}  // namespace qvr::mainte
