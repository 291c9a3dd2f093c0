// Job settings as texts. Numbers are formatted without the C library's
// locale: a Qt process runs in the user's locale, where "%.1f" could give
// "1,5".
#include "viewer/zep_string.h"

#include <charconv>
#include <cstdio>

#include "platform/string_table.h"
#include "viewer/viewer_strings.h"

namespace qvr::viewer {
namespace {

// Returned by validString and by Date, PlatenHeight and Resolution when a setting does not apply
// or an index has no text.
constexpr const char* kNotApplicable = "-";

// Returns v with `precision` decimals, right-aligned in at least `width`
// characters (printf's "%width.precisionf").
std::string fixedPoint(double v, int precision, std::size_t width = 0) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
  // to_chars ignores the locale, so the point is always '.'. A value needing more than 64
  // characters fails, and the result is then empty. Example: fixedPoint(1.5, 2, 6) gives "1.50",
  // padded to "  1.50".
  std::string s(buf, r.ec == std::errc() ? r.ptr : buf);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

// Returns the length of the valid UTF-8 sequence at text[i], or 0.
std::size_t sequenceAt(std::string_view text, std::size_t i) {
  // Reads bytes as unsigned so the range tests below work whatever the signedness of char.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  uint32_t cp = 0;
  // The lead byte fixes the length. 0xC0 and 0xC1 are left out because they only start overlong
  // two-byte forms. Continuation bytes 0x80 to 0xBF and the bytes 0xF5 to 0xFF reach the else and
  // give 0.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid.
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    // Each following byte must match 10xxxxxx and adds its low six bits. Example: E2 82 AC gives
    // 0x2, then 0x82, then 0x20AC.
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are invalid.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return n;
}

// Splits a UTF-8 text into its characters.
std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    // An invalid byte becomes a one-byte piece, so the loop always advances and every byte lands
    // in exactly one piece.
    const std::size_t n = std::max<std::size_t>(sequenceAt(text, i), 1);
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

// Steps one byte past each invalid position, so each bad byte gets its own U+FFFD. A trailing E2
// 82 gives two replacements: the E2 is cut off, and the 82 is a lone continuation byte.
std::string validUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sequenceAt(text, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

uint32_t underColourOf(const RgbColour& colour) {
  // Scales to 0 to 255, truncates toward zero, then keeps the low 8 bits. So 1.0 gives 255 and 0.5
  // gives 127, while 1.1 gives 280 and wraps to 24. Red lands in the low byte.
  auto component = [](double v) { return static_cast<uint32_t>(static_cast<long long>(v * 255) & 255); };
  return component(colour.blue) << 16 | component(colour.green) << 8 | component(colour.red);
}

ZepString::ZepString(const std::string& path) : mZepFile(std::make_unique<CZepFile>(path.c_str())) {}

int ZepString::loadData() {
  char message[256] = {};
  // mColorUnder is passed by address for the reader to fill; getColorUnder decodes it. The message
  // buffer stays local and is dropped.
  return mZepFile->LoadData(message, 0, &mColorUnder, 0, 0, 0, 1);
}

std::vector<int> ZepString::getLayer() const {
  std::vector<int> layers;
  // The <= reads one entry past GetLayerCount, so n layers give n + 1 words.
  for (int i = 0; i <= zep().GetLayerCount(); ++i) layers.push_back(zep().GetLayerInfo(i));
  return layers;
}

RgbColour ZepString::getColorUnder() const {
  // Inverts underColourOf's layout: byte 0 is red, byte 1 green, byte 2 blue. Example: 0x0000FF80
  // gives red 128/255, green 1.0 and blue 0.
  return {(mColorUnder & 0xFF) / 255.0, ((mColorUnder >> 8) & 0xFF) / 255.0, ((mColorUnder >> 16) & 0xFF) / 255.0};
}

uint64_t ZepString::inkCount() const {
  // The uint64_t first operand makes the additions run in 64 bits.
  return uint64_t{zep().mColourInk} + zep().mSpecialInk + zep().mWhiteInk + zep().mFinishingInk;
}

std::string ZepString::booleanString(bool on) {
  return text(on ? "IDS_EDIT_ON" : "IDS_EDIT_OFF");
}

std::string ZepString::numberString(long long value) {
  return std::to_string(value);
}

std::string ZepString::volumeString(uint64_t hundredths) {
  // Converts hundredths to units with two decimals and a width of four: 5 gives "0.05 cc" and
  // 12345 gives "123.45 cc".
  return fixedPoint(static_cast<double>(hundredths) / 100.0, 2, 4) + " cc";
}

std::string ZepString::colorString(uint32_t bgr) {
  // Red is the low byte, the same layout underColourOf produces.
  return "R=" + std::to_string(bgr & 0xFF) + ", G=" + std::to_string((bgr >> 8) & 0xFF) +
         ", B=" + std::to_string((bgr >> 16) & 0xFF);
}

std::string ZepString::validString(bool valid, std::string text) {
  return valid ? std::move(text) : std::string(kNotApplicable);
}

std::string ZepString::JobName() const {
  return validUtf8(zep().jobName());
}

std::string ZepString::Date() const {
  // A job without driver settings carries no date.
  const std::tm* t = zep().jobDate();
  if (t == nullptr) return kNotApplicable;
  char buf[64];
  // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d", t->tm_mday, t->tm_mon + 1, t->tm_year + 1900, t->tm_hour,
                t->tm_min);
  return buf;
}

std::string ZepString::PlatenSize() const {
  return validUtf8(zep().platenName());
}

std::string ZepString::PlatenHeight() const {
  // A job that gives no platen height shows the unspecified text instead of looking up an index.
  if (zep().mPlatenHeightGiven == 0) return text("IDS_EDIT_UNSPECIFY");
  // Two characters for each height 0 to 7, then from character 16 the
  // label of height 18; no other index has a text.
  const std::string heights = text("IDS_EDIT_HEIGHT");
  // Indexes by character, not byte, so multi-byte labels are never cut apart. Index 3 takes
  // characters 6 and 7; index 18 takes character 16 to the end.
  const std::vector<std::string_view> label = characters(heights);
  const int index = zep().mPlatenHeightIndex;
  if ((index < 0 || index > 7) && index != 18) return kNotApplicable;
  const std::size_t first = index == 18 ? 16 : 2 * static_cast<std::size_t>(index);
  const std::size_t last = index == 18 ? label.size() : first + 2;
  // A table text shorter than the layout expects gives "-" instead of indexing past the vector.
  if (last > label.size() || first >= last) return kNotApplicable;
  std::string out;
  for (std::size_t i = first; i < last; ++i) out.append(label[i]);
  return out;
}

std::string ZepString::PrintMethod() const {
  // Methods 1 and 2 win. Otherwise the roll kind decides, and any other value falls back to the
  // DTG text.
  switch (zep().mPrintMethod) {
    case 1:
      return text("IDS_EDIT_METHOD_REVERSAL");
    case 2:
      return text("IDS_EDIT_METHOD_SHEET");
    default:
      break;
  }
  if (zep().mRollKind == 2) return text("IDS_EDIT_METHOD_ROLL4");
  if (zep().mRollKind == 1) return text("IDS_EDIT_METHOD_ROLL2");
  return text("IDS_EDIT_METHOD_DTG");
}

std::string ZepString::Resolution() const {
  static constexpr const char* kKeys[] = {"IDS_EDIT_RES0606", "IDS_EDIT_RES1212", "IDS_EDIT_RES1209",
                                          "IDS_EDIT_RES1206", "IDS_EDIT_RES1212HQ"};
  const int index = zep().mResolutionIndex;
  // Any index outside the five keys has no text.
  if (index < 0 || index > 4) return kNotApplicable;
  return text(kKeys[index]);
}

std::string ZepString::EcoMode() const {
  return text(zep().mEco != 0 ? "IDS_EDIT_ECOON" : "IDS_EDIT_ECOOFF");
}

std::string ZepString::FFVolume() const {
  return validString(!isFilm(), numberString(zep().mFinishingLevel));
}

std::string ZepString::InkSet() const {
  // Order matters: the white-plus-colour test comes first, so a job with both inks shows CMYKW
  // even when mBlackOnly is set. A job without colour ink reaches the white text.
  if (isWhiteColor()) return text("IDS_EDIT_CMYKW");
  if (isBlackOnly()) return text("IDS_EDIT_MONO");
  if (useColorInk()) return text("IDS_EDIT_CMYK");
  return text("IDS_EDIT_WHITE");
}

std::string ZepString::InkVersion() const {
  return zep().mWhiteCommand != 0 ? "W1" : "W0";
}

std::string ZepString::Highlight() const {
  return numberString(zep().mHighlight);
}

std::string ZepString::Mask() const {
  return numberString(zep().mMask);
}

std::string ZepString::WhiteEnhance() const {
  // Half steps: an odd level shows its half with one decimal.
  const int v = zep().mWhiteEnhance;
  // 3 gives "1.5", 4 gives "2", -3 gives "-1.5" and -4 gives "-2".
  const std::string s = v % 2 != 0 ? fixedPoint(v * 0.5, 1) : numberString(v / 2);
  return validString(isWhiteColor() && !isFilm(), s);
}

std::string ZepString::Antiblur() const {
  // Applies only when white enhance is at least 1, whatever the ink set.
  return validString(zep().mWhiteEnhance >= 1 && !isFilm(), numberString(zep().mAntiBlur));
}

std::string ZepString::PrintTime() const {
  const int t = zep().GetPrintTime();
  const double v = t / 100.0;
  // t is in hundredths and trailing zeros are dropped: 300 gives "3", 250 gives "2.5", 1234 gives
  // "12.34". The tests use the integer t, so floating-point error never picks the branch.
  if (t % 100 == 0) return text("IDS_EDIT_TIME") + fixedPoint(v, 0, 1);
  if (t % 10 == 0) return text("IDS_EDIT_TIME") + fixedPoint(v, 1, 3);
  return text("IDS_EDIT_TIME") + fixedPoint(v, 2, 4);
}

std::string ZepString::WhiteMax() const {
  // The text is a format; it reaches only the one-integer formatter.
  return platform::formatOneInteger(text("IDS_EDIT_MAX"), zep().mWhiteness);
}

std::string ZepString::ColorVolume() const {
  return validString(useColorInk(), numberString(zep().mInkVolume));
}

std::string ZepString::EnhanceBlack() const {
  return numberString(zep().mBlackEnhance);
}

std::string ZepString::Divide() const {
  return booleanString(zep().mDivide != 0);
}

std::string ZepString::Pause() const {
  return booleanString(zep().mPause != 0);
}

std::string ZepString::DivideSpan() const {
  return validString(zep().mDivide != 0, numberString(zep().mDivideSpan));
}

std::string ZepString::PauseSpan() const {
  return validString(zep().mPause != 0, numberString(zep().mPauseSpan));
}

std::string ZepString::BlackInk() const {
  // The flag works in reverse: On is shown when mMaterialBlackOff is zero.
  return validString(isWhiteColor() && !isFilm(), booleanString(zep().mMaterialBlackOff == 0));
}

std::string ZepString::MultiPass() const {
  // On means two or more passes.
  return booleanString(zep().mMultiplePass >= 2);
}

std::string ZepString::Transpaent() const {
  // Turned off shows the Off text instead of a colour.
  if (zep().mTransparentOn == 0) return text("IDS_EDIT_OFF");
  return colorString(zep().mTransparentColour);
}

std::string ZepString::Toleance() const {
  return validString(zep().mTransparentOn != 0, numberString(zep().mTolerance));
}

std::string ZepString::WhiteMin() const {
  // Applies in the opposite case to BlackInk: white-plus-colour jobs with mMaterialBlackOff set.
  return validString(isWhiteColor() && zep().mMaterialBlackOff != 0, numberString(zep().mMinimumWhite));
}

std::string ZepString::Choke() const {
  return validString(isWhiteColor(), numberString(zep().mChoke));
}

std::string ZepString::UniDirection() const {
  return booleanString(zep().mUniDirectional != 0);
}

std::string ZepString::Saturation() const {
  return numberString(zep().mSaturation);
}

std::string ZepString::Brightness() const {
  return numberString(zep().mBrightness);
}

std::string ZepString::Contrast() const {
  return numberString(zep().mContrast);
}

std::string ZepString::CyanBalance() const {
  return numberString(zep().mCyanBalance);
}

std::string ZepString::MagentaBalance() const {
  return numberString(zep().mMagentaBalance);
}

std::string ZepString::YellowBalance() const {
  return numberString(zep().mYellowBalance);
}

std::string ZepString::BlackBalance() const {
  return numberString(zep().mBlackBalance);
}

std::string ZepString::Special1Balance() const {
  return numberString(zep().mSpecialBalance1);
}

std::string ZepString::Special2Balance() const {
  return numberString(zep().mSpecialBalance2);
}

std::string ZepString::ColorInk() const {
  // The colour figure includes the special ink.
  return validString(useColorInk(), volumeString(uint64_t{zep().mColourInk} + zep().mSpecialInk));
}

std::string ZepString::WhiteInk() const {
  return volumeString(zep().mWhiteInk);
}

std::string ZepString::FinishingFluid() const {
  return volumeString(zep().mFinishingInk);
}

std::string ZepString::PrintNumber() const {
  const int copies = zep().mCopies;
  // Fewer than two copies, including zero and negative counts, uses the singular key.
  return numberString(copies) + " " + text(copies < 2 ? "IDS_EDIT_PIECE" : "IDS_EDIT_PIECES");
}

}  // namespace qvr::viewer
