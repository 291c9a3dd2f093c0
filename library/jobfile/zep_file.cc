// The job-file reader: the element walk, the command checks and the job
// settings. Layer images are built in zep_layer_image.cc.
#include "library/jobfile/zep_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "library/jobfile/zep_load_param.h"
#include "platform/byte_order.h"

namespace {

using qvr::load_be16;
using qvr::load_be32;
using qvr::load_le16;
using qvr::load_le32;
using qvr::reader::fail;
using qvr::reader::highlightFactor;
using qvr::reader::kMessageBytes;
using qvr::reader::usesPlainWhitePlan;
namespace rd = qvr::reader;

}  // namespace

// ---------------------------------------------------------------------------
// Read buffer of one load.

std::size_t _ZEP_LOAD_PARAM::take(uint8_t* dst, std::size_t n) {
  // Copies up to n bytes into dst and refills the buffer from the file whenever it runs dry. A
  // null dst discards the bytes, which is how skip() passes over data. The count returned is
  // smaller than n only at end of file or when there is no file. Example: with 4 bytes left in the
  // buffer and n = 10, the 4 are copied, the buffer is refilled, and 6 more follow.
  std::size_t got = 0;
  while (got < n) {
    if (pos == held) {
      // After one short fill the file counts as exhausted, so no further fread is tried and later
      // calls drain only what is left in the buffer.
      if (shortFill || file == nullptr) break;
      held = std::fread(buffer, 1, sizeof buffer, file);
      pos = 0;
      if (held < sizeof buffer) shortFill = true;
      if (held == 0) break;
    }
    const std::size_t chunk = std::min(n - got, held - pos);
    if (dst != nullptr) std::memcpy(dst + got, buffer + pos, chunk);
    pos += chunk;
    got += chunk;
  }
  // taken counts every byte delivered or skipped over the whole load; LoadData uses it to tell an
  // empty file from one that lacks its end command.
  taken += got;
  return got;
}

int _ZEP_LOAD_PARAM::takeByte() {
  uint8_t b = 0;
  return take(&b, 1) == 1 ? b : -1;
}

bool _ZEP_LOAD_PARAM::skip(uint64_t n) {
  while (n > 0) {
    // Works in pieces of at most 1 GiB so each piece fits a size_t even where it is 32 bits. Any
    // short piece means the data ended early, and the whole skip reports false.
    const std::size_t chunk = n < (uint64_t{1} << 30) ? static_cast<std::size_t>(n) : std::size_t{1} << 30;
    if (take(nullptr, chunk) != chunk) return false;
    n -= chunk;
  }
  return true;
}

// ---------------------------------------------------------------------------

CZepFile::CZepFile(const char* path) {
  // The path is zero-filled first, so strncpy's copy of at most 1023 bytes always leaves a
  // terminating NUL; a null path leaves an empty name, which LoadData rejects.
  std::memset(mPath, 0, sizeof mPath);
  if (path != nullptr) std::strncpy(mPath, path, sizeof mPath - 1);
  mPicture = nullptr;
  mMemoryBudget = rd::kLargestJobBytes;
  mAllocated = 0;
  mPlaneValues = 0;
  resetSettings();
}

CZepFile::~CZepFile() {
  freeImages();
}

// Clearing the plane vectors releases each layer's planes through FreeDeleter, so pointers from
// colourPlanes() or whitePlane() become invalid here.
void CZepFile::freeImages() {
  std::free(mPicture);
  mPicture = nullptr;
  mColourPlanes.clear();
  mWhitePlanes.clear();
  mAllocated = 0;
  mPlaneValues = 0;
  mRowWidth = 0;
  mRows = 0;
}

// Restores every setting to the value used when a job never sets it, such as 1200 dpi and a 14 x
// 16 inch platen, and empties the layer list so nothing leaks from an earlier load.
void CZepFile::resetSettings() {
  mJobWhiteKind = 0;
  mSelectedWhiteChannel = 0;
  mLayerWhiteKind = 0;
  mRowWidth = 0;
  mRows = 0;
  mHorizontalDpi = 1200;
  mVerticalDpi = 1200;
  mPlatenWidth = 14.0f;
  mPlatenHeight = 16.0f;
  mPlatenYOffset = 0.0f;
  mPlatenXOffset = 0.0f;
  mWhiteDots2Bit = 1;
  mColourDots2Bit = 1;
  std::memset(mJobName, 0, sizeof mJobName);
  std::memset(&mJobDate, 0, sizeof mJobDate);
  mHasJobDate = false;
  std::memset(mJobComment, 0, sizeof mJobComment);
  mWhiteKeyValue = 0;
  std::memset(mPlatenName, 0, sizeof mPlatenName);
  mPlatenHeightGiven = 0;
  mPlatenHeightIndex = 0;
  mPrintMethod = 0;
  mRollKind = 0;
  mWithRoll = 0;
  mInkFlags = 0;
  mMaterialBlackOff = 0;
  mResolutionIndex = 1;
  mMask = 0;
  mHighlight = 0;
  mWhiteEnhance = 0;
  mAntiBlur = 0;
  mPassCount = 0;
  mWhiteness = 0;
  mWhiteCorrection = 0;
  mEco = 0;
  mFinishingLevel = 0;
  mWhiteCommand = 0;
  mNonBleed = 0;
  mNaturalColour = 0;
  mFastMode = 0;
  mWhitePlanCode = 0;
  // Starts at 1, so a job without a second driver-settings block is read as not high quality, and
  // a layer at 1200 x 1200 dpi gets index 1 rather than 4.
  mNotHighQuality = 1;
  mWhitePassStep = 0;
  mSaturation = 0;
  mBrightness = 0;
  mContrast = 0;
  mCyanBalance = 0;
  mMagentaBalance = 0;
  mYellowBalance = 0;
  mBlackBalance = 0;
  mSpecialBalance1 = 0;
  mSpecialBalance2 = 0;
  mTransparentOn = 0;
  mTransparentColour = 0;
  mTolerance = 0;
  mMinimumWhite = 0;
  mChoke = 0;
  mGreyLut = 0;
  mBlackOnly = 0;
  mInkVolume = 0;
  mBlackEnhance = 0;
  mFixedInkLimit1 = 0;
  mFixedInkLimit2 = 0;
  mUniDirectional = 0;
  mColourInk = 0;
  mSpecialInk = 0;
  mWhiteInk = 0;
  mFinishingInk = 0;
  mCopies = 0;
  mMultiplePass = 0;
  mDivide = 0;
  mDivideSpan = 0;
  mPause = 0;
  mPauseSpan = 0;
  mSkipLayer = 0;
  mLayerOfEntry.clear();
  mInfoOfEntry.clear();
  mLayerEntries = 0;
  mPlanesPerPixel = 0;
  mLayers = 0;
}

// Runs one whole load: open, walk every element, check that the job ended, close, then build the
// total layer unless only analysing. An exception such as a failed allocation becomes
// kColourPlaneMemory instead of escaping.
int CZepFile::LoadData(char* message, int whiteChannel, uint32_t* background, int8_t analyseOnly, int8_t,
                       int8_t transparentAsBackground, int) {
  char scratch[kMessageBytes];
  // A null message is replaced by a local buffer so the failure paths always have somewhere to
  // write.
  if (message == nullptr) message = scratch;
  message[0] = '\0';
  try {
    if (mPath[0] == '\0') return fail(message, rd::kEmptyPath, "no job file name");
    // The earlier load's settings and images are dropped before the file is opened, so a failed
    // load leaves defaults, not a mix of two jobs.
    resetSettings();
    freeImages();
    mSelectedWhiteChannel = whiteChannel;
    // The read buffer and the load state belong to this load alone.
    auto load = std::make_unique<_ZEP_LOAD_PARAM>();
    load->file = std::fopen(mPath, "rb");
    if (load->file == nullptr) return fail(message, rd::kOpenFailed, "cannot open the job file");
    // Mode 1 applies until a compress command changes it; readGraphicsStart sets it back to 1 at
    // each layer.
    load->compressionMode = 1;

    int result = loadElements(*load, message, analyseOnly != 0);
    if (result >= 0) {
      // Not checked when analysing, because that walk stops at the first graphics start and never
      // reaches the end command.
      if (!load->ended && !analyseOnly && !load->analysisEnded) {
        result = fail(message, rd::kNoJobEnd, "nothing job end command");
      }
      // Comes after the end-command check, so a file with no bytes at all reports kEmptyFile
      // instead of kNoJobEnd.
      if (load->taken == 0) result = fail(message, rd::kEmptyFile, "empty job file");
    }
    if (transparentAsBackground && mTransparentOn && background != nullptr) *background = mTransparentColour;
    std::fclose(load->file);
    load->file = nullptr;
    if (!analyseOnly && result >= 0) result = MakeTotalLayer(message);
    if (mJobWhiteKind != 2 && mJobWhiteKind != 3 && background != nullptr) *background = 0xFFFFFF;
    return result;
  } catch (const std::bad_alloc&) {
    return fail(message, rd::kColourPlaneMemory, "alloc DIB memory");
  } catch (...) {
    return fail(message, rd::kColourPlaneMemory, "unexpected failure");
  }
}

// Dispatches on each element's first byte. 0x00 bytes between elements are skipped, 0x1B opens an
// escape command, 0x23 opens a sharp command, and any other byte stops the walk with
// kIllegalCommand. Running out of bytes returns 0, leaving LoadData to judge whether the job was
// complete.
int CZepFile::loadElements(_ZEP_LOAD_PARAM& load, char* message, bool analyseOnly) {
  for (;;) {
    const int b = load.takeByte();
    if (b < 0) return 0;
    int r = 0;
    if (b == 0x00) {
      continue;
    } else if (b == 0x1B) {
      r = readEscape(load, message);
    } else if (b == 0x23) {
      r = readSharp(load, message, analyseOnly);
    } else {
      std::snprintf(message, kMessageBytes, "illegal command %02X", b);
      r = rd::kIllegalCommand;
    }
    if (r < 0) return r;
    // After the end command, or after the first graphics start when analysing, the rest of the
    // file is left unread.
    if (load.ended || load.analysisEnded) return r;
  }
}

// An escape command is "|10" plus a selector byte. '@' is the job start, with an 11-byte block and
// 16 more bytes; '$' is the job end, with an 11-byte block. A second start, or an end before any
// start, is rejected.
int CZepFile::readEscape(_ZEP_LOAD_PARAM& load, char* message) {
  uint8_t head[4];
  if (load.take(head, 4) != 4) return fail(message, -22, "incomplete escape command");
  if (head[0] != '|' || head[1] != '1' || head[2] != '0') return fail(message, -23, "illegal escape command");
  uint8_t b[11];
  if (head[3] == '@') {
    if (load.take(b, 11) != 11) return fail(message, -25, "incomplete start command");
    if (b[0] != 12) return fail(message, -26, "illegal start command");
    if (b[1] != 'P') return fail(message, -27, "undefine start command");
    if (load.started) return fail(message, -28, "double start command");
    mInkFlags = b[7];
    // Any of the low four bits of b[7] makes a white job, and bit 5 or 6 gives eight planes per
    // pixel. Example: 0x21 gives kind 2 and eight planes.
    mJobWhiteKind = (b[7] & 0x0F) != 0 ? 2 : 1;
    mPlanesPerPixel = (b[7] & 0x60) != 0 ? 8 : 4;
    load.started = 1;
    // b[9] and b[8] are one-byte counts, so these reservations hold at most 257 items; they only
    // size the vectors and do not limit what addEntry accepts.
    mLayerOfEntry.reserve(b[9] + 2u);
    mInfoOfEntry.reserve(b[9] + 2u);
    mColourPlanes.reserve(b[8] + 2u);
    mWhitePlanes.reserve(b[8] + 2u);
    uint8_t rest[16];
    load.take(rest, sizeof rest);  // a short block end is not an error
    return 0;
  }
  if (head[3] == '$') {
    if (load.take(b, 11) != 11) return fail(message, -34, "incomplete end command");
    if (!load.started) return fail(message, -29, "end command without start command");
    load.ended = 1;
    return 0;
  }
  return fail(message, -24, "illegal job command");
}

namespace {

// A command of fixed payload length: checks the length, then reads the payload.
struct Fixed {
  uint32_t length;
  int illegalCode;
  const char* illegal;
  int incompleteCode;
  const char* incomplete;
};

}  // namespace

// A sharp command is the '#' already read by loadElements, a second '#', a big-endian 16-bit code
// and a big-endian 32-bit payload length. Known codes are checked and stored here, raster codes go
// to MakeRaster with their payload unread, and any other code is skipped by its length.
int CZepFile::readSharp(_ZEP_LOAD_PARAM& load, char* message, bool analyseOnly) {
  if (!load.started) return fail(message, -30, "sharp command without start command");
  uint8_t head[7];
  if (load.take(head, 7) != 7) return fail(message, -31, "incomplete sharp command");
  if (head[0] != '#') return fail(message, -54, "illegal sharp command");
  const uint16_t code = load_be16(head + 1);
  const uint32_t length = load_be32(head + 3);
  uint8_t* p = load.payload;
  // Zeroed for each command, so a short text payload is followed by NULs.
  std::memset(p, 0, sizeof load.payload);

  // Accepts only the command's exact length; a frame with any other length fails before any
  // payload is taken.
  auto fixed = [&](const Fixed& f) {
    if (length != f.length) return fail(message, f.illegalCode, f.illegal);
    if (load.take(p, length) != length) return fail(message, f.incompleteCode, f.incomplete);
    return 0;
  };
  // Text payloads keep their first bytes; the rest is passed over.
  auto text = [&](int incompleteCode, const char* incomplete) {
    // A text longer than the payload buffer keeps what the buffer holds and skips the rest; a
    // 10-byte name keeps all 10 bytes, with zeros after them.
    const uint32_t kept = std::min<uint32_t>(length, sizeof load.payload);
    if (load.take(p, kept) != kept || !load.skip(length - kept)) return fail(message, incompleteCode, incomplete);
    return 0;
  };

  int r = 0;
  switch (code) {
    case 0x0004:
      if ((r = fixed({32, -37, "illegal platen command", -38, "incomplete platen command"})) < 0) return r;
      if (p[0] != 1) return fail(message, -39, "undefine platen command");
      // Whole inches of the unsigned 600-dpi figures.
      mPlatenWidth = static_cast<float>(load_be16(p + 2) / 600);
      mPlatenHeight = static_cast<float>(load_be16(p + 4) / 600);
      mPlatenXOffset = static_cast<float>(load_be16(p + 6) / 600);
      mPlatenYOffset = static_cast<float>(load_be16(p + 8) / 600);
      return 0;
    case 0x0005:
      if ((r = fixed({8, -40, "illegal print count command", -41, "incomplete print count command"})) < 0) return r;
      mCopies = load_be16(p);
      return 0;
    case 0x0006:
      if ((r = text(-42, "incomplete job comment")) < 0) return r;
      // One byte short of the field, so its last byte keeps the NUL from resetSettings and the
      // comment stays terminated, unlike the job name.
      std::memcpy(mJobComment, p, sizeof mJobComment - 1);
      return 0;
    case 0x0008:
      if ((r = fixed({8, -43, "illegal head move mode command", -44, "incomplete head move mode command"})) < 0) {
        return r;
      }
      if (p[0] >= 2) return fail(message, -45, "undefine head move mode command");
      load.headMoveMode = p[0];
      return 0;
    case 0x000B:
      if ((r = fixed({8, -49, "illegal compress command", -50, "incomplete compress command"})) < 0) return r;
      // The stored mode reaches MakeRaster through load for the raster commands that follow.
      if (p[0] != 0 && p[0] != 1 && p[0] != 2 && p[0] != 16 && p[0] != 17) {
        return fail(message, -51, "undefined compress command");
      }
      load.compressionMode = p[0];
      return 0;
    case 0x0022:
      if ((r = text(-88, "incomplete job name")) < 0) return r;
      // The whole field: a name that fills it has no NUL (see jobName()).
      std::memcpy(mJobName, p, sizeof mJobName);
      return 0;
    case 0x002B:
      if ((r = fixed({8, -102, "illegal with roll command", -103, "incomplete with roll command"})) < 0) return r;
      // Example: bytes 1 and 3 give 2; bytes 1 and 0 give 1; a first byte of 0 gives 0.
      mWithRoll = p[0] != 0 && p[1] != 0 ? 2 : p[0];
      // A white job (kind 2) becomes kind 3 with this command; a job without white stays kind 1.
      if (mJobWhiteKind == 2 || mJobWhiteKind == 3) mJobWhiteKind = 3;
      return 0;
    case 0x002C:
      if ((r = fixed({32, -92, "illegal driver settings2 command", -93, "incomplete driver settings2 command"})) < 0) {
        return r;
      }
      readDriverSettings2(p);
      return 0;
    case 0x002D:
      if ((r = fixed({32, -92, "illegal driver settings command", -93, "incomplete driver settings command"})) < 0) {
        return r;
      }
      readDriverSettings(p);
      return 0;
    case 0x0033:
      return fixed({32, -100, "illegal driver settings command", -101, "incomplete driver settings command"});
    case 0x0034: {
      std::memset(mPlatenName, 0, sizeof mPlatenName);
      for (uint32_t i = 0; i < length; ++i) {
        const int b = load.takeByte();
        // Read a byte at a time. A 0xFF byte counts as a truncated name, and bytes past the eighth
        // are consumed but not stored.
        if (b < 0 || b == 0xFF) return fail(message, -94, "incomplete platen name");
        if (i < sizeof mPlatenName) mPlatenName[i] = static_cast<char>(b);
      }
      return 0;
    }
    case 0x0050:
      if ((r = fixed({16, -89, "illegal graphics start command", -48, "incomplete graphics start command"})) < 0) {
        return r;
      }
      return readGraphicsStart(load, message, analyseOnly);
    case 0x0051:
      if ((r = fixed({16, -52, "illegal graphics end command", -53, "incomplete graphics end command"})) < 0) {
        return r;
      }
      return endLayer(load, message);
    case 0x0052:
      return 0;  // its 8-byte frame is the whole command
    case 0x0053:
      if (length != 64 && length != 128 && length != 136) return fail(message, -86, "illegal dot count command");
      if (load.take(p, length) != length) return fail(message, -87, "incomplete dot count command");
      return readDotCounts(p, length, message);
    case 0x0056:
      if ((r = fixed({8, -46, "illegal LF command", -47, "incomplete LF command"})) < 0) return r;
      load.currentLine = load_be16(p);
      return 0;
    case 0x0090:
      if ((r = fixed({8, -98, "illegal FastMode command", -99, "incomplete FastMode command"})) < 0) return r;
      mFastMode = p[0];
      return 0;
    case 0x00A6:
      if ((r = fixed({40, -86, "illegal dot count command", -87, "incomplete dot count command"})) < 0) return r;
      // Only the last four bytes of the 40-byte payload are kept, as a big-endian count; 0x00A7
      // does the same with the last four of 68.
      mSpecialInk = load_be32(p + 36);
      return 0;
    case 0x00A7:
      if ((r = fixed({68, -86, "illegal dot count command", -87, "incomplete dot count command"})) < 0) return r;
      mFinishingInk = load_be32(p + 64);
      return 0;
    case 0x00B5:
      if ((r = fixed({8, -55, "illegal platen height command", -56, "incomplete platen height command"})) < 0) {
        return r;
      }
      mPlatenHeightGiven = 1;
      mPlatenHeightIndex = p[0];
      return 0;
    case 0x0031:
    case 0x0032:
      // Checksum packets are 16 bytes whatever their frame looks like: their
      // length is a u16 followed by the packet number or the sum.
      if (!load.skip(16 - 8)) return fail(message, -95, "incomplete undefine command");
      return 0;
    default:
      break;
  }
  // MakeRaster reads the payload of these raster codes itself, using the given length.
  if ((code >= 0x0057 && code <= 0x0064) || code == 0x0093 || code == 0x0094 || (code >= 0x00AB && code <= 0x00AE)) {
    return MakeRaster(load, code, length, message);
  }
  if (!load.skip(length)) return fail(message, -95, "incomplete undefine command");
  return 0;
}

// Byte orders are mixed: the job time and the transparent colour are little-endian, the whiteness
// is big-endian. The time is converted to local time; if localtime_r fails, jobDate() returns
// null.
void CZepFile::readDriverSettings(const uint8_t* p) {
  const uint32_t jobTime = load_le32(p + 2);
  const std::time_t t = static_cast<std::time_t>(jobTime);
  mHasJobDate = localtime_r(&t, &mJobDate) != nullptr;
  mSaturation = p[6];
  mContrast = p[7];
  mInkVolume = p[8];
  mFixedInkLimit1 = p[9] == 1 ? 1 : 0;
  mFixedInkLimit2 = p[9] == 2 ? 1 : 0;
  mUniDirectional = p[10];
  mMaterialBlackOff = p[11];
  mGreyLut = p[12] & 1;
  mBlackOnly = p[12] & 2;
  mMask = p[13];
  mPassCount = p[14];
  mHighlight = p[15];
  mTransparentOn = p[16];
  // Example: bytes 0x11, 0x22 and 0x33 give 0x332211.
  mTransparentColour = static_cast<uint32_t>(load_le16(p + 17)) | static_cast<uint32_t>(p[19]) << 16;
  mTolerance = p[20];
  mChoke = p[21];
  mWhiteKeyValue = p[22];
  mWhiteness = load_be16(p + 23);
  // The balances are signed bytes: 0xFF reads as -1.
  mCyanBalance = static_cast<int8_t>(p[25]);
  mMagentaBalance = static_cast<int8_t>(p[26]);
  mYellowBalance = static_cast<int8_t>(p[27]);
  mBrightness = p[28];
  mMinimumWhite = p[29];
  // Each flag keeps its own bit value, so mEco is 0 or 2 and mNonBleed is 0 or 4; callers should
  // test them for non-zero.
  mWhiteCorrection = p[30] & 1;
  mEco = p[30] & 2;
  mNonBleed = p[30] & 4;
  mBlackBalance = static_cast<int8_t>(p[31]);
}

void CZepFile::readDriverSettings2(const uint8_t* p) {
  // 0xFE marks a setting the job leaves unset and is read as 0; every other value is kept.
  auto unset = [](uint8_t v) { return v == 0xFE ? 0 : v; };
  mNotHighQuality = p[6];
  mSpecialBalance1 = static_cast<int8_t>(p[7]);
  mSpecialBalance2 = static_cast<int8_t>(p[8]);
  mPrintMethod = p[14];
  mNaturalColour = p[15];
  mRollKind = p[16];
  mFinishingLevel = unset(p[18]);
  mAntiBlur = unset(p[19]);
  mWhiteEnhance = unset(p[20]);
  mWhiteCommand = unset(p[21]);
}

bool CZepFile::addEntry(int32_t layer, int32_t info) {
  // The check comes before the push, so the list can reach kMaxLayers + 1 entries.
  if (mLayerEntries > rd::kMaxLayers) return false;
  mLayerOfEntry.push_back(layer);
  mInfoOfEntry.push_back(info);
  ++mLayerEntries;
  return true;
}

// Step 6 reads the entry list that step 2 has just extended, and step 7 reads the line-buffer size
// as it stands after step 4. An illegal raster direction is recorded, but the later steps still
// run before the code is returned.
int CZepFile::readGraphicsStart(_ZEP_LOAD_PARAM& load, char* message, bool analyseOnly) {
  const uint8_t* p = load.payload;
  // 1. White kind, and the colour layer of a mixed-depth job that the
  // previous layer already carried.
  if (p[13] != 5) {
    mLayerWhiteKind = p[1];
  } else if (p[1] == 0) {
    // A p[13] of 5 means 1-bit colour and 1-bit white. Such a colour layer after a layer whose
    // depth fields were both 0 is marked to be skipped, and the function returns before any entry
    // or later setting is touched.
    if (mLayers >= 1 && mColourDots2Bit == 0 && mWhiteDots2Bit == 0) {
      mSkipLayer = 1;
      return 0;
    }
    mLayerWhiteKind = 0;
  }
  if (p[1] != 0) mWhitePlanCode = p[2];

  // 2. One entry per repetition of the layer.
  const int32_t info = (p[15] << 4) | (p[0] != 0 ? 1 : 0) | (p[1] != 0 ? 2 : 0);
  // A p[3] of 0 adds no entry. Example info word: p[0] 1, p[1] 0 and p[15] 2 give 0x21.
  for (int i = 0; i < p[3]; ++i) {
    if (!addEntry(mLayers, info)) return fail(message, rd::kColourPlaneMemory, "too many layers");
  }

  // 3. Resolution.
  mHorizontalDpi = load_be16(p + 6);
  // The index changes only for a layer with colour or white. Example: 1200 x 900 gives 2; 600
  // horizontal gives 0; 1200 x 1200 gives 1, or 4 when mNotHighQuality is 0.
  mVerticalDpi = load_be16(p + 8);
  if (p[0] != 0 || p[1] != 0) {
    if (mHorizontalDpi == 600) {
      mResolutionIndex = 0;
    } else if (mVerticalDpi == 600) {
      mResolutionIndex = 3;
    } else if (mVerticalDpi == 900) {
      mResolutionIndex = 2;
    } else {
      mResolutionIndex = mNotHighQuality ? 1 : 4;
    }
  }

  // 4. Raster direction and the layer's buffers.
  int result = 0;
  if (p[5] >= 2) result = fail(message, -44, "illegal raster direction command");
  load.rasterDirection = p[5];
  if (analyseOnly) {
    // loadElements stops after this command, so no layer buffers are made when analysing.
    load.analysisEnded = 1;
  } else {
    load.currentLine = 0;
    load.compressionMode = 1;
    const int r = MakeRasterBuffer(load, p[1], message);
    if (r < 0) return r;
  }

  // 5. Multiple pass.
  if (mInkFlags < 16 || p[0] != 0) {
    // Set by colour layers, or by any layer when the ink flags are below 16; a value of 2 is
    // cleared for a high-quality white job on roll film.
    mMultiplePass = p[10];
    if (p[10] == 2 && mJobWhiteKind == 3 && mNotHighQuality == 0) mMultiplePass = 0;
  }

  // 6. Divide or pause, decided by the entry before the last.
  if (p[11] != 0 && mLayerEntries >= 2) {
    // With p[3] of 1 this is the previous layer's entry. A white layer after anything but a
    // colour-only entry (low nibble 1) divides; in every other case the values become a pause.
    const int before = mInfoOfEntry[static_cast<std::size_t>(mLayerEntries) - 2];
    if (p[1] != 0 && (before & 0x0F) != 1) {
      mDivide = p[11];
      mDivideSpan = p[12];
    } else {
      mPause = p[11];
      mPauseSpan = p[12];
    }
  }

  // 7. Dot depth and the row width it implies.
  mColourDots2Bit = p[13] & 3;
  mWhiteDots2Bit = (p[13] >> 2) & 3;
  const int32_t lineBytes = load.lineBufferSize;
  // With 2-bit dots the line bytes are rounded up to a multiple of 4; otherwise they are rounded
  // up to a multiple of 8 and halved. Example: 101 gives 104 or 52.
  mRowWidth = (mColourDots2Bit != 0 || mWhiteDots2Bit != 0) ? (lineBytes + 3) / 4 * 4 : (lineBytes + 7) / 8 * 4;

  // 8. Black enhance and white pass step.
  if ((p[14] & 1) != 0) mBlackEnhance = p[12] < 26 ? 1 : p[12] < 46 ? 2 : p[12] < 71 ? 3 : 4;
  // Black enhance is graded by p[12]: 0..25 give 1, 26..45 give 2, 46..70 give 3, and higher
  // values give 4. The white pass step sits in bits 1..4 of p[14] and lets readDotCounts scale
  // white by mWhiteness.
  mWhitePassStep = (p[14] >> 1) & 15;
  return result;
}

// The rates depend on whether the vertical resolution is 1200 dpi. An unknown channel sets the
// error result, but the loop goes on and the totals are still stored.
int CZepFile::readDotCounts(const uint8_t* p, uint32_t length, char* message) {
  int result = 0;
  const bool fine = mVerticalDpi == 1200;
  if (length == 136) {
    mWhiteInk = load_be32(p + 128);
    mColourInk = load_be32(p + 132);
    return 0;
  }
  if (length == 64) {
    uint64_t whiteDots = 0;
    uint64_t colourDots = 0;
    uint64_t directWhite = 0;
    uint64_t directColour = 0;
    // Each record is a little-endian channel at offset 0 and a big-endian count at offset 4. The
    // direct channels 256..263 are added after conversion, without scaling.
    for (int i = 0; i < 8; ++i) {
      const uint16_t channel = load_le16(p + 8 * i);
      const uint32_t count = load_be32(p + 8 * i + 4);
      if (channel <= 3) {
        whiteDots += count;
      } else if (channel <= 7) {
        colourDots += count;
      } else if (channel >= 256 && channel <= 259) {
        directWhite += count;
      } else if (channel >= 260 && channel <= 263) {
        directColour += count;
      } else {
        result = fail(message, -35, "undefine dot count mode command");
      }
    }
    const double rw = fine ? 2e-5 : 3.8e-5;
    const double rc = fine ? 1.6e-5 : 3.8e-5;
    const uint64_t w = whiteDots == 0 ? 0 : static_cast<uint64_t>(static_cast<double>(whiteDots) * rw + 200);
    const uint64_t c = colourDots == 0 ? 0 : static_cast<uint64_t>(static_cast<double>(colourDots) * rc + 60);
    // Example: at 1200 dpi, 10,000,000 white dots give 200 + 200 = 400, and (400 + 5) / 10 = 40.
    mWhiteInk = static_cast<uint32_t>((directWhite + w + 5) / 10);
    mColourInk = static_cast<uint32_t>((directColour + c + 5) / 10);
    return result;
  }
  // 128: eight records of large, medium and small counts.
  uint64_t wl = 0, wm = 0, ws = 0, cl = 0, cm = 0, cs = 0;
  // Each 16-byte record holds a channel byte at 0 and big-endian large, medium and small counts at
  // 4, 8 and 12.
  for (int i = 0; i < 8; ++i) {
    const uint8_t channel = p[16 * i];
    const uint64_t l = load_be32(p + 16 * i + 4);
    const uint64_t m = load_be32(p + 16 * i + 8);
    const uint64_t s = load_be32(p + 16 * i + 12);
    if (channel <= 3) {
      wl += l;
      wm += m;
      ws += s;
    } else if (channel <= 7) {
      cl += l;
      cm += m;
      cs += s;
    } else {
      result = fail(message, -35, "undefine dot count mode command");
    }
  }
  if (!usesPlainWhitePlan(mWhitePlanCode)) {
    const double f = highlightFactor(mHighlight);
    wl = static_cast<uint64_t>(static_cast<double>(wl) * f);
    wm = static_cast<uint64_t>(static_cast<double>(wm) * f);
    ws = static_cast<uint64_t>(static_cast<double>(ws) * f);
  }
  if (mWhitePassStep > 0) {
    const uint64_t whiteness = static_cast<uint64_t>(mWhiteness);
    // Example: a whiteness of 80 keeps 80 of every 100 white dots, applied after the highlight
    // factor.
    wl = wl * whiteness / 100;
    wm = wm * whiteness / 100;
    ws = ws * whiteness / 100;
  }
  const double WL = static_cast<double>(wl), WM = static_cast<double>(wm), WS = static_cast<double>(ws);
  const double CL = static_cast<double>(cl), CM = static_cast<double>(cm), CS = static_cast<double>(cs);
  double white = 0;
  double colour = 0;
  // Only this branch zero-checks; the other always adds its constants, so zero counts still give
  // 20 white and 6 colour. Example: 1,000,000 large 1-bit white dots give 20 + 200 = 220, which
  // becomes 22.
  if (fine) {
    if (mWhiteDots2Bit != 0) {
      white = (wl | wm | ws) == 0 ? 0 : WS * 4e-6 + (WL * 2e-5 + WM * 1e-5) + 200;
    } else {
      white = wl == 0 ? 0 : WL * 2e-5 + 200;
    }
    if (mColourDots2Bit != 0) {
      colour = (cl | cm | cs) == 0 ? 0 : CS * 3.2e-6 + (CL * 1.6e-5 + CM * 8e-6) + 60;
    } else {
      colour = cl == 0 ? 0 : CL * 1.6e-5 + 60;
    }
  } else {
    white = mWhiteDots2Bit != 0 ? WS * 9.92e-6 + (WL * 3.8e-5 + WM * 2e-5) + 200 : WL * 3.8e-5 + 200;
    colour = mColourDots2Bit != 0 ? CS * 9.92e-6 + (CL * 3.8e-5 + CM * 2e-5) + 60 : CL * 3.8e-5 + 60;
  }
  mWhiteInk = static_cast<uint32_t>((static_cast<uint64_t>(white) + 5) / 10);
  mColourInk = static_cast<uint32_t>((static_cast<uint64_t>(colour) + 5) / 10);
  return result;
}

int CZepFile::GetLayerCount() const {
  // Example: 3 entries report 2, 1 entry reports 1, and 0 entries report 0.
  return mLayerEntries >= 2 ? mLayerEntries - 1 : mLayerEntries;
}

int CZepFile::GetLayerInfo(int entry) const {
  if (entry < 0 || entry >= mLayerEntries) return 0;
  return mInfoOfEntry[static_cast<std::size_t>(entry)];
}

int CZepFile::GetPrintTime() const {
  const bool printsWhite = (mInkFlags & 0x0F) != 0;
  // The finishing passes (e) are taken from the pass count and then counted as 10 each.
  const int e = mFinishingLevel >= 3 && printsWhite ? 2 : mFinishingLevel > 0 ? 1 : 0;
  const int k = mWhitePlanCode == 35 ? 12 : mWhitePlanCode == 60 ? 14 : mWhitePlanCode == 59 ? 15 : 10;
  const int q = mPassCount - e;
  // Example: 12 passes, no finishing, an unlisted plan code and no multiple pass give 120;
  // unidirectional printing doubles that to 240, and times 2.5 gives 600. With multiple pass, (12
  // - 8) * 10 + 80 is also 120.
  int t = (mMultiplePass ? (q - 8) * k + 80 : q * k) + 10 * e;
  if (mUniDirectional) t *= 2;
  return static_cast<int>(t * 2.5);
}

// Example: kOpenFailed gives 3, kEmptyFile gives 5, kEmptyPath gives 2, and an unlisted negative
// code such as kIllegalCommand gives 1.
int CZepFile::ErrMsg(int code) {
  if (code >= 0) return 0;
  switch (code) {
    case -602:
    case -91:
    case -90:
      return 4;
    case -601:
    case -600:
    case -503:
    case -501:
      return 2;
    case -97:
      return 5;
    case -20:
      return 3;
    default:
      return 1;
  }
}

// The planes stay owned by this object and last until the next load, freeImages or destruction.
const uint16_t* CZepFile::colourPlanes(int layer) const {
  if (layer < 0 || static_cast<std::size_t>(layer) >= mColourPlanes.size()) return nullptr;
  return mColourPlanes[static_cast<std::size_t>(layer)].get();
}

const uint16_t* CZepFile::whitePlane(int layer) const {
  // Null means either that there is no such layer or that the layer has no white plane.
  if (layer < 0 || static_cast<std::size_t>(layer) >= mWhitePlanes.size()) return nullptr;
  return mWhitePlanes[static_cast<std::size_t>(layer)].get();
}
