// The job stream writer: header, layer and trailer commands of the job format.
#include "pipeline/jobdata/job_writer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "pipeline/jobdata/job_format.h"
#include "pipeline/jobdata/preview_fit.h"
#include "pipeline/jobdata/preview_image.h"
#include "pipeline/options/environment.h"
#include "platform/byte_order.h"


// State of one command writer, made by OpenZESendCmd and freed by CloseZESendCmd. Every send goes
// through its callback. The checksum, size and per-layer fields accumulate across calls, and
// sendGraphicsStart resets the per-layer ones at the start of each layer.
struct _SENDCMD_PARAM {
  // Handed back unchanged to the callback on every send; the writer never reads it.
  void* user;
  SENDDATA_CALLBACK callback;
  // Raised before each checksum packet in mode 1, so the first packet carries 1.
  uint32_t packetNumber;
  // 0 sends no checksum packets and 1 sends one after each checksummed command. Any other value
  // makes account return -445, but the sums still accumulate.
  int8_t checksumMode;
  // Used only as a 0/1 byte in the special print settings payload.
  int8_t secondChecksumFlag;
  // Wrapping 32-bit total of the word checksums of every checksummed command and packet;
  // ZESendJobChkSumCmd sends it.
  uint32_t wordChecksum;
  // Stream for layer commands; the platen height, layout, dot counts, preview, end block and job
  // checksum always go to stream 0.
  int32_t stream;
  // Cleared just after the graphics start command is accounted, so it covers only the layer's
  // later commands.
  uint32_t byteSum;
  // Bytes of the current layer from graphics start on, including checksum packets; the layout body
  // carries it.
  uint32_t layerBytes;
  // Every byte this writer has sent or accounted; GetZESendSize returns it.
  uint32_t size;
  uint32_t lineCommands;
  // 1 from graphics start until the first raster command. It starts at 0 because the struct is
  // value-initialised.
  uint8_t nothingPrinted;
  // While nothing is printed, each line command overwrites this, so it ends as the line number
  // sent just before the first raster.
  int32_t firstPrintedLine;
  // Set by the start block and repeated in the end block; it stays 0 on a writer that never sent a
  // start block.
  uint32_t jobTime;
  // Copy of the last graphics start payload, reused as the first 16 bytes of the layout body.
  uint8_t graphicsStart[16];
  // Trailer bytes this writer has put on stream 0 before the preview (layout
  // header with its bodies, dot counts), so that a preview in the trailer can
  // be fitted into what the end block's u16 trailer size leaves.
  bool trailerStarted;
  // Only grows. It holds the layout header with room for all bodies, plus each dot-count command.
  uint32_t trailerBytes;
};

namespace {

namespace jf = qvr::jobformat;
using qvr::store_be16;
using qvr::store_be32;
using qvr::store_le32;

// The all-ones pointer returned when opening fails; valid() rejects it together with null at every
// entry point.
_SENDCMD_PARAM* const kInvalidWriter = reinterpret_cast<_SENDCMD_PARAM*>(~std::uintptr_t{0});

// Optional clock override set by setJobClock; null means std::time.
std::atomic<qvr::JobClock> gJobClock{nullptr};

bool valid(const _SENDCMD_PARAM* w) {
  return w != nullptr && w != kInvalidWriter;
}

// time_t is cut to its low 32 bits.
uint32_t jobClockNow() {
  const qvr::JobClock clock = gJobClock.load(std::memory_order_acquire);
  if (clock != nullptr) return clock();
  return static_cast<uint32_t>(std::time(nullptr));
}

// Submode 4 counts as both special and finishing, so both predicates below hold for it.
bool isSpecialOrFluor(PRINT_SUBMODE m) {
  return m == 1 || m == 2 || m == 4;
}
bool isSpecial(PRINT_SUBMODE m) {
  return m == 1 || m == 4;
}
bool isFluor(PRINT_SUBMODE m) {
  return m == 2;
}
bool isFinishing(PRINT_SUBMODE m) {
  return m == 3 || m == 4;
}

// The flush flag is always 0 here; only ZESendTempFileData asks for a flush.
int emit(_SENDCMD_PARAM* w, int stream, const uint8_t* bytes, std::size_t n, bool pad) {
  return w->callback(bytes, static_cast<int>(n), w->user, pad ? 1 : 0, stream, 0);
}

// Counts a checksummed command of n bytes whose word checksum is s and byte
// sum is bytes; sends the checksum packet in mode 1. The packet belongs to
// the command before it, so it counts into the layer block as well.
int account(_SENDCMD_PARAM* w, uint32_t s, uint32_t bytes, uint32_t n) {
  int result = 0;
  // The packet holds the packet number at byte 6 and the command's checksum at byte 10, both
  // big-endian. Its own checksum is then added to s, so the job checksum also covers the packet.
  if (w->checksumMode == 1) {
    w->packetNumber += 1;
    uint8_t packet[jf::kChecksumPacketSize] = {0x23, 0x23, 0x00, 0x31, 0x00, 0x08};
    store_be32(packet + 6, w->packetNumber);
    store_be32(packet + 10, s);
    // A failed packet send still updates all sums and sizes; only the result reports it.
    if (emit(w, w->stream, packet, sizeof packet, true) < 0) result = -444;
    s += jf::wordChecksum(packet, sizeof packet);
    w->size += jf::kChecksumPacketSize;
    w->layerBytes += jf::kChecksumPacketSize;
  } else if (w->checksumMode != 0) {
    result = -445;
  }
  w->wordChecksum += s;
  w->byteSum += bytes;
  w->layerBytes += jf::padded4(n);
  w->size += jf::padded4(n);
  return result;
}

// Wraps modulo 2^32.
uint32_t byteSum(const uint8_t* p, std::size_t n) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += p[i];
  return sum;
}

// Sends one whole command on the writer's stream and checksums it. Returns 0,
// failCode when the send failed, or the checksum result.
int sendChecked(_SENDCMD_PARAM* w, const uint8_t* bytes, std::size_t n, int failCode) {
  // When the send fails the command is never checksummed, so the sums leave it out.
  if (emit(w, w->stream, bytes, n, true) < 0) return failCode;
  return ZEChksum(w, bytes, static_cast<int>(n));
}

// Builds "##", code and length, then the payload, into a command buffer.
std::vector<uint8_t> command(uint16_t code, const uint8_t* payload, uint32_t length) {
  // The buffer is zero-filled; a zero length needs no payload pointer. Code and length are
  // big-endian, and length excludes the header.
  std::vector<uint8_t> cmd(jf::kCommandHeaderSize + length, 0);
  cmd[0] = jf::kSharp;
  cmd[1] = jf::kSharp;
  store_be16(cmd.data() + 2, code);
  store_be32(cmd.data() + 4, length);
  if (length > 0) std::memcpy(cmd.data() + jf::kCommandHeaderSize, payload, length);
  return cmd;
}

// Writes the 8-byte command header. Example: a line command has length 8 and 16 bytes in all.
void header(uint8_t out[8], uint16_t code, uint32_t length) {
  out[0] = jf::kSharp;
  out[1] = jf::kSharp;
  store_be16(out + 2, code);
  store_be32(out + 4, length);
}

// Sends a command in two calls (header, then the variable part) and
// checksums both together. Returns 0, headFail, bodyFail or the checksum result.
int sendSplit(_SENDCMD_PARAM* w, int stream, uint16_t code, const uint8_t* body, uint32_t length, int headFail,
              int bodyFail) {
  uint8_t head[jf::kCommandHeaderSize];
  header(head, code, length);
  // The header goes unpadded and the body padded, so any padding follows the whole command.
  if (emit(w, stream, head, sizeof head, false) < 0) return headFail;
  if (emit(w, stream, body, length, true) < 0) return bodyFail;
  // The header is whole words, so its checksum and the body's simply add.
  return account(w, jf::wordChecksum(head, sizeof head) + jf::wordChecksum(body, length),
                 byteSum(head, sizeof head) + byteSum(body, length), jf::kCommandHeaderSize + length);
}

// Code 0 gives 600, 4 gives 900 and any other code 1200. verticalDpi also maps 2 to 300, so code 2
// gives 1200 across but 300 down.
uint16_t horizontalDpi(uint32_t code) {
  return code == 0 ? 600 : code == 4 ? 900 : 1200;
}
uint16_t verticalDpi(uint32_t code) {
  return code == 2 ? 300 : code == 0 ? 600 : code == 4 ? 900 : 1200;
}

// A fixed header keeps the colour base. Otherwise inkMode picks the base, and inkMode 4 clears it.
// The submode bits are ORed on top in every case.
uint8_t inkFlags(const PRINT_INFO& p) {
  uint8_t flags = jf::kInkColour;
  if (!p.fixedHeader) {
    switch (p.inkMode) {
      case 1:
        flags = jf::kInkWhite;
        break;
      case 2:
        flags = jf::kInkWhite | jf::kInkColour;
        break;
      case 4:
        flags = 0;
        break;
      default:
        flags = jf::kInkColour;
        break;
    }
  }
  if (isFinishing(p.subMode)) flags |= jf::kInkFinishing;
  if (isSpecial(p.subMode)) flags |= jf::kInkSpecial;
  if (isFluor(p.subMode)) flags |= jf::kInkFluorescent;
  return flags;
}

// Fills the ZECMD_START template: time at byte 8 in little-endian, then ink flags, the two layer
// counts and the preview mode. It sets jobTime, which the end block repeats.
int sendStartBlock(_SENDCMD_PARAM* w, const PRINT_INFO& p, const OUTPUT_INFO& o, uint8_t layers, uint8_t total) {
  uint8_t block[jf::kStartBlockSize] = {};
  std::memcpy(block, ZECMD_START, sizeof ZECMD_START);
  w->jobTime = jobClockNow();
  store_le32(block + 8, w->jobTime);
  block[12] = inkFlags(p);
  block[13] = layers;
  block[14] = total;
  block[15] = static_cast<uint8_t>(o.previewMode);
  return sendChecked(w, block, sizeof block, -415);
}

// Three commands are sent; each is tried even after a failure, and the last failure code is
// returned.
int sendEnvironment(_SENDCMD_PARAM* w, const PRINT_INFO&, const OUTPUT_INFO& o) {
  int result = 0;
  uint8_t kind[4] = {static_cast<uint8_t>(o.previewMode == 1 ? 1 : 0)};
  auto cmd = command(jf::kCmdOutputKind, kind, sizeof kind);
  if (int r = sendChecked(w, cmd.data(), cmd.size(), -480); r < 0) result = r;

  // Reads at least 74 bytes of environment. The three little-endian words at 4 are rewritten
  // big-endian, bytes 16 to 67 are copied raw, and the three little-endian halfwords at 68 go
  // big-endian at 52.
  const uint8_t* env = o.environment;
  uint8_t versions[16] = {env[0]};
  for (int i = 0; i < 3; ++i) store_be32(versions + 4 + 4 * i, qvr::load_le32(env + 4 + 4 * i));
  cmd = command(jf::kCmdEnvironmentVersions, versions, sizeof versions);
  if (int r = sendChecked(w, cmd.data(), cmd.size(), -481); r < 0) result = r;

  uint8_t system[64] = {};
  std::memcpy(system, env + 16, 4 + 48);
  for (int i = 0; i < 3; ++i) store_be16(system + 52 + 2 * i, qvr::load_le16(env + 68 + 2 * i));
  system[58] = 1;
  cmd = command(jf::kCmdEnvironmentSystem, system, sizeof system);
  if (int r = sendChecked(w, cmd.data(), cmd.size(), -482); r < 0) result = r;
  return result;
}

// The record mixes byte orders: time little-endian at byte 2, whiteness big-endian at 23. The
// transparent colour's low three bytes go low byte first.
void driverSettings(const PRINT_INFO& p, const OUTPUT_INFO& o, uint32_t jobTime, uint8_t s[32]) {
  std::memset(s, 0, 32);
  s[0] = 0x00;
  s[1] = 0x07;
  store_le32(s + 2, jobTime);
  s[6] = static_cast<uint8_t>(o.saturation);
  s[7] = static_cast<uint8_t>(o.contrast);
  // Example: inkReduction 3 gives 7. Values outside 0 to 10 wrap in the byte.
  s[8] = static_cast<uint8_t>(10 - o.inkReduction);
  s[9] = static_cast<uint8_t>(o.fixedInkLimit);
  s[10] = p.uniDirection;
  s[11] = p.materialBlack ? 0 : 1;
  // Bit 0 is the grey LUT and bit 1 is inkMode 3.
  s[12] = static_cast<uint8_t>((o.greyLut ? 1 : 0) | (p.inkMode == 3 ? 2 : 0));
  s[13] = static_cast<uint8_t>(o.white.maskLevel);
  s[14] = static_cast<uint8_t>(o.white.passCount);
  s[15] = static_cast<uint8_t>(o.white.highlight);
  s[16] = o.transparentOn;
  s[17] = static_cast<uint8_t>(o.transparentColor);
  s[18] = static_cast<uint8_t>(o.transparentColor >> 8);
  s[19] = static_cast<uint8_t>(o.transparentColor >> 16);
  // The parameter record holds tolerance + 1; the job carries the tolerance.
  s[20] = static_cast<uint8_t>(o.tolerance > 0 ? o.tolerance - 1 : 0);
  s[21] = static_cast<uint8_t>(o.white.chokeX);
  s[22] = static_cast<uint8_t>(p.whiteKey + 1);
  store_be16(s + 23, static_cast<uint16_t>(o.white.whiteness));
  s[25] = static_cast<uint8_t>(o.balance[0]);
  s[26] = static_cast<uint8_t>(o.balance[1]);
  s[27] = static_cast<uint8_t>(o.balance[2]);
  s[28] = static_cast<uint8_t>(o.brightness);
  s[29] = static_cast<uint8_t>(o.white.minWhiteOption);
  s[30] = static_cast<uint8_t>((o.white.whiteCorrection ? 1 : 0) | (o.white.eco ? 2 : 0) | (o.white.nonBleed ? 4 : 0));
  s[31] = static_cast<uint8_t>(o.balance[3]);
}

// Bytes not set below stay 0xFE. Bytes 5 and 18 choose between a value and 0xFE by media kind.
void driverSettings2(const PRINT_INFO& p, const OUTPUT_INFO& o, uint8_t s[32]) {
  std::memset(s, 0xFE, 32);
  s[0] = o.divide;
  s[1] = static_cast<uint8_t>(o.divideSpan);
  s[2] = o.pause;
  s[3] = static_cast<uint8_t>(o.pauseSpan);
  s[4] = p.multiplePass;
  s[5] = p.mediaKind != 0 ? 0 : 0xFE;
  s[6] = o.highQuality ? 0 : 1;
  s[7] = static_cast<uint8_t>(o.specialBalance1);
  s[8] = static_cast<uint8_t>(o.specialBalance2);
  s[9] = static_cast<uint8_t>(p.doublePrint);
  store_be16(s + 10, horizontalDpi(o.resolution.horizontal));
  store_be16(s + 12, verticalDpi(o.resolution.vertical));
  s[14] = p.mediaKind == 2 ? 2 : 0;
  s[15] = static_cast<uint8_t>(o.naturalColor);
  s[18] = p.mediaKind == 0 ? static_cast<uint8_t>(p.finishingLevel) : 0xFE;
  s[19] = static_cast<uint8_t>(o.white.antiBlur);
  s[20] = static_cast<uint8_t>(o.white.whiteEnhance);
  s[21] = o.white.whiteCommand;
}

// Header commands after the environment, in job order; each step is tried.
int sendSettings(_SENDCMD_PARAM* w, const PRINT_INFO& p, const OUTPUT_INFO& o) {
  int result = 0;
  // The last failure wins, and later commands are still sent.
  auto keep = [&result](int r) {
    if (r < 0) result = r;
  };
  // Byte 0 is the unidirection flag, byte 1 the second-checksum flag and byte 2 is 1; the rest are
  // zero.
  uint8_t special[32] = {static_cast<uint8_t>(p.uniDirection ? 1 : 0),
                         static_cast<uint8_t>(w->secondChecksumFlag ? 1 : 0), 1};
  auto cmd = command(jf::kCmdSpecialPrintSettings, special, sizeof special);
  keep(sendChecked(w, cmd.data(), cmd.size(), -452));

  uint8_t settings[32];
  // Reads the clock afresh rather than reusing jobTime.
  driverSettings(p, o, jobClockNow(), settings);
  cmd = command(jf::kCmdDriverSettings, settings, sizeof settings);
  keep(sendChecked(w, cmd.data(), cmd.size(), -437));
  // driverSettings2 refills the whole buffer, so nothing of the first record carries over.
  driverSettings2(p, o, settings);
  cmd = command(jf::kCmdDriverSettings2, settings, sizeof settings);
  keep(sendChecked(w, cmd.data(), cmd.size(), -437));

  uint8_t platen[32] = {1, 0};
  store_be16(platen + 2, static_cast<uint16_t>(p.platenWidth));
  store_be16(platen + 4, static_cast<uint16_t>(p.platenHeight));
  store_be16(platen + 6, static_cast<uint16_t>(p.platenX));
  store_be16(platen + 8, static_cast<uint16_t>(p.platenY));
  cmd = command(jf::kCmdPlaten, platen, sizeof platen);
  keep(sendChecked(w, cmd.data(), cmd.size(), -423));

  // strnlen stops at the array size, so an unterminated name gets its full length. A name over the
  // limit gives -443 without sending, and an empty name sends nothing. The name goes without a
  // terminator.
  const std::size_t nameLength = strnlen(p.platenName, sizeof p.platenName);
  if (nameLength > jf::kMaxPlatenNameBytes) {
    keep(-443);
  } else if (nameLength > 0) {
    keep(sendSplit(w, w->stream, jf::kCmdPlatenName, reinterpret_cast<const uint8_t*>(p.platenName),
                   static_cast<uint32_t>(nameLength), -443, -479));
  }

  if (p.mediaKind != 0) {
    const uint8_t roll[8] = {1, 1};
    cmd = command(jf::kCmdWithRoll, roll, sizeof roll);
    keep(sendChecked(w, cmd.data(), cmd.size(), -476));
  }
  if (o.white.whiteCommand) {
    const uint8_t white[2] = {4, o.white.whiteCommand};
    cmd = command(jf::kCmdWhiteCommand, white, sizeof white);
    keep(sendChecked(w, cmd.data(), cmd.size(), -436));
  }
  if (p.platenHeightGiven) {
    // The platen height always belongs to the main stream.
    const uint8_t height[8] = {static_cast<uint8_t>(p.platenHeightValue)};
    cmd = command(jf::kCmdPlatenHeight, height, sizeof height);
    // Sent straight to stream 0 but still checksummed into this writer. A failed send skips the
    // checksum.
    if (emit(w, 0, cmd.data(), cmd.size(), true) < 0) {
      keep(-465);
    } else {
      keep(ZEChksum(w, cmd.data(), static_cast<int>(cmd.size())));
    }
  }
  uint8_t count[8] = {};
  // Copies above 999 are sent as 999.
  store_be16(count, static_cast<uint16_t>(p.copies > 999 ? 999 : p.copies));
  cmd = command(jf::kCmdPrintCount, count, sizeof count);
  keep(sendChecked(w, cmd.data(), cmd.size(), -475));

  // The name field is 128 bytes followed by a byte that stays zero; a name
  // running past both is not a name this system wrote, and is left out.
  const void* nameEnd = std::memchr(p.jobName, 0, sizeof p.jobName);
  // Example: no zero in the array and a nonzero end byte gives the array size plus one, so -432.
  // With a zero end byte the whole array is the name.
  const std::size_t jobNameLength = nameEnd != nullptr
                                        ? static_cast<std::size_t>(static_cast<const char*>(nameEnd) - p.jobName)
                                        : sizeof p.jobName + (p.jobNameEnd != 0 ? 1 : 0);
  if (jobNameLength > sizeof p.jobName) {
    keep(-432);
  } else if (jobNameLength > 0) {
    // The name is cut to at most kMaxJobNameBytes on a character boundary. The sent length n + 1
    // includes one zero terminator.
    const std::size_t n = qvr::utf8CutLength(p.jobName, jobNameLength, jf::kMaxJobNameBytes);
    uint8_t name[jf::kMaxJobNameBytes + 1] = {};
    std::memcpy(name, p.jobName, n);
    keep(sendSplit(w, w->stream, jf::kCmdJobName, name, static_cast<uint32_t>(n + 1), -432, -488));
  }

  if (o.white.printMethodFlag) {
    const uint8_t fast[8] = {1};
    cmd = command(jf::kCmdFastMode, fast, sizeof fast);
    keep(sendChecked(w, cmd.data(), cmd.size(), -433));
  }
  // Only 0 and 1 are accepted; they select the 8-byte off or on template.
  if (p.headFastMove > 1) {
    keep(-426);
  } else {
    cmd = command(jf::kCmdHeadMoveMode, p.headFastMove ? ZECMD_HEADFASTMOVE_ON : ZECMD_HEADFASTMOVE_OFF, 8);
    keep(sendChecked(w, cmd.data(), cmd.size(), -427));
  }
  return result;
}

// The counters are reset before sending, so the graphics start command counts into layerBytes.
// byteSum is reset afterwards, so that command is left out of it.
int sendGraphicsStart(_SENDCMD_PARAM* w, const LAYER_INFO& l, const PRINT_INFO& p, const OUTPUT_INFO& o) {
  uint8_t payload[jf::kGraphicsStartSize];
  const int setupMode = GetCustomMode();
  qvr::graphicsStartPayload(l, p, o, w->stream, setupMode, payload);
  w->layerBytes = 0;
  w->lineCommands = 0;
  w->nothingPrinted = 1;
  w->firstPrintedLine = 0;
  std::memcpy(w->graphicsStart, payload, sizeof payload);
  const auto cmd = command(jf::kCmdGraphicsStart, payload, sizeof payload);
  const int result = sendChecked(w, cmd.data(), cmd.size(), -473);
  w->byteSum = 0;
  return result;
}

// Record of one dot-count channel: channel number in host order, then the
// large, medium and small counts.
void dotRecord(uint8_t* at, uint32_t channel, uint32_t large, uint32_t medium, uint32_t small) {
  store_le32(at, channel);
  store_be32(at + 4, large);
  store_be32(at + 8, medium);
  store_be32(at + 12, small);
}

// Plane p reads the triple at 3p; plane 9 takes counts 27 to 29.
void planeRecord(uint8_t* at, uint32_t channel, const uint32_t counts[30], int plane, bool zero) {
  if (zero) {
    dotRecord(at, channel, 0, 0, 0);
  } else {
    dotRecord(at, channel, counts[3 * plane], counts[3 * plane + 1], counts[3 * plane + 2]);
  }
}

// Ink amount in hundredths of a cubic centimetre from a plane sum.
uint32_t inkAmount(float sum, float offset) {
  // Example: sum 100 with offset 60 gives (100 + 60 + 5) / 10 = 16.5, truncated to 16. A zero sum
  // gives 0 whatever the offset, as does a result that is not positive or does not fit.
  if (sum == 0.0f) return 0;
  const float amount = (sum + offset + 5.0f) / 10.0f;
  return amount > 0.0f && amount < 4294967040.0f ? static_cast<uint32_t>(amount) : 0;
}

// length must not exceed kDotCountsLength, the buffer's room. These commands are not checksummed,
// and size and trailerBytes grow even when the send fails.
int sendTrailerCommand(_SENDCMD_PARAM* w, uint16_t code, const uint8_t* payload, uint32_t length) {
  uint8_t cmd[jf::kCommandHeaderSize + jf::kDotCountsLength];
  header(cmd, code, length);
  std::memcpy(cmd + jf::kCommandHeaderSize, payload, length);
  const uint32_t n = static_cast<uint32_t>(jf::kCommandHeaderSize) + length;
  w->size += n;
  w->trailerBytes += n;
  return emit(w, 0, cmd, n, true) < 0 ? -477 : 0;
}

// Sends at most kMaxZeroRun bytes per call, padding each chunk. It stops at the first failure, so
// size counts only the chunks that were sent. Zeros are never checksummed.
int sendZeros(_SENDCMD_PARAM* w, std::size_t n) {
  static const uint8_t kZeros[jf::kMaxZeroRun] = {};
  while (n > 0) {
    const std::size_t chunk = n < sizeof kZeros ? n : sizeof kZeros;
    if (emit(w, w->stream, kZeros, chunk, true) < 0) return -416;
    w->size += jf::padded4(static_cast<uint32_t>(chunk));
    n -= chunk;
  }
  return 0;
}

}  // namespace

namespace qvr {

// Returns the previous clock; passing null goes back to std::time.
JobClock setJobClock(JobClock clock) {
  return gJobClock.exchange(clock, std::memory_order_acq_rel);
}

std::size_t utf8CutLength(const char* name, std::size_t length, std::size_t maxBytes) {
  if (length <= maxBytes) return length;
  // The first byte left out must not continue a character that starts inside
  // the kept part; a character is at most 4 bytes long.
  std::size_t n = maxBytes;
  // Example: maxBytes 4 with a 3-byte character at bytes 3 to 5. byte 4 continues it, so n drops
  // to 3, where the character starts, and 3 bytes are kept.
  for (int back = 0; back < 3 && n > 0 && (static_cast<uint8_t>(name[n]) & 0xC0) == 0x80; ++back) --n;
  if ((static_cast<uint8_t>(name[n]) & 0xC0) == 0x80) return maxBytes;  // not UTF-8 here: cut by bytes
  return n;
}

// Builds the 16-byte graphics start payload. Byte 0 is the colour flag, byte 1 the white code,
// byte 2 a plan code and bytes 6 to 9 the resolution. Later assignments override earlier ones.
void graphicsStartPayload(const LAYER_INFO& l, const PRINT_INFO& p, const OUTPUT_INFO& o, int stream, int setupMode,
                          uint8_t g[16]) {
  std::memset(g, 0, 16);
  const bool fixed = p.fixedHeader != 0;
  g[0] = fixed ? 0 : l.colorFlag;
  if (fixed) {
    g[1] = 1;
  } else if (!o.white.whiteUsed || l.whiteChannel1 < 0) {
    g[1] = 0;
  } else if (l.whiteChannel2 >= 0) {
    g[1] = 3;
  } else {
    g[1] = l.whiteMode == 0 ? 1 : 2;
  }

  static const uint8_t kPassMode4Codes[5] = {0x00, 0x0B, 0x08, 0x0C, 0x09};
  static const uint8_t kPassMode3Steps[5] = {0, 5, 2, 3, 4};
  const bool stepInRange = l.whiteStep >= 0 && l.whiteStep <= 4;
  uint8_t plan = 0;
  if (p.mediaKind != 0) {
    if (!o.highQuality && !p.multiplePass) plan = 0x3B;
  } else {
    // For step 0 with high quality, the next line replaces any pass-mode-4 code. A layer with
    // neither colour nor white at vertical code 2 then takes 0x44 over both, even on media.
    if (g[1] != 0 && o.white.passMode == 4 && stepInRange) plan = kPassMode4Codes[l.whiteStep];
    if (l.whiteStep == 0 && o.highQuality) plan = (setupMode & 4) ? 0x3B : 0x3C;
  }
  if (g[0] == 0 && g[1] == 0 && o.resolution.vertical == 2) plan = 0x44;
  g[2] = plan;

  g[3] = static_cast<uint8_t>(l.repeatCount);
  g[4] = p.compressionType == 1 ? 1 : 0;
  g[5] = 0;
  store_be16(g + 6, horizontalDpi(o.resolution.horizontal));
  store_be16(g + 8, verticalDpi(o.resolution.vertical));

  // On media, multiple pass with colour-only or white-only ink gives 3. Otherwise single-pass high
  // quality gives 2.
  const bool colourOrWhiteOnly = l.colorFlag == 1 || p.inkMode == 1;
  if (p.mediaKind != 0) {
    g[10] = (p.multiplePass && colourOrWhiteOnly) ? 3 : (!p.multiplePass && o.highQuality) ? 2 : 0;
  } else {
    g[10] = static_cast<uint8_t>(colourOrWhiteOnly && p.multiplePass ? 2 : l.whiteMode);
  }

  // In preview mode 1 side streams start at 1, so stream 1 counts as layer stream 0 and gets no
  // divide.
  const int layerStream = stream - (o.previewMode == 1 ? 1 : 0);
  // Pause wins over divide. Double print then overwrites bytes 11 and 12 when it applies.
  if (g[0] == 1 && o.pause) {
    g[11] = 1;
    g[12] = static_cast<uint8_t>(o.pauseSpan);
  } else if (o.divide && g[1] != 0 && layerStream > 0) {
    g[11] = 1;
    g[12] = static_cast<uint8_t>(o.divideSpan);
  }
  static const uint8_t kDoublePrintLevels[4] = {0, 20, 45, 70};
  if (g[0] == 1 && (p.inkMode == 0 || p.inkMode == 3) && p.doublePrint > 0 && p.doublePrint <= 3) {
    g[11] = 1;
    g[12] = kDoublePrintLevels[p.doublePrint];
    g[14] = 1;
  }
  const BINARIZATION_TYPE method = o.binarization;
  g[13] = method == 5 ? 1 : (method == 3 || method == 4) ? 5 : 0;
  // Bit 0 of [14] marks a black-enhance level in [12], bits 1 to 4 carry the
  // white pass step: both can hold at once, so the step is ORed in.
  if (g[1] != 0 && o.white.passMode == 3 && stepInRange)
    g[14] |= static_cast<uint8_t>(2 * kPassMode3Steps[l.whiteStep]);
  // Byte 15 stays 0 for a white-only layer.
  if (g[0] == 0 && g[1] == 0) {
    g[15] = isFinishing(p.subMode) ? 1 : 0;
  } else if (g[0] == 1) {
    g[15] = isSpecial(p.subMode) ? 2 : isFluor(p.subMode) ? 3 : 0;
  }
}

// Sends a preview PNG on stream 0. After the layout header has started the trailer, the PNG is
// first fitted to the room left below kMaxTrailerSize. commandSize returns header plus padded PNG,
// which the end block's preview size needs.
int sendPreviewPng(_SENDCMD_PARAM* w, const uint8_t* png, std::size_t n, uint32_t* commandSize) {
  if (!valid(w) || png == nullptr || n == 0) return -489;
  std::vector<uint8_t> fitted;
  if (w->trailerStarted) {
    // In the trailer the preview command must fit beside the layout and dot
    // counts into the end block's 16-bit trailer size.
    const uint32_t used = w->trailerBytes;
    const uint32_t room = used + jf::kCommandHeaderSize < jf::kMaxTrailerSize ? jf::kMaxTrailerSize - used : 0;
    // The room less one command header, rounded down to whole words, so the padded command still
    // fits.
    const std::size_t maxPng = room >= jf::kCommandHeaderSize ? ((room - jf::kCommandHeaderSize) & ~3u) : 0;
    if (n > maxPng) {
      std::vector<uint8_t> rgb;
      int width = 0;
      int height = 0;
      // A PNG too large is decoded and re-encoded by fitPreviewPng; failure at either step gives
      // -472.
      if (decodePngToRgb(png, n, &rgb, &width, &height) != 0) return -472;
      if (fitPreviewPng(rgb.data(), width, height, maxPng, &fitted) != 0) return -472;
      png = fitted.data();
      n = fitted.size();
    }
  }
  // Larger sizes would overflow the 32-bit header-plus-length total.
  if (n > 0xFFFFFFF0u) return -472;
  const int result = sendSplit(w, 0, jf::kCmdPreview, png, static_cast<uint32_t>(n), -490, -490);
  if (result >= 0 && commandSize != nullptr)
    *commandSize = jf::kCommandHeaderSize + jf::padded4(static_cast<uint32_t>(n));
  return result;
}

}  // namespace qvr

extern "C" {

// A null callback or a failed allocation returns kInvalidWriter with err -442. All other fields
// start at zero.
_SENDCMD_PARAM* OpenZESendCmd(void* user, SENDDATA_CALLBACK cb, int8_t checksumMode, int8_t secondChecksumFlag,
                              int stream, int* err) {
  auto* w = new (std::nothrow) _SENDCMD_PARAM{};
  if (w == nullptr || cb == nullptr) {
    delete w;
    if (err != nullptr) *err = -442;
    return kInvalidWriter;
  }
  w->user = user;
  w->callback = cb;
  w->checksumMode = checksumMode;
  w->secondChecksumFlag = secondChecksumFlag;
  w->stream = stream;
  if (err != nullptr) *err = 0;
  return w;
}

int CloseZESendCmd(_SENDCMD_PARAM* w) {
  if (!valid(w)) return -458;
  delete w;
  return 0;
}

uint32_t GetZESendSize(_SENDCMD_PARAM* w) {
  return valid(w) ? w->size : 0;
}

// Reports 1 when no raster command has been sent since the last graphics start, and 0 before any
// graphics start.
int ZEGetWhetherBeforePrint(_SENDCMD_PARAM* w, int8_t* out) {
  if (!valid(w) || out == nullptr) return -463;
  *out = static_cast<int8_t>(w->nothingPrinted);
  return 0;
}

int ZEChksum(_SENDCMD_PARAM* w, const uint8_t* bytes, int n) {
  // Zero bytes with a null pointer are allowed and count as an empty command.
  if (!valid(w) || n < 0 || (n > 0 && bytes == nullptr)) return -445;
  const std::size_t count = static_cast<std::size_t>(n);
  return account(w, jf::wordChecksum(bytes, count), byteSum(bytes, count), static_cast<uint32_t>(n));
}

// Only the stream 0 writer sends the job header: lead-in zeros, start block, environment and
// settings. Preview mode 1 stops there; otherwise the layer's graphics start and compression
// follow. Vector allocation throws become -442.
int ZESendFirstCmd(_SENDCMD_PARAM* w, LAYER_INFO layer, PRINT_INFO print, OUTPUT_INFO out, uint8_t layerCount,
                   uint8_t printedLayerTotal) {
  if (!valid(w)) return -442;
  try {
    int result = 0;
    auto keep = [&result](int r) {
      if (r < 0) result = r;
    };
    if (w->stream == 0) {
      keep(ZESendNULLCmd(w, static_cast<int>(jf::kLeadInZeros)));
      keep(sendStartBlock(w, print, out, layerCount, printedLayerTotal));
      keep(sendEnvironment(w, print, out));
      keep(sendSettings(w, print, out));
      // In preview mode 1 every layer comes from a side stream.
      if (out.previewMode == 1) return result;
    }
    keep(sendGraphicsStart(w, layer, print, out));
    keep(ZESendCompressionCmd(w, print.compressionType));
    return result;
  } catch (...) {
    return -442;
  }
}

int ZESendNULLCmd(_SENDCMD_PARAM* w, int n) {
  if (!valid(w) || n < 0) return -416;
  return sendZeros(w, static_cast<std::size_t>(n));
}

// A 16-byte command carrying the line number, cut to 16 bits, big-endian at byte 8.
int ZESendLineNoCmd(_SENDCMD_PARAM* w, int line) {
  if (!valid(w)) return -439;
  if (w->nothingPrinted) w->firstPrintedLine = line;
  w->lineCommands += 1;
  uint8_t cmd[16] = {};
  header(cmd, jf::kCmdLine, 8);
  store_be16(cmd + 8, static_cast<uint16_t>(line));
  return sendChecked(w, cmd, sizeof cmd, -440);
}

int ZESendRasterCmd(_SENDCMD_PARAM* w, const uint8_t* data, int length, int plane, int leftBytes, int rightBytes,
                    BINARIZATION_TYPE method, int8_t lineFlag) {
  if (!valid(w)) return -408;
  // Cleared before the plane check, so a rejected raster still marks the layer as printed.
  w->nothingPrinted = 0;
  if (plane < 0 || plane > 9) return -409;
  uint16_t code = 0;
  if (lineFlag) {
    // White-layer rasters exist only for planes 0 to 3; higher planes return 0 and send nothing.
    if (plane >= 4) return 0;
    code = jf::kWhiteLayerRasterCodes[plane];
  } else {
    code = jf::kRasterCodes[plane];
  }
  if (length < 0 || (length > 0 && data == nullptr)) return -410;
  const bool twoBit = method == 3 || method == 4 || (method == 5 && plane < 6);
  // Margins go from bytes to dots: 4 dots per byte for two-bit methods, 8 otherwise. Example:
  // leftBytes 10 gives 40 or 80.
  const int shift = twoBit ? 2 : 3;
  uint8_t head[12];
  header(head, code, static_cast<uint32_t>(4 + length));
  store_be16(head + 8, static_cast<uint16_t>(leftBytes << shift));
  store_be16(head + 10, static_cast<uint16_t>(rightBytes << shift));
  if (emit(w, w->stream, head, sizeof head, false) < 0) return -410;
  if (emit(w, w->stream, data, static_cast<std::size_t>(length), true) < 0) return -410;
  const std::size_t n = static_cast<std::size_t>(length);
  // The head is whole words, so the checksums of head and data simply add.
  uint32_t dataWords = 0, dataBytes = 0;
  jf::wordAndByteSums(data, n, &dataWords, &dataBytes);
  return account(w, jf::wordChecksum(head, sizeof head) + dataWords, byteSum(head, sizeof head) + dataBytes,
                 static_cast<uint32_t>(sizeof head + n));
}

// Types 0 to 2 send their fixed command; any other type gives -460 and sends nothing.
int ZESendCompressionCmd(_SENDCMD_PARAM* w, COMPRESSION_TYPE type) {
  if (!valid(w)) return -402;
  switch (type) {
    case 0:
      return sendChecked(w, ZECMD_COMPRESSION_OFF, sizeof ZECMD_COMPRESSION_OFF, -429);
    case 1:
      return sendChecked(w, ZECMD_COMPRESSION_TIFF, sizeof ZECMD_COMPRESSION_TIFF, -428);
    case 2:
      return sendChecked(w, ZECMD_COMPRESSION_ZLIB, sizeof ZECMD_COMPRESSION_ZLIB, -428);
    default:
      return -460;
  }
}

// The first printed line sits big-endian at payload byte 2.
int ZESendEndGraphicCmd(_SENDCMD_PARAM* w) {
  if (!valid(w)) return -413;
  uint8_t cmd[24] = {};
  header(cmd, jf::kCmdGraphicsEnd, 16);
  store_be16(cmd + 10, static_cast<uint16_t>(w->firstPrintedLine));
  return sendChecked(w, cmd, sizeof cmd, -474);
}

int ZESendTempFileData(_SENDCMD_PARAM* w) {
  if (!valid(w)) return -483;
  // Asks the callback, with no data, to flush this writer's stream.
  return w->callback(nullptr, 0, w->user, 0, w->stream, 1);
}

// The header announces room for every layer's body, and each layer's writer sends its own body.
// Setting trailerStarted makes a later preview get fitted. This header is not checksummed.
int ZESendJobLayoutCmd(_SENDCMD_PARAM* w, int layers) {
  if (!valid(w) || layers < 0) return -430;
  uint8_t head[jf::kCommandHeaderSize];
  header(head, jf::kCmdLayout, static_cast<uint32_t>(layers) * jf::kLayoutBodySize);
  w->size += sizeof head;
  w->trailerStarted = true;
  // The bodies come from each layer's writer; this writer accounts for their
  // room in the trailer.
  w->trailerBytes += static_cast<uint32_t>(sizeof head + static_cast<uint32_t>(layers) * jf::kLayoutBodySize);
  return emit(w, 0, head, sizeof head, true) < 0 ? -477 : 0;
}

// Body: graphics start payload, then layerBytes at 16, firstPrintedLine at 22 and lineCommands at
// 24. It goes to size only, because the layout header already reserved it in trailerBytes.
int ZESendJobLayoutCmd_BODY(_SENDCMD_PARAM* w) {
  if (!valid(w)) return -482;
  uint8_t body[jf::kLayoutBodySize] = {};
  std::memcpy(body, w->graphicsStart, sizeof w->graphicsStart);
  store_be32(body + 16, w->layerBytes);
  store_be16(body + 22, static_cast<uint16_t>(w->firstPrintedLine));
  store_be32(body + 24, w->lineCommands);
  w->size += sizeof body;
  return emit(w, 0, body, sizeof body, true) < 0 ? -483 : 0;
}

int ZESendDotNumCmd(_SENDCMD_PARAM* w, const uint32_t counts[30], const float amounts[10], int8_t lineFlag) {
  if (!valid(w) || counts == nullptr || amounts == nullptr) return -430;
  uint8_t payload[jf::kDotCountsLength] = {};
  // White layer: channels 0 to 3 take planes 0, 3, 2 and 1, and channels 4 to 7 are zero.
  // Otherwise channels 0 to 3 each carry planes 6 and 7 summed, and channels 4 to 7 take planes 0,
  // 3, 2 and 1.
  if (lineFlag) {
    static const int kWhiteLayerPlanes[4] = {0, 3, 2, 1};
    for (int ch = 0; ch < 4; ++ch)
      planeRecord(payload + 16 * ch, static_cast<uint32_t>(ch), counts, kWhiteLayerPlanes[ch], false);
    for (int ch = 4; ch < 8; ++ch) dotRecord(payload + 16 * ch, static_cast<uint32_t>(ch), 0, 0, 0);
  } else {
    for (int ch = 0; ch < 4; ++ch)
      dotRecord(payload + 16 * ch, static_cast<uint32_t>(ch), counts[18] + counts[21], counts[19] + counts[22],
                counts[20] + counts[23]);
    static const int kColourPlanes[4] = {0, 3, 2, 1};
    for (int i = 0; i < 4; ++i)
      planeRecord(payload + 16 * (4 + i), static_cast<uint32_t>(4 + i), counts, kColourPlanes[i], false);
  }
  // The white amount is taken four times, with offset 200; the colour amount uses offset 60. They
  // go at payload bytes 128 and 132.
  const float white = (amounts[6] + amounts[7]) * 4.0f;
  const float colour = ((amounts[0] + amounts[3]) + amounts[2]) + amounts[1];
  store_be32(payload + 128, inkAmount(white, 200.0f));
  store_be32(payload + 132, inkAmount(colour, 60.0f));
  return sendTrailerCommand(w, jf::kCmdDotCounts, payload, sizeof payload);
}

int ZESendDotNum2Cmd(_SENDCMD_PARAM* w, const uint32_t counts[30], const float amounts[10], PRINT_SUBMODE mode,
                     int8_t lineFlag) {
  if (!valid(w) || counts == nullptr || amounts == nullptr) return -430;
  uint8_t payload[jf::kDotCountsSpecialLength] = {};
  // Fluorescent uses channels 13 and 14, otherwise 11 and 12, both from planes 4 and 5. With
  // lineFlag the counts are zero, but the amount is still computed.
  const uint32_t first = isFluor(mode) ? 13 : 11;
  planeRecord(payload, first, counts, 4, lineFlag != 0);
  planeRecord(payload + 16, first + 1, counts, 5, lineFlag != 0);
  store_be32(payload + 36, inkAmount(amounts[4] + amounts[5], 60.0f));
  return sendTrailerCommand(w, jf::kCmdDotCountsSpecial, payload, sizeof payload);
}

int ZESendDotNum3Cmd(_SENDCMD_PARAM* w, const uint32_t counts[30], const float amounts[10], PRINT_SUBMODE,
                     int8_t lineFlag) {
  if (!valid(w) || counts == nullptr || amounts == nullptr) return -430;
  uint8_t payload[jf::kDotCountsFinishingLength] = {};
  // Channels 15 and 16 from planes 8 and 9; the amount goes at byte 64. The submode is not used.
  planeRecord(payload, 15, counts, 8, lineFlag != 0);
  planeRecord(payload + 16, 16, counts, 9, lineFlag != 0);
  store_be32(payload + 64, inkAmount(amounts[8] + amounts[9], 260.0f));
  return sendTrailerCommand(w, jf::kCmdDotCountsFinishing, payload, sizeof payload);
}

int ZESendPreviewCmd(_SENDCMD_PARAM* w, void* previewBuilder, uint32_t* commandSize) {
  if (!valid(w) || previewBuilder == nullptr) return -489;
  try {
    uint32_t size = 0;
    uint8_t* png = nullptr;
    const int got = qvr::ZEGetPreviewPNG(static_cast<qvr::PreviewBuilder*>(previewBuilder), &size, &png);
    // The PNG from the builder is released with free on every path.
    if (got < 0 || png == nullptr) {
      std::free(png);
      return -489;
    }
    const int result = qvr::sendPreviewPng(w, png, size, commandSize);
    std::free(png);
    return result;
  } catch (...) {
    return -489;
  }
}

int ZESendEndJobCmd(_SENDCMD_PARAM* w, int layers, PRINT_SUBMODE mode, uint32_t previewSize) {
  if (!valid(w) || layers < 0) return -459;
  // Computed in 64 bits so the limit check sees the true total. Submode 4 adds both the special
  // and the finishing dot sizes.
  uint64_t trailer = static_cast<uint64_t>(layers) * jf::kTrailerPerLayer + jf::kTrailerBase + previewSize;
  if (isSpecialOrFluor(mode)) trailer += jf::kTrailerSpecialDots;
  if (isFinishing(mode)) trailer += jf::kTrailerFinishingDots;
  // A trailer size cut to 16 bits would send the printer to a wrong place.
  if (trailer > jf::kMaxTrailerSize) return -471;
  uint8_t block[jf::kEndBlockSize] = {};
  std::memcpy(block, ZECMD_END, sizeof ZECMD_END);
  store_le32(block + 8, w->jobTime);
  store_be16(block + 14, static_cast<uint16_t>(trailer));
  w->size += sizeof block;
  // The end block goes to size but is not checksummed.
  return emit(w, 0, block, sizeof block, true) < 0 ? -470 : 0;
}

int ZESendLastNULL(_SENDCMD_PARAM* w, int totalSize) {
  if (!valid(w)) return -446;
  // Pads the total to a kJobBlock boundary, then adds one whole block. Example: with block B and
  // remainder r, B - r zeros are sent and then B more; with r = 0 only B. A negative total is cast
  // to unsigned first.
  const uint32_t r = static_cast<uint32_t>(totalSize) % jf::kJobBlock;
  if (r == 0) return sendZeros(w, jf::kJobBlock);
  const int first = sendZeros(w, jf::kJobBlock - r);
  if (first < 0) return first;
  return sendZeros(w, jf::kJobBlock);
}

int ZESendJobChkSumCmd(_SENDCMD_PARAM* w, _SENDCMD_PARAM* other) {
  if (!valid(w)) return -456;
  // Both writers' sums are added with 32-bit wrap. The packet itself is not checksummed but counts
  // in size.
  uint32_t sum = w->wordChecksum;
  if (valid(other)) sum += other->wordChecksum;
  uint8_t packet[jf::kChecksumPacketSize] = {0x23, 0x23, 0x00, 0x32, 0x00, 0x08};
  store_be32(packet + 6, sum);
  w->size += sizeof packet;
  return emit(w, 0, packet, sizeof packet, true) < 0 ? -457 : 0;
}
}
