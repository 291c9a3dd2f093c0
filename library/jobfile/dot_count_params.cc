// The parameters of the dot-count commands: read from a job, added or
// averaged over several jobs, moved between channels and written back.
#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "qvr7m_job_commands.h"

namespace {

constexpr uint16_t kDotCounts = 0x0053;
constexpr uint16_t kSpecialDotCounts = 0x00A6;
constexpr uint16_t kFinishingDotCounts = 0x00A7;
// Eight 16-byte records, each a channel and three counts, fill bytes 0-127. The white and colour
// amounts sit at 128 and 132.
constexpr uint32_t kFullLength = 136;
// Eight 8-byte records with one count each and no amounts.
constexpr uint32_t kOldLength = 64;
constexpr uint32_t kAmountsFrom = 129;  // lengths that carry the two amounts
// Channels 0-3 go with the white flag and the weighted average; 4-7 go with colour.
constexpr int kWhiteChannels = 4;
constexpr int kFinishingChannel = 15;

// The payload bytes of a read command: its length, never its padding.
std::size_t payloadBytes(const CZepCmd* cmd) {
  // The padding that rounds the payload to 4 bytes is left out. With a length of 130, the field at
  // 128 needs 132 bytes and so reads as 0.
  return std::min<std::size_t>(cmd->mPayload.GetSize(), cmd->mHeader.GetDWord(4));
}

// Reads a big-endian u32 at i when the command's payload holds it, else 0.
uint32_t fieldAt(const CZepCmd* cmd, std::size_t i) {
  return payloadBytes(cmd) >= i + 4 ? cmd->mPayload.GetDWord(static_cast<long>(i)) : 0;
}
// Lets AddParam_MMB tell a missing amount from one that is zero.
bool holds(const CZepCmd* cmd, std::size_t i) {
  return payloadBytes(cmd) >= i + 4;
}

// Sets cmd's element to the frame of a sharp command and a zeroed payload.
uint8_t* startCommand(CZepCmd* cmd, uint16_t code, uint32_t length) {
  uint8_t frame[8] = {'#', '#'};
  qvr::store_be16(frame + 2, code);
  qvr::store_be32(frame + 4, length);
  cmd->mHeader.Copy(8, frame);
  cmd->mPayload.SetSize(length);
  cmd->mPayload.Clear();
  return cmd->mPayload.GetData();
}

// One record: the channel number (host order, Part of the format's host-order
// fields) and the counts in big-endian order.
void putRecord(uint8_t* p, int channel, const uint32_t* counts, int countFields) {
  qvr::store_le32(p, static_cast<uint32_t>(channel));
  for (int k = 0; k < countFields; ++k) qvr::store_be32(p + 4 + 4 * k, counts[k]);
}

}  // namespace

// In kAverage a white count becomes (incoming*w + held<<s)/(a+w): (3*in+held)/4 below level 6,
// (4*in+held)/5 at 6-7, (4*in+2*held)/6 from 8. With held 100 and incoming 200 these give 175, 180
// and 166. Other channels are added.
void CCmdInk::readRecords(const TByteArray& payload, int records, int recordBytes, Merge merge, uint8_t level,
                          bool finishingOnly) {
  const unsigned s = level >= 8 ? 1 : 0;
  const uint64_t a = level >= 8 ? 2 : 1;
  const uint64_t w = level >= 6 ? 4 : 3;
  // Records under 16 bytes carry one count. The two missing counts are then set to 0 by kReplace
  // and left as they are by the other merges.
  const int fields = recordBytes >= 16 ? 3 : 1;
  for (int i = 0; i < records; ++i) {
    const long at = static_cast<long>(i) * recordBytes;
    const uint32_t channel = payload.GetByte(at);
    // The record's channel indexes the count table: other channels are not
    // this system's and change nothing.
    if (channel >= static_cast<uint32_t>(kChannels)) continue;
    // The finishing-fluid command's empty records name channel 0: they
    // must not touch the white counts.
    if (finishingOnly && channel != kFinishingChannel && channel != kFinishingChannel + 1) continue;
    uint32_t* counts = mCounts[channel];
    for (int k = 0; k < 3; ++k) {
      const uint32_t incoming = k < fields ? payload.GetDWord(at + 4 + 4 * k) : 0;
      switch (merge) {
        case Merge::kReplace:
          counts[k] = incoming;
          break;
        case Merge::kAdd:
          counts[k] += incoming;
          break;
        case Merge::kAverage:
          if (channel < static_cast<uint32_t>(kWhiteChannels)) {
            if (k < fields) counts[k] = static_cast<uint32_t>((incoming * w + (uint64_t{counts[k]} << s)) / (a + w));
          } else {
            counts[k] += incoming;
          }
          break;
      }
    }
  }
}

void CCmdInk::GetParam(CZepCmd* cmd) {
  if (cmd == nullptr) return;
  const uint32_t length = cmd->mHeader.GetDWord(4);
  const bool old = length == kOldLength;
  // A length of 64 selects the old 8-byte records. Amounts are read only from length 129 on and
  // otherwise keep their values. mLength then picks the form writeDotCounts writes.
  readRecords(cmd->mPayload, 8, old ? 8 : 16, Merge::kReplace, 0);
  if (length >= kAmountsFrom) {
    mWhiteAmount = fieldAt(cmd, 128);
    mColourAmount = fieldAt(cmd, 132);
  }
  mLength = length;
}

void CCmdInk::AddParam(CZepCmd* cmd) {
  if (cmd == nullptr) return;
  const uint32_t length = cmd->mHeader.GetDWord(4);
  readRecords(cmd->mPayload, 8, length == kOldLength ? 8 : 16, Merge::kAdd, 0);
  if (length >= kAmountsFrom) {
    mWhiteAmount += fieldAt(cmd, 128);
    mColourAmount += fieldAt(cmd, 132);
  }
  // Taking the larger length makes a mix of old and full commands write back in the full form.
  mLength = std::max(mLength, length);
}

void CCmdInk::AddParam_MMB(CZepCmd* cmd, uint8_t level) {
  if (cmd == nullptr) return;
  const uint32_t length = cmd->mHeader.GetDWord(4);
  readRecords(cmd->mPayload, 8, length == kOldLength ? 8 : 16, Merge::kAverage, level);
  if (length >= kAmountsFrom) {
    const unsigned s = level >= 8 ? 1 : 0;
    const uint64_t a = level >= 8 ? 2 : 1;
    const uint64_t w = level >= 6 ? 4 : 3;
    // Without a field at 128 the held amount is still divided: at level 0 a held 100 becomes 25.
    const uint64_t held = uint64_t{mWhiteAmount} << s;
    mWhiteAmount =
        static_cast<uint32_t>(holds(cmd, 128) ? (uint64_t{fieldAt(cmd, 128)} * w + held) / (a + w) : held / (a + w));
    mColourAmount += fieldAt(cmd, 132);
  }
  mLength = std::max(mLength, length);
}

void CCmdInk::AddParamSp_MMB(CZepCmd* cmd, uint8_t level) {
  AddParam_MMB(cmd, level);
}

void CCmdInk::GetParamSp(CZepCmd* cmd) {
  if (cmd == nullptr) return;
  // Two 16-byte records, then the fields at 32 and 36, matching the 40-byte layout SetParamSp
  // writes.
  readRecords(cmd->mPayload, 2, 16, Merge::kReplace, 0);
  mSpecialField = fieldAt(cmd, 32);
  mSpecialAmount = fieldAt(cmd, 36);
}

void CCmdInk::AddParamSp(CZepCmd* cmd) {
  if (cmd == nullptr) return;
  readRecords(cmd->mPayload, 2, 16, Merge::kAdd, 0);
  mSpecialField += fieldAt(cmd, 32);
  mSpecialAmount += fieldAt(cmd, 36);
}

void CCmdInk::GetParamFF(CZepCmd* cmd) {
  if (cmd == nullptr) return;
  // Four 16-byte records, of which only channels 15 and 16 are kept, then the amount at 64.
  readRecords(cmd->mPayload, 4, 16, Merge::kReplace, 0, true);
  mFinishingAmount = fieldAt(cmd, 64);
}

void CCmdInk::AddParamFF(CZepCmd* cmd) {
  if (cmd == nullptr) return;
  readRecords(cmd->mPayload, 4, 16, Merge::kAdd, 0, true);
  mFinishingAmount += fieldAt(cmd, 64);
}

void CCmdInk::writeDotCounts(CZepCmd* cmd, bool white, bool colour) {
  if (cmd == nullptr) return;
  const bool old = mLength == kOldLength;
  uint8_t* p = startCommand(cmd, kDotCounts, old ? kOldLength : kFullLength);
  for (int i = 0; i < 8; ++i) {
    static const uint32_t kNone[3] = {};
    const bool kept = i < kWhiteChannels ? white : colour;
    // All eight channels get a record with their number. The group left out gets zero counts
    // rather than no record.
    putRecord(p + (old ? 8 : 16) * i, i, kept ? mCounts[i] : kNone, old ? 1 : 3);
  }
  if (!old) {
    qvr::store_be32(p + 128, white ? mWhiteAmount : 0);
    qvr::store_be32(p + 132, colour ? mColourAmount : 0);
  }
}

void CCmdInk::SetParam(CZepCmd* cmd) {
  writeDotCounts(cmd, true, true);
}
void CCmdInk::SetColor(CZepCmd* cmd) {
  writeDotCounts(cmd, false, true);
}
void CCmdInk::SetWhite(CZepCmd* cmd) {
  writeDotCounts(cmd, true, false);
}

void CCmdInk::SetParamSp(CZepCmd* cmd) {
  if (cmd == nullptr) return;
  uint8_t* p = startCommand(cmd, kSpecialDotCounts, 40);
  int record = 0;
  // Only the first two channels of 9-14 that have a count are written, in channel order. An unused
  // record stays zero and names channel 0.
  for (int channel = 9; channel <= 14 && record < 2; ++channel) {
    const uint32_t* c = mCounts[channel];
    if (c[0] == 0 && c[1] == 0 && c[2] == 0) continue;
    putRecord(p + 16 * record++, channel, c, 3);
  }
  qvr::store_be32(p + 32, mSpecialField);
  qvr::store_be32(p + 36, mSpecialAmount);
}

void CCmdInk::SetParamFF(CZepCmd* cmd) {
  if (cmd == nullptr) return;
  uint8_t* p = startCommand(cmd, kFinishingDotCounts, 68);
  // With no finishing counts the record stays all zero, which names channel 0.
  if (hasParamFF()) putRecord(p, kFinishingChannel, mCounts[kFinishingChannel], 3);
  qvr::store_be32(p + 64, mFinishingAmount);
}

bool CCmdInk::hasParamSp() const {
  for (int channel = 9; channel <= 14; ++channel)
    for (uint32_t c : mCounts[channel])
      if (c != 0) return true;
  return false;
}

bool CCmdInk::hasParamFF() const {
  for (uint32_t c : mCounts[kFinishingChannel])
    if (c != 0) return true;
  return false;
}

uint32_t CCmdInk::ConvCo2Wh() {
  for (int i = 0; i < 4; ++i) {
    // Channels 4-7 overwrite 0-3 and are then cleared. The colour amount moves to white and is
    // returned.
    std::memcpy(mCounts[i], mCounts[4 + i], sizeof mCounts[i]);
    std::memset(mCounts[4 + i], 0, sizeof mCounts[4 + i]);
  }
  const uint32_t colour = mColourAmount;
  mWhiteAmount = colour;
  mColourAmount = 0;
  return colour;
}

void CCmdInk::ConvCo2Sp(int kind) {
  for (int channel = 9; channel <= 14; ++channel) std::memset(mCounts[channel], 0, sizeof mCounts[channel]);
  int from1 = -1;
  int from2 = -1;
  // Kind 1 copies channels 4 and 6 into 11 and 12, and kind 0 copies channels 4 and 7. Any other
  // kind copies nothing and ends with a zero amount.
  if (kind == 1) {
    from1 = 4;  // black
    from2 = 6;  // cyan
  } else if (kind == 0) {
    from1 = 4;  // black
    from2 = 7;  // yellow
  }
  uint64_t sums[3] = {};
  if (from1 >= 0) {
    std::memcpy(mCounts[11], mCounts[from1], sizeof mCounts[11]);
    std::memcpy(mCounts[12], mCounts[from2], sizeof mCounts[12]);
    for (int k = 0; k < 3; ++k) sums[k] = uint64_t{mCounts[11][k]} + mCounts[12][k];
    const int last = kind == 1 ? 6 : 7;
    // Kind 1 clears only its two source channels; kind 0 clears channels 4 to 7.
    for (int channel = 4; channel <= last; ++channel)
      if (kind == 0 || channel == 4 || channel == 6) std::memset(mCounts[channel], 0, sizeof mCounts[channel]);
  }
  const double large = static_cast<double>(sums[0]);
  const double medium = static_cast<double>(sums[1]);
  const double small = static_cast<double>(sums[2]);
  if (sums[0] + sums[1] + sums[2] == 0) {
    mSpecialAmount = 0;
  } else {
    // Tenths are large*1.6e-5 + medium*8e-6 + small*3.2e-6 + 60, rounded to whole units. For
    // example, 1,000,000 large dots give 76 tenths, and (76 + 5) / 10 = 8. Any count at all gives
    // at least 6.
    const double tenths = small * 3.2e-6 + (large * 1.6e-5 + medium * 8e-6) + 60;
    mSpecialAmount = static_cast<uint32_t>((static_cast<uint64_t>(tenths) + 5) / 10);
  }
  mColourAmount = 0;
}
