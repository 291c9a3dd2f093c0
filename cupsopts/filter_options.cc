// Reading the job options of a print-system job into the job option record.
#include "cupsopts/filter_options.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pipeline/jobdata/job_writer.h"

namespace qvr::filter {
namespace {

// Byte fields of the record take the low 8 bits of the number read, as the
// library's own submission writes them.
uint8_t lowByte(long long value) {
  // Casting to unsigned first keeps the result defined for negative input: -1 gives 255, and 300
  // gives 44 (300 & 0xFF).
  return static_cast<uint8_t>(static_cast<unsigned long long>(value) & 0xFFu);
}
// Keeps the low 32 bits in the same way: -1 gives 0xFFFFFFFF, which the balance fields turn back
// into -1 through their int32_t cast.
uint32_t lowWord(long long value) {
  return static_cast<uint32_t>(static_cast<unsigned long long>(value) & 0xFFFFFFFFu);
}

// Resolution choices: the "dpi" ones print the raster page, the "api" ones a
// spool image file of the library; both map to the same five resolutions.
const std::vector<const char*> kResolutions = {"0606dpi", "1212dpi", "1209dpi", "1206dpi", "12HQdpi",
                                               "0606api", "1212api", "1209api", "1206api", "12HQapi"};
// A position in kResolutions modulo this count gives the resolution, and a position below it marks
// a raster job. For example, "1209api" at position 7 gives resolution 2 in a spool job.
constexpr int kResolutionKinds = 5;
// Used when ZeResolution is absent or unmatched, so such a job is a raster job at resolution 1.
constexpr int kDefaultResolution = 1;  // 1212dpi

// Raster jobs of the print system: origin code 3, the filter's own version.
constexpr uint32_t kRasterReserved1 = 3;
// Raster jobs write this together with kRasterReserved1; spool jobs take both reserved fields from
// their options instead.
constexpr uint32_t kRasterReserved2 = 0xFFFFFFFFu;

// The byte limit the job name is cut to, equal to the size of the job-name field.
constexpr std::size_t kJobNameBytes = 128;

}  // namespace

// Deleter of PpdPtr, so the PPD is closed when its owning pointer is destroyed.
void PpdCloser::operator()(ppd_file_t* ppd) const {
  ppdClose(ppd);
}

PpdPtr openPpd(const char* path) {
  // A null or empty path never reaches ppdOpenFile; a file that cannot be opened also yields null,
  // because ppdOpenFile returns null.
  if (!path || !*path) return nullptr;
  return PpdPtr(ppdOpenFile(path));
}

OptionLookup::OptionLookup(const char* jobOptions, PpdPtr ppd) : ppd_(std::move(ppd)) {
  // Null text leaves count_ at 0 and options_ null, so every lookup falls through to the PPD
  // defaults.
  if (jobOptions) count_ = cupsParseOptions(jobOptions, 0, &options_);
}

OptionLookup::~OptionLookup() {
  // Frees the array parsed in the constructor; after this, texts returned by jobOption are gone,
  // and the PPD is closed by ppd_.
  cupsFreeOptions(count_, options_);
}

const char* OptionLookup::jobOption(const char* name) const {
  return cupsGetOption(name, count_, options_);
}

// The job option always wins over the PPD, and false comes only when neither supplies the keyword.
bool OptionLookup::get(const char* name, std::string* value) const {
  if (const char* text = jobOption(name)) {
    *value = text;
    return true;
  }
  if (!ppd_) return false;
  ppd_option_t* option = ppdFindOption(ppd_.get(), name);
  // A PPD option with no choices counts as absent.
  if (!option || option->num_choices < 1) return false;
  *value = std::strcmp(option->defchoice, "None") == 0 ? "" : option->defchoice;
  return true;
}

// Absent reads as false; any other text except OFF, NO or FALSE (case-insensitive) reads as true,
// such as "On" or "1".
bool OptionLookup::boolean(const char* name) const {
  std::string text;
  if (!get(name, &text)) return false;
  const char* t = text.c_str();
  return strcasecmp(t, "OFF") != 0 && strcasecmp(t, "NO") != 0 && strcasecmp(t, "FALSE") != 0;
}

// Absent gives 0; otherwise only the leading digits count, so "12abc" gives 12.
long long OptionLookup::integer(const char* name) const {
  std::string text;
  return get(name, &text) ? leadingInteger(text.c_str()) : 0;
}

double OptionLookup::floating(const char* name) const {
  std::string text;
  if (!get(name, &text)) return 0.0;
  // strtod reads texts such as "1.5"; infinities and NaN become 0.0 so the caller's arithmetic
  // stays finite.
  const double value = std::strtod(text.c_str(), nullptr);
  return std::isfinite(value) ? value : 0.0;
}

// Comparison is exact and case-sensitive; keeping -1 and -2 apart lets PageSize and ZeInk record
// absent as 255 and unmatched as 254.
int OptionLookup::match(const char* name, const std::vector<const char*>& choices) const {
  std::string text;
  if (!get(name, &text)) return -1;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (text == choices[i]) return static_cast<int>(i);
  }
  return -2;
}

// Both absent and unmatched collapse to fallback, so the result is always a position or fallback.
int OptionLookup::match(const char* name, const std::vector<const char*>& choices, int fallback) const {
  const int position = match(name, choices);
  return position < 0 ? fallback : position;
}

// strtoll skips leading white space and takes an optional sign, so "  -7x" gives -7.
long long leadingInteger(const char* text) {
  if (!text) return 0;
  errno = 0;
  const long long value = std::strtoll(text, nullptr, 10);
  // strtoll already saturates on overflow; 0 when there are no digits.
  return value;
}

void copyJobName(const char* title, char (&field)[128]) {
  // Zero-filling first NUL-pads a short name and leaves an empty field for a null title.
  std::memset(field, 0, sizeof field);
  if (!title) return;
  // Cut before the character that does not fit whole, as the job writer cuts
  // the name it sends.
  const std::size_t length = qvr::utf8CutLength(title, strnlen(title, kJobNameBytes + 1), kJobNameBytes);
  std::memcpy(field, title, length);
}

// For example, "5" gives 5, "-3" and "1500" give 999, and a null or non-numeric argument gives 0.
uint32_t copiesFromArgument(const char* text) {
  const long long value = leadingInteger(text);
  if (value < 0 || value > 999) return 999;
  return static_cast<uint32_t>(value);
}

bool fillOptionRecord(const OptionLookup& o, const char* title, const char* copies, _QVR7M_OPTION* r) {
  r->copies = copiesFromArgument(copies);
  copyJobName(title, r->jobName);
  // An absent or unknown print method becomes 0, the first choice.
  r->printMethod = lowByte(o.match("ZePrintMethod", {"DTG", "Roll", "CutSheet"}, 0));

  const int page = o.match("PageSize", {"16x21", "16x18", "14x16", "10x12", "7x8", "24x24", "18x22"});
  // For example, "10x12" gives 3, an absent key gives 255, and an unlisted size gives 254.
  r->pageSize = page == -1 ? 255 : page == -2 ? 254 : static_cast<uint8_t>(page);

  const int platen = o.match("ZePlatenHeight", {"A", "B", "C", "D", "E", "F", "G", "H"});
  // Needed because a given "A" and an absent or unknown height both store 0 in platenHeight.
  r->platenHeightGiven = platen >= 0;
  r->platenHeight = platen >= 0 ? static_cast<uint8_t>(platen) : 0;

  const int ink = o.match("ZeInk", {"ColorOnly", "WhiteOnly", "WhiteColor", "BlackOnly"});
  r->inkMode = ink == -1 ? 255 : ink == -2 ? 254 : static_cast<uint8_t>(ink);

  r->finishing = lowByte(o.integer("ZeFinishing"));
  const int resolution = o.match("ZeResolution", kResolutions, kDefaultResolution);
  // For example, "12HQapi" at position 9 gives resolution 4, and the job is a spool job.
  r->resolution = static_cast<uint8_t>(resolution % kResolutionKinds);
  const bool rasterMode = resolution < kResolutionKinds;

  r->ecoMode = o.boolean("ZeEcoMode");
  r->inkVolume = lowByte(o.integer("ZeVolumeInk"));
  r->doublePrint = lowByte(o.integer("ZeDoublePrint"));
  r->highlight = lowByte(o.integer("ZeHighlight"));
  r->mask = lowByte(o.integer("ZeMask"));
  // Half steps: "1.5" is 3. Values beyond an int are no white enhance at all
  // rather than an undefined conversion.
  const double enhance = o.floating("ZeWEnhance") * 2.0;
  // A negative value such as -0.5 becomes -1 and is stored as 255 by lowByte.
  r->whiteEnhance = (enhance > INT_MIN && enhance < INT_MAX) ? lowByte(static_cast<int>(enhance)) : 0;
  r->antiBlur = lowByte(o.integer("ZeAntiblur"));
  r->divide = o.boolean("ZeDivide");
  r->divideSpan = lowByte(o.integer("ZeDivideSpan"));
  r->pause = o.boolean("ZePause");
  r->pauseSpan = lowByte(o.integer("ZePauseSpan"));
  r->materialBlack = o.boolean("ZeMaterialBlack");
  r->multiplePass = o.boolean("ZeMultiplePass");
  // The same keyword is read twice: "False" gives off with colour 0, and a number such as
  // "16777215" gives on with colour 0xFFFFFF.
  r->transparentOn = o.boolean("ZeTransparent");
  r->transparentColor = lowWord(o.integer("ZeTransparent"));
  r->tolerance = lowByte(o.integer("ZeTolerance"));
  r->minWhite = lowByte(o.integer("ZeMinWhite"));
  r->choke = lowByte(o.integer("ZeChoke"));
  r->saturation = lowByte(o.integer("ZeSaturation"));
  r->brightness = lowByte(o.integer("ZeBrightness"));
  r->contrast = lowByte(o.integer("ZeContrast"));
  // The int32_t cast after lowWord keeps negatives: -5 becomes 0xFFFFFFFB, which reads back as -5.
  r->cyanBalance = static_cast<int32_t>(lowWord(o.integer("ZeCyanBalance")));
  r->magentaBalance = static_cast<int32_t>(lowWord(o.integer("ZeMagentaBalance")));
  r->yellowBalance = static_cast<int32_t>(lowWord(o.integer("ZeYellowBalance")));
  r->blackBalance = static_cast<int32_t>(lowWord(o.integer("ZeBlackBalance")));
  r->uniDirection = o.boolean("ZeUniDirection");
  // Raster jobs always get the fixed pair; spool jobs carry ZeReserved1 and ZeReserved2 from the
  // options, 0 when these are absent.
  if (rasterMode) {
    r->reserved1 = kRasterReserved1;
    r->reserved2 = kRasterReserved2;
  } else {
    r->reserved1 = lowWord(o.integer("ZeReserved1"));
    r->reserved2 = lowWord(o.integer("ZeReserved2"));
  }
  return rasterMode;
}

}  // namespace qvr::filter
