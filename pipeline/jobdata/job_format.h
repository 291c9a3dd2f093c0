// Framing of the printer's job data: element markers, block sizes, command
// codes, the command templates and the word checksum shared by every writer.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qvr::jobformat {

// Zero bytes before the job start block, and the block size the whole job is
// aligned to (plus one more block of zeros after the end block).
inline constexpr std::size_t kLeadInZeros = 2432;
inline constexpr std::size_t kJobBlock = 2048;
inline constexpr std::size_t kMaxZeroRun = 4968;

inline constexpr std::size_t kStartBlockSize = 32;
inline constexpr std::size_t kEndBlockSize = 16;
inline constexpr std::size_t kCommandHeaderSize = 8;
inline constexpr std::size_t kChecksumPacketSize = 16;
inline constexpr std::size_t kLayoutBodySize = 32;
inline constexpr std::size_t kGraphicsStartSize = 16;

// The end block's trailer size is a u16: layout, dot counts and the preview
// that stands in the trailer must fit together.
inline constexpr std::uint32_t kMaxTrailerSize = 0xFFFF;
inline constexpr std::uint32_t kTrailerBase = 152;          // 0x0054 header + 0x0053 command
inline constexpr std::uint32_t kTrailerPerLayer = 32;       // one layout body
inline constexpr std::uint32_t kTrailerSpecialDots = 48;    // 0x00A6 command
inline constexpr std::uint32_t kTrailerFinishingDots = 76;  // 0x00A7 command

inline constexpr std::uint8_t kEscape = 0x1B;
inline constexpr std::uint8_t kSharp = 0x23;

// Ink flags of the job start block.
inline constexpr std::uint8_t kInkWhite = 0x04;
inline constexpr std::uint8_t kInkColour = 0x10;
inline constexpr std::uint8_t kInkFinishing = 0x20;
inline constexpr std::uint8_t kInkSpecial = 0x40;
inline constexpr std::uint8_t kInkFluorescent = 0x60;

enum Command : std::uint16_t {
  kCmdPlaten = 0x0004,
  kCmdPrintCount = 0x0005,
  kCmdJobComment = 0x0006,
  kCmdHeadMoveMode = 0x0008,
  kCmdCompression = 0x000B,
  kCmdFileName = 0x0021,
  kCmdJobName = 0x0022,
  kCmdWhiteCommand = 0x0024,
  kCmdWithRoll = 0x002B,
  kCmdDriverSettings2 = 0x002C,
  kCmdDriverSettings = 0x002D,
  kCmdChecksumPacket = 0x0031,
  kCmdJobChecksumPacket = 0x0032,
  kCmdSpecialPrintSettings = 0x0033,
  kCmdPlatenName = 0x0034,
  kCmdGraphicsStart = 0x0050,
  kCmdGraphicsEnd = 0x0051,
  kCmdReserved52 = 0x0052,
  kCmdDotCounts = 0x0053,
  kCmdLayout = 0x0054,
  kCmdLine = 0x0056,
  kCmdPreview = 0x0065,
  kCmdOutputKind = 0x006F,
  kCmdEnvironmentVersions = 0x0070,
  kCmdEnvironmentSystem = 0x0071,
  kCmdEnvironmentSender = 0x0075,
  kCmdSenderFlag = 0x008D,
  kCmdFastMode = 0x0090,
  kCmdDotCountsSpecial = 0x00A6,
  kCmdDotCountsFinishing = 0x00A7,
  kCmdPlatenHeight = 0x00B5,
};

// Payload lengths of the fixed-size commands.
inline constexpr std::uint32_t kDotCountsLength = 136;
inline constexpr std::uint32_t kDotCountsSpecialLength = 40;
inline constexpr std::uint32_t kDotCountsFinishingLength = 68;
inline constexpr std::uint32_t kMaxJobNameBytes = 127;
inline constexpr std::uint32_t kMaxPlatenNameBytes = 32;

// Raster commands by plane index (lineFlag clear) and the white-layer coding
// of planes 0 to 3 (lineFlag set).
inline constexpr std::uint16_t kRasterCodes[10] = {0x57, 0x58, 0x59, 0x5A, 0xAB, 0xAC, 0x63, 0x64, 0x93, 0x94};
inline constexpr std::uint16_t kWhiteLayerRasterCodes[4] = {0x5B, 0x5C, 0x5D, 0x5E};

// Returns true for every raster command code a job may carry.
constexpr bool isRasterCode(std::uint16_t code) {
  return (code >= 0x57 && code <= 0x64) || code == 0x93 || code == 0x94 || (code >= 0xAB && code <= 0xAE);
}

// Returns n rounded up to the next multiple of 4: commands are padded as a whole.
constexpr std::uint32_t padded4(std::uint32_t n) {
  return (n + 3u) & ~3u;
}

// Returns the 32-bit sum of the bytes read as big-endian words from the first
// byte on; a short last word counts as padded with zeros.
constexpr std::uint32_t wordChecksum(const std::uint8_t* p, std::size_t n) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += static_cast<std::uint32_t>(p[i]) << (24 - 8 * (i % 4));
  return sum;
}

// The word checksum and the 32-bit byte sum of the same bytes in one pass:
// the sums of the bytes at each place in the word (0 to 3 from the first
// byte), sixteen bytes at a time with SSE2 where the processor has it, give
// both.
inline void wordAndByteSums(const std::uint8_t* p, std::size_t n, std::uint32_t* word, std::uint32_t* bytes) {
  std::uint64_t place[4] = {0, 0, 0, 0};
  std::size_t i = 0;
#ifdef __SSE2__
  if (n >= 16) {
    const __m128i zero = _mm_setzero_si128();
    __m128i sums[4] = {zero, zero, zero, zero};
    for (; i + 16 <= n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      for (int k = 0; k < 4; ++k) {
        const __m128i mask = _mm_set1_epi32(static_cast<int>(0xFFu << (8 * k)));
        sums[k] = _mm_add_epi64(sums[k], _mm_sad_epu8(_mm_and_si128(v, mask), zero));
      }
    }
    for (int k = 0; k < 4; ++k) {
      place[k] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums[k])) +
                 static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums[k], sums[k])));
    }
  }
#endif
  for (; i < n; ++i) place[i % 4] += p[i];
  *word = static_cast<std::uint32_t>((place[0] << 24) + (place[1] << 16) + (place[2] << 8) + place[3]);
  *bytes = static_cast<std::uint32_t>(place[0] + place[1] + place[2] + place[3]);
}

}  // namespace qvr::jobformat

// Command templates. The start template is the first 8 bytes of the job start
// block, the end template the first 8 bytes of the job end block.
inline constexpr std::uint8_t ZECMD_START[8] = {0x1B, 0x7C, 0x31, 0x30, 0x40, 0x0C, 0x50, 0x00};
inline constexpr std::uint8_t ZECMD_END[8] = {0x1B, 0x7C, 0x31, 0x30, 0x24, 0x00, 0x00, 0x00};
inline constexpr std::uint8_t ZECMD_COMPRESSION_OFF[16] = {0x23, 0x23, 0x00, 0x0B, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr std::uint8_t ZECMD_COMPRESSION_TIFF[16] = {0x23, 0x23, 0x00, 0x0B, 0, 0, 0, 8, 1, 0, 0, 0, 0, 0, 0, 0};
inline constexpr std::uint8_t ZECMD_COMPRESSION_ZLIB[16] = {0x23, 0x23, 0x00, 0x0B, 0, 0, 0, 8, 2, 0, 0, 0, 0, 0, 0, 0};
inline constexpr std::uint8_t ZECMD_HEADFASTMOVE_OFF[8] = {0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr std::uint8_t ZECMD_HEADFASTMOVE_ON[8] = {1, 0, 0, 0, 0, 0, 0, 0};
// Raster headers: "##" and the plane's command code.
inline constexpr std::uint8_t ZECMD_K[4] = {0x23, 0x23, 0x00, 0x57};
inline constexpr std::uint8_t ZECMD_Y[4] = {0x23, 0x23, 0x00, 0x58};
inline constexpr std::uint8_t ZECMD_C[4] = {0x23, 0x23, 0x00, 0x59};
inline constexpr std::uint8_t ZECMD_M[4] = {0x23, 0x23, 0x00, 0x5A};
inline constexpr std::uint8_t ZECMD_W1[4] = {0x23, 0x23, 0x00, 0x5B};
inline constexpr std::uint8_t ZECMD_W2[4] = {0x23, 0x23, 0x00, 0x5C};
inline constexpr std::uint8_t ZECMD_W3[4] = {0x23, 0x23, 0x00, 0x5D};
inline constexpr std::uint8_t ZECMD_W4[4] = {0x23, 0x23, 0x00, 0x5E};
inline constexpr std::uint8_t ZECMD_W4CH_A[4] = {0x23, 0x23, 0x00, 0x63};
inline constexpr std::uint8_t ZECMD_W4CH_B[4] = {0x23, 0x23, 0x00, 0x64};
inline constexpr std::uint8_t ZECMD_FF1[4] = {0x23, 0x23, 0x00, 0x93};
inline constexpr std::uint8_t ZECMD_FF2[4] = {0x23, 0x23, 0x00, 0x94};
inline constexpr std::uint8_t ZECMD_S1[4] = {0x23, 0x23, 0x00, 0xAB};
inline constexpr std::uint8_t ZECMD_S2[4] = {0x23, 0x23, 0x00, 0xAC};
