// Job options of a print-system job: the options of argv[5] with the queue's
// PPD defaults behind them, and the job option record built from them.
#pragma once

#include <cups/cups.h>
#include <cups/ppd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qvr7m_option.h"

namespace qvr::filter {

// The print setting that every job to the queue carries (a queue default on
// Linux); a job without it is finished without output.
inline constexpr const char* kSidesImagedKey = "com.apple.print.PrintSettings.PMTotalSidesImaged..n.";

struct PpdCloser {
  void operator()(ppd_file_t* ppd) const;
};
using PpdPtr = std::unique_ptr<ppd_file_t, PpdCloser>;

// The parsed job options and the queue's PPD, set once and released with
// the object.
class OptionLookup {
 public:
  // Parses the job option text (may be null) and takes the PPD (may be null).
  OptionLookup(const char* jobOptions, PpdPtr ppd);
  ~OptionLookup();
  OptionLookup(const OptionLookup&) = delete;
  OptionLookup& operator=(const OptionLookup&) = delete;

  // Returns the job option's text only (no PPD default), or null; the text
  // stays owned by this object.
  const char* jobOption(const char* name) const;
  // Returns the keyword's text: the job option, else the PPD's default choice
  // ("None" read as ""), else absent (false). The text is a copy.
  bool get(const char* name, std::string* value) const;

  // Readings of a keyword, as the option record takes them.
  bool boolean(const char* name) const;
  long long integer(const char* name) const;
  double floating(const char* name) const;
  // Returns the position of the first choice equal to the text, -1 when
  // absent, -2 when nothing matches.
  int match(const char* name, const std::vector<const char*>& choices) const;
  // As match, with the default for absent and unmatched texts.
  int match(const char* name, const std::vector<const char*>& choices, int fallback) const;

 private:
  int count_ = 0;
  cups_option_t* options_ = nullptr;
  PpdPtr ppd_;
};

// Returns the PPD at path, or null when it cannot be opened; the caller owns it.
PpdPtr openPpd(const char* path);

// Returns the leading decimal number of text (0 when there is none), clamped
// to the range of a long long.
long long leadingInteger(const char* text);

// Copies title into the 128-byte job-name field: as many whole UTF-8
// characters as fit, NUL-padded; a title of 128 bytes or more fills the field
// without a terminator and never ends in half a character.
void copyJobName(const char* title, char (&field)[128]);

// Returns the copies of argument 4: its integer value taken as unsigned and
// capped at 999 (a negative number gives 999).
uint32_t copiesFromArgument(const char* text);

// Fills record from the job arguments and options (fields not read stay as
// they are; callers zero-fill first). Returns true for a raster job, false
// for a spool job of the library (resolution choice ending in "api").
bool fillOptionRecord(const OptionLookup& options, const char* title, const char* copies, _QVR7M_OPTION* record);

}  // namespace qvr::filter
