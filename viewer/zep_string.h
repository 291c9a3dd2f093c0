// The viewer's model of one loaded job: owns the job-file reader, lists the
// layers and turns each job setting into the text the window shows. Plain
// C++: the Qt layer only places these texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/jobfile/zep_file.h"

namespace qvr::viewer {

// A colour with components 0.0 to 1.0.
struct RgbColour {
  double red = 0;
  double green = 0;
  double blue = 0;
  bool operator==(const RgbColour&) const = default;
};

// Returns a colour as 0x00BBGGRR: each component times 255, truncated.
uint32_t underColourOf(const RgbColour& colour);

// A layer picture: width x height pixels of red, green, blue, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// Flips the rows of a bitmap of blue, green, red pixels (rows of width x 3
// bytes) and turns each pixel into red, green, blue, in place.
void convertBitmap(uint8_t* bitmap, int width, int height);

class ZepString {
 public:
  // Creates the reader for a job path (UTF-8); nothing is read yet.
  explicit ZepString(const std::string& path);

  // Loads the job. Returns 0 or more when loaded, else the reader's negative
  // code (its message is not shown).
  int loadData();

  // Returns the info word of every layer entry and, last, of the total.
  std::vector<int> getLayer() const;
  // Returns the garment colour the job records.
  RgbColour getColorUnder() const;

  // Renders a layer entry over a garment colour: the white view shows the
  // white alone, special mixes the extra-ink pair. Rows are split over up to
  // `threads` threads; the picture is the caller's, so renders of one job may
  // run at the same time. An entry without planes gives an empty picture.
  Picture getImage(const RgbColour& colour, int layer, bool whiteView, bool special, int threads = 1) const;

  bool useWhiteInk() const { return (zep().mInkFlags & 0x0F) != 0; }
  bool useColorInk() const { return (zep().mInkFlags & 0x10) != 0; }
  bool isWhiteColor() const { return useWhiteInk() && useColorInk(); }
  bool isBlackOnly() const { return useColorInk() && zep().mBlackOnly != 0; }
  bool useFinishing() const { return extraInk() == 0x20; }
  bool useSpecialInk() const { return extraInk() == 0x40; }
  bool useFluorInk() const { return extraInk() == 0x60; }
  bool isFilm() const { return zep().mJobWhiteKind == 3; }
  int platenX() const { return static_cast<int>(zep().mPlatenWidth); }
  int platenY() const { return static_cast<int>(zep().mPlatenHeight); }
  // Returns the job's ink in hundredths of a cubic centimetre.
  uint64_t inkCount() const;

  // Formatting helpers.
  static std::string booleanString(bool on);
  static std::string numberString(long long value);
  static std::string volumeString(uint64_t hundredths);
  static std::string colorString(uint32_t bgr);
  static std::string validString(bool valid, std::string text);

  // Texts of the job settings ("-" where a setting does not apply).
  std::string JobName() const;
  std::string Date() const;
  std::string PlatenSize() const;
  std::string PlatenHeight() const;
  std::string PrintMethod() const;
  std::string Resolution() const;
  std::string EcoMode() const;
  std::string FFVolume() const;
  std::string InkSet() const;
  std::string InkVersion() const;
  std::string Highlight() const;
  std::string Mask() const;
  std::string WhiteEnhance() const;
  std::string Antiblur() const;
  std::string PrintTime() const;
  std::string WhiteMax() const;
  std::string ColorVolume() const;
  std::string EnhanceBlack() const;
  std::string Divide() const;
  std::string Pause() const;
  std::string DivideSpan() const;
  std::string PauseSpan() const;
  std::string BlackInk() const;
  std::string MultiPass() const;
  std::string Transpaent() const;
  std::string Toleance() const;
  std::string WhiteMin() const;
  std::string Choke() const;
  std::string UniDirection() const;
  std::string Saturation() const;
  std::string Brightness() const;
  std::string Contrast() const;
  std::string CyanBalance() const;
  std::string MagentaBalance() const;
  std::string YellowBalance() const;
  std::string BlackBalance() const;
  std::string Special1Balance() const;
  std::string Special2Balance() const;
  std::string ColorInk() const;
  std::string WhiteInk() const;
  std::string FinishingFluid() const;
  std::string PrintNumber() const;

  // The reader, whose public fields hold the job's settings.
  const CZepFile& zep() const { return *mZepFile; }
  CZepFile& zep() { return *mZepFile; }

 private:
  int extraInk() const { return zep().mInkFlags & ~0x1F; }

  std::unique_ptr<CZepFile> mZepFile;
  uint32_t mColorUnder = 0;  // 0x00BBGGRR
};

// Returns text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(std::string_view text);

}  // namespace qvr::viewer
