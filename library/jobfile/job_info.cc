// The settings and preview picture of a finished job file (QVExtractData).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "library/jobfile/png_functions.h"
#include "library/jobfile/zep_file.h"
#include "pipeline/jobdata/job_writer.h"
#include "platform/byte_order.h"
#include "qvr7m_job_file.h"

namespace {

constexpr int kLoadFailed = -2201;
constexpr int kNoPreview = -2202;
constexpr int kPngNotWritten = -2304;
constexpr int kNotPngName = -2305;

// Copies a text field of the reader, which need not end with a NUL, into a
// terminated field of the record, cut at a UTF-8 character boundary.
template <std::size_t From, std::size_t To>
void copyText(const char (&from)[From], char (&to)[To]) {
  const std::size_t length = strnlen(from, From);
  const std::size_t n = qvr::utf8CutLength(from, length, To - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// Ink mode from the ink flags: bits 0..3 white, bit 4 colour.
uint8_t inkModeOf(const CZepFile& zep) {
  const int flags = zep.mInkFlags;
  const bool white = (flags & 0x0F) != 0;
  const bool colour = (flags & 0x10) != 0;
  if (white && colour) return 2;
  if (flags == 0x10) return zep.mBlackOnly != 0 ? 3 : 0;
  if (colour) return 0;
  if (white) return 1;
  return 4;
}

void fillInfo(const CZepFile& zep, _JOB_FILE_INFO* info) {
  std::memset(info, 0, sizeof *info);
  copyText(zep.mJobName, info->jobName);
  // A job without driver settings carries no date.
  if (const std::tm* date = zep.jobDate()) std::strftime(info->jobDate, sizeof info->jobDate, "%d/%m/%Y %H:%M", date);
  info->printMethod = static_cast<uint8_t>(zep.mPrintMethod);
  copyText(zep.mPlatenName, info->platenName);
  info->platenHeightGiven = static_cast<uint8_t>(zep.mPlatenHeightGiven);
  info->platenHeight = static_cast<uint8_t>(zep.mPlatenHeightIndex);
  info->inkMode = inkModeOf(zep);
  info->finishing = static_cast<uint8_t>(zep.mFinishingLevel);
  info->resolution = static_cast<uint8_t>(zep.mResolutionIndex);
  info->ecoMode = static_cast<uint8_t>(zep.mEco);
  info->inkVolume = static_cast<uint8_t>(zep.mInkVolume);
  info->blackEnhance = static_cast<uint8_t>(zep.mBlackEnhance);
  info->highlight = static_cast<uint8_t>(zep.mHighlight);
  info->mask = static_cast<uint8_t>(zep.mMask);
  info->whiteEnhance = static_cast<uint8_t>(zep.mWhiteEnhance);
  info->antiBlur = static_cast<uint8_t>(zep.mAntiBlur);
  // Packed members go through memcpy: they are not aligned.
  qvr::store_raw(&info->printTime, static_cast<uint32_t>(zep.GetPrintTime()));
  qvr::store_raw(&info->whiteness, static_cast<uint32_t>(zep.mWhiteness));
  info->divide = static_cast<uint8_t>(zep.mDivide);
  info->divideSpan = static_cast<uint8_t>(zep.mDivideSpan);
  info->pause = static_cast<uint8_t>(zep.mPause);
  info->pauseSpan = static_cast<uint8_t>(zep.mPauseSpan);
  info->materialBlack = zep.mMaterialBlackOff == 0 ? 1 : 0;
  info->multiplePass = zep.mMultiplePass >= 2 ? 1 : 0;
  info->transparentOn = static_cast<uint8_t>(zep.mTransparentOn);
  qvr::store_raw(&info->transparentColor, zep.mTransparentColour);
  info->tolerance = static_cast<uint8_t>(zep.mTolerance);
  info->minWhite = static_cast<uint8_t>(zep.mMinimumWhite);
  info->choke = static_cast<uint8_t>(zep.mChoke);
  info->saturation = static_cast<uint8_t>(zep.mSaturation);
  info->brightness = static_cast<uint8_t>(zep.mBrightness);
  info->contrast = static_cast<uint8_t>(zep.mContrast);
  qvr::store_raw(&info->cyanBalance, zep.mCyanBalance);
  qvr::store_raw(&info->magentaBalance, zep.mMagentaBalance);
  qvr::store_raw(&info->yellowBalance, zep.mYellowBalance);
  qvr::store_raw(&info->blackBalance, zep.mBlackBalance);
  info->uniDirectional = static_cast<uint8_t>(zep.mUniDirectional);
  qvr::store_raw(&info->colorInk, zep.mColourInk);
  qvr::store_raw(&info->whiteInk, zep.mWhiteInk);
  qvr::store_raw(&info->finishingInk, zep.mFinishingInk);
  qvr::store_raw(&info->copies, static_cast<uint32_t>(zep.mCopies));
}

// Writes the reader's picture as a PNG fitted into the limits.
int writePreview(const CZepFile& zep, const char* pngPath, uint64_t maxSize) {
  const uint64_t sourceWidth = static_cast<uint32_t>(zep.mRowWidth);
  const uint64_t sourceHeight = static_cast<uint32_t>(zep.mRows);
  // 2-bit dots give a picture column per two pixels' worth of raster byte.
  const bool twoBit = zep.mWhiteDots2Bit != 0 || zep.mColourDots2Bit != 0;
  const uint64_t targetWidth = twoBit ? sourceWidth / 2 : sourceWidth;
  uint64_t width = targetWidth;
  uint64_t height = sourceHeight;
  const uint64_t limitWidth = (maxSize & 0xFFFFFFFFu) != 0 ? (maxSize & 0xFFFFFFFFu) : width;
  const uint64_t limitHeight = (maxSize >> 32) != 0 ? (maxSize >> 32) : height;
  const bool fits = width <= limitWidth && height <= limitHeight;
  // Only a target above the limits is fitted: a picture is never enlarged.
  if (!fits) {
    if (width == 0 || height == 0) return kNoPreview;
    // Limits and sizes are below 2^32: the products fit in 64 bits.
    if (limitHeight * width > height * limitWidth) {
      height = height * limitWidth / width;
      width = limitWidth;
    } else {
      width = limitHeight * width / height;
      height = limitHeight;
    }
    // An extreme limit must still leave a picture.
    width = std::max<uint64_t>(width, 1);
    height = std::max<uint64_t>(height, 1);
  }
  if (width == 0 || height == 0) return kNoPreview;

  _IMAGE_DATA source{};
  source.width = static_cast<uint32_t>(sourceWidth);
  source.height = static_cast<uint32_t>(sourceHeight);
  source.channels = 4;
  source.bitDepth = 8;
  source.pixels = zep.mPicture;
  _IMAGE_DATA target = source;
  target.width = static_cast<uint32_t>(width);
  target.height = static_cast<uint32_t>(height);
  std::unique_ptr<uint8_t[]> resampled;
  if (twoBit || !fits) {
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(width, height, &bytes) || __builtin_mul_overflow(bytes, uint64_t{4}, &bytes) ||
        bytes > SIZE_MAX)
      return kNoPreview;
    resampled.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(bytes)]);
    if (!resampled) return kNoPreview;
    target.pixels = resampled.get();
    ResizeImage(&source, &target);
  }
  // The picture spans the platen: a 2-bit source's columns are half-width.
  const uint64_t pictureWidth = twoBit ? std::max<uint64_t>(targetWidth, 1) : sourceWidth;
  target.xResolution = static_cast<int32_t>(static_cast<int64_t>(zep.mHorizontalDpi / 8) * static_cast<int64_t>(width) /
                                            static_cast<int64_t>(pictureWidth));
  target.yResolution = static_cast<int32_t>(static_cast<int64_t>(zep.mVerticalDpi / 8) * static_cast<int64_t>(height) /
                                            static_cast<int64_t>(sourceHeight));
  target.resolutionGiven = 1;
  return SavePNG(pngPath, &target) ? 0 : kPngNotWritten;
}

int extractData(const char* jobPath, _JOB_FILE_INFO* info, const char* pngPath, uint64_t maxSize) {
  if (jobPath == nullptr || info == nullptr) return kLoadFailed;
  auto zep = std::make_unique<CZepFile>(jobPath);
  char message[256] = {};
  uint32_t background = 0;
  if (zep->LoadData(message, 0, &background, 0, 0, 0, 0) < 0) return kLoadFailed;
  const bool white = (zep->mInkFlags & 0x0F) != 0;
  const uint32_t under = white && zep->mTransparentOn != 0 ? zep->mTransparentColour : background;
  // The total layer, with white view off and special inks shown.
  if (!zep->ReShow(zep->GetLayerCount(), 0, 1, 0, under)) return kNoPreview;
  // A crafted job can announce a picture it never drew.
  if (zep->mPicture == nullptr || zep->mRowWidth <= 0 || zep->mRows <= 0) return kNoPreview;
  fillInfo(*zep, info);
  if (pngPath == nullptr) return 0;
  if (!hasPngSuffix(pngPath)) return kNotPngName;
  return writePreview(*zep, pngPath, maxSize);
}

}  // namespace

extern "C" int QVExtractData(const char* jobPath, _JOB_FILE_INFO* info, const char* pngPath, uint64_t maxSize) {
  try {
    return extractData(jobPath, info, pngPath, maxSize);
  } catch (...) {
    // Memory for the reader or the resampled picture.
    return kNoPreview;
  }
}
