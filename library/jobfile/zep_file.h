// The job-file reader: loads one job file, checks it element by element,
// collects the job's settings and layer list, and builds an ink-density
// picture of every layer and of all layers together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

#include "library/preview/preview_colours.h"

struct _ZEP_LOAD_PARAM;

namespace qvr {

// A zeroed block of 16-bit ink densities (calloc: a page-sized plane costs
// nothing until it is written).
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using PlaneBuffer = std::unique_ptr<uint16_t[], FreeDeleter>;

namespace reader {
// Codes of the reader.
inline constexpr int kOpenFailed = -20;
inline constexpr int kIllegalCommand = -21;
inline constexpr int kNoJobEnd = -96;
inline constexpr int kEmptyFile = -97;
inline constexpr int kWhitePlaneMemory = -62;
inline constexpr int kColourPlaneMemory = -71;
inline constexpr int kEmptyPath = -501;

// No single block of a load may exceed this: a real job's largest plane
// (8 planes of a 24 x 24 inch platen at 2 bits) is about 415 MB.
inline constexpr std::size_t kMaxAllocation = std::size_t{1} << 30;
// Every block of one load together: the largest real job is a stack of ten
// layers (and the total layer) on the 24 x 24 inch platen at 2 bits with
// eight planes, each layer 7200 x 3600 pixels of colour and white.
inline constexpr std::size_t kLargestJobBytes =
    11 * (std::size_t{7200} * 3600 * 8 * 2 + std::size_t{7200} * 3600 * 2) + std::size_t{7200} * 8 * 3600 + 7200;
// Layers and layer entries a job can describe: its start block counts them
// in one byte each.
inline constexpr int kMaxLayers = 256;
}  // namespace reader

}  // namespace qvr

class CZepFile {
 public:
  // Keeps the first 1023 bytes of path; nothing is read yet.
  explicit CZepFile(const char* path);
  virtual ~CZepFile();
  CZepFile(const CZepFile&) = delete;
  CZepFile& operator=(const CZepFile&) = delete;

  // Loads and checks the job. Returns 0 or a negative code; on failure message
  // (at least 64 bytes, owned by the caller) holds an English text. *background
  // receives the transparent colour (transparentAsBackground) and 0xFFFFFF for
  // a job without white. spare1 and spare2 are not read.
  int LoadData(char* message, int whiteChannel, uint32_t* background, int8_t analyseOnly, int8_t spare1,
               int8_t transparentAsBackground, int spare2);

  // Returns the number of layer entries without the total (the entries when
  // there are fewer than 2).
  int GetLayerCount() const;
  // Returns the info word of an entry (kind in bits 0..3, extra ink in 4..7),
  // 0 for an entry that does not exist.
  int GetLayerInfo(int entry) const;
  // Returns the print-time estimate in hundredths.
  int GetPrintTime() const;

  // Makes the picture of an entry's layer with the given colour members.
  // Returns false when there is no picture or the layer has no planes.
  bool ReShow(int entry, int8_t whiteView, int8_t special, int8_t finishingOnly, uint32_t background,
              const qvr::PreviewColourSet& colours = qvr::kQuickColours);
  // Fills the picture from a layer's planes. Returns 0, or a memory code when
  // the colour bytes cannot be held.
  int MakeRGBBmp(int layer, int8_t whiteView, int8_t special, int8_t finishingOnly, uint32_t background,
                 int8_t withBlack, const qvr::PreviewColourSet& colours = qvr::kQuickColours);

  // Renders an entry's layer as ReShow does, into out, which the caller owns
  // and which holds at least renderBytes() bytes; the rows are split over up
  // to `threads` threads. Reads only the loaded planes, so renders of one job
  // may run at the same time. Returns false when there is nothing to show.
  bool RenderEntry(uint8_t* out, std::size_t outBytes, int entry, int8_t whiteView, int8_t special,
                   int8_t finishingOnly, uint32_t background, const qvr::PreviewColourSet& colours,
                   int threads = 1) const;
  // Returns the bytes a render with a set of members writes: 3 or 4 per
  // picture pixel (0 before a picture exists).
  std::size_t renderBytes(const qvr::PreviewColourSet& colours = qvr::kQuickColours) const;

  // Returns the class of a code: 0 success, 4, 2, 5, 3, else 1.
  static int ErrMsg(int code);

  // Returns the job's local date and time, or null when the job carried none.
  const std::tm* jobDate() const { return mHasJobDate ? &mJobDate : nullptr; }
  // Returns the job name and the platen name, bounded by their fields: a
  // text that fills its field carries no NUL.
  std::string_view jobName() const { return {mJobName, ::strnlen(mJobName, sizeof mJobName)}; }
  std::string_view platenName() const { return {mPlatenName, ::strnlen(mPlatenName, sizeof mPlatenName)}; }
  // Lowers the bytes one load may allocate (tests and fuzzing; the default is
  // the largest real job).
  void setMemoryBudget(std::size_t bytes) { mMemoryBudget = bytes; }

  // Returns the colour planes (planes per pixel values per pixel) or the white
  // plane of a layer, or null.
  const uint16_t* colourPlanes(int layer) const;
  const uint16_t* whitePlane(int layer) const;

  // The job's settings, in the reader's field order; the viewer and the job
  // information export read them directly.
  char mPath[1024];
  int32_t mJobWhiteKind;  // 1 no white, 2 white, 3 white on roll film
  int32_t mSelectedWhiteChannel;
  uint8_t mLayerWhiteKind;
  uint8_t* mPicture;  // row width x planes per pixel x rows bytes
  int32_t mRowWidth;
  int32_t mRows;
  int32_t mHorizontalDpi;
  int32_t mVerticalDpi;
  float mPlatenWidth;  // whole inches
  float mPlatenHeight;
  float mPlatenYOffset;
  float mPlatenXOffset;
  int32_t mWhiteDots2Bit;
  int32_t mColourDots2Bit;
  char mJobName[128];  // NUL-padded, not NUL-terminated when full
  std::tm mJobDate;    // by value: valid while mHasJobDate
  bool mHasJobDate;
  char mJobComment[128];
  int32_t mWhiteKeyValue;
  char mPlatenName[8];  // NUL-padded, not NUL-terminated when full
  int32_t mPlatenHeightGiven;
  int32_t mPlatenHeightIndex;
  int32_t mPrintMethod;  // 1 reversal, 2 cut sheet
  int32_t mRollKind;     // 1 two-roll, 2 four-roll
  int32_t mWithRoll;
  int32_t mInkFlags;
  int32_t mMaterialBlackOff;
  int32_t mResolutionIndex;  // 0 "0606", 1 "1212", 2 "1209", 3 "1206", 4 "1212HQ"
  int32_t mMask;
  int32_t mHighlight;
  int32_t mWhiteEnhance;
  int32_t mAntiBlur;
  int32_t mPassCount;
  int32_t mWhiteness;
  int32_t mWhiteCorrection;
  int32_t mEco;
  int32_t mFinishingLevel;
  int32_t mWhiteCommand;
  int32_t mNonBleed;
  int32_t mNaturalColour;
  int32_t mFastMode;
  int32_t mWhitePlanCode;
  int32_t mNotHighQuality;
  int32_t mWhitePassStep;
  int32_t mSaturation;
  int32_t mBrightness;
  int32_t mContrast;
  int32_t mCyanBalance;
  int32_t mMagentaBalance;
  int32_t mYellowBalance;
  int32_t mBlackBalance;
  int32_t mSpecialBalance1;
  int32_t mSpecialBalance2;
  int32_t mTransparentOn;
  uint32_t mTransparentColour;  // 0x00BBGGRR
  int32_t mTolerance;
  int32_t mMinimumWhite;
  int32_t mChoke;
  int32_t mGreyLut;
  int32_t mBlackOnly;
  int32_t mInkVolume;
  int32_t mBlackEnhance;
  int32_t mFixedInkLimit1;
  int32_t mFixedInkLimit2;
  int32_t mUniDirectional;
  uint32_t mColourInk;  // hundredths of a cubic centimetre
  uint32_t mSpecialInk;
  uint32_t mWhiteInk;
  uint32_t mFinishingInk;
  int32_t mCopies;
  int32_t mMultiplePass;
  int32_t mDivide;
  int32_t mDivideSpan;
  int32_t mPause;
  int32_t mPauseSpan;
  int8_t mSkipLayer;
  std::vector<int32_t> mLayerOfEntry;
  std::vector<int32_t> mInfoOfEntry;
  int32_t mLayerEntries;
  int32_t mPlanesPerPixel;
  int32_t mLayers;
  std::vector<qvr::PlaneBuffer> mColourPlanes;  // per layer
  std::vector<qvr::PlaneBuffer> mWhitePlanes;   // per layer, null without white

 private:
  void resetSettings();
  void freeImages();
  int loadElements(_ZEP_LOAD_PARAM& load, char* message, bool analyseOnly);
  int readEscape(_ZEP_LOAD_PARAM& load, char* message);
  int readSharp(_ZEP_LOAD_PARAM& load, char* message, bool analyseOnly);
  int readGraphicsStart(_ZEP_LOAD_PARAM& load, char* message, bool analyseOnly);
  int readDotCounts(const uint8_t* p, uint32_t length, char* message);
  void readDriverSettings(const uint8_t* p);
  void readDriverSettings2(const uint8_t* p);
  bool addEntry(int32_t layer, int32_t info);

  // Layer images (library/jobfile/zep_layer_image.cc).
  int MakeRasterBuffer(_ZEP_LOAD_PARAM& load, uint8_t whiteKind, char* message);
  int MakeRaster(_ZEP_LOAD_PARAM& load, uint16_t code, uint32_t length, char* message);
  int endLayer(_ZEP_LOAD_PARAM& load, char* message);
  int MakeTotalLayer(char* message);
  void stretchLayer(int layer);
  void adjustWhite(int layer);
  int renderLayer(uint8_t* out, int layer, int8_t whiteView, int8_t special, int8_t finishingOnly, uint32_t background,
                  int8_t withBlack, const qvr::PreviewColourSet& colours, int threads) const;
  // Returns a zeroed block counted against the load's budget, or null.
  void* allocate(std::size_t bytes);

  std::size_t mMemoryBudget;
  std::size_t mAllocated;    // bytes of this load's blocks
  std::size_t mPlaneValues;  // values of each plane block: allocated row width x rows
};
