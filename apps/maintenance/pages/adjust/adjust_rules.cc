/*
 * Pure rules shared by the adjustment page sets: full done masks per task, which head row to
 * preselect, folding and checking of head serial numbers, and the range of a held position. The
 * only state is the two serial-number regexes, each compiled on its first use.
 */
#include "apps/maintenance/pages/adjust/adjust_rules.h"

#include <regex>

namespace qvr::mainte {
namespace {

// Callers pass rows below six, well inside the 32-bit mask.
constexpr bool hasBit(std::uint32_t mask, int row) {
  return (mask >> row) & 1u;
}

// Decodes one UTF-8 sequence at `text[at]`; returns its length, 0 when the
// bytes there are not a complete, valid sequence.
std::size_t decodeUtf8(std::string_view text, std::size_t at, char32_t& out) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t cp = 0;
  // The lead byte's high bits give the sequence length and its low bits start the code point. For
  // example, C3 A9 gives 3 << 6 | 0x29 = 0xE9.
  if (lead < 0x80) {
    out = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  out = cp;
  return length;
}

// Head serial number formats, matched against the whole text.
const std::regex& whiteSerialFormat() {
  // These are used with regex_match, so the whole text must fit: "6WA1234" matches, but "6WA12345"
  // does not.
  static const std::regex format("[6][W][A-Z][0-9]{4,4}");
  return format;
}
const std::regex& colourSerialFormat() {
  static const std::regex format("[6][C][A-Z][0-9]{4,4}");
  return format;
}

}  // namespace

std::uint32_t fullDoneMask(DoneTask task, bool machineSpecial) {
  switch (task) {
    case DoneTask::kVRate:
    case DoneTask::kFire:
      // As bits: 15 covers rows 0 to 3, and 63 adds the special rows 4 and 5; 1 is head 0, and 5
      // adds head 2; 3 is heads 0 and 1, and 7 adds head 2.
      return machineSpecial ? 63 : 15;
    case DoneTask::kColor:
    case DoneTask::kPos:
      return machineSpecial ? 5 : 1;
    case DoneTask::kSame:
      return machineSpecial ? 7 : 3;
  }
  return 0;
}

HeadChoice chooseFirstRowNotDone(std::uint32_t doneMask, int rowCount, std::uint32_t specialRows, bool machineSpecial) {
  HeadChoice choice;
  int firstNotDone = -1;
  for (int row = 0; row < rowCount && row < static_cast<int>(choice.done.size()); ++row) {
    // For example, mask 0b11 with special rows 0x30 on a machine without special ink marks rows 0,
    // 1, 4 and 5 as done, and row 2 is selected.
    choice.done[row] = hasBit(doneMask, row) || (hasBit(specialRows, row) && !machineSpecial);
    if (!choice.done[row] && firstNotDone < 0) firstNotDone = row;
  }
  choice.selected = firstNotDone < 0 ? 0 : firstNotDone;
  return choice;
}

HeadChoice chooseColourOrSpecial(std::uint32_t doneMask, bool machineSpecial) {
  HeadChoice choice;
  choice.done[0] = hasBit(doneMask, 0);
  choice.done[2] = hasBit(doneMask, 2) || !machineSpecial;
  // For example, mask 1 on a special machine selects head 2, while mask 5 selects head 0.
  if (!choice.done[0]) {
    choice.selected = 0;
  } else if (machineSpecial && !hasBit(doneMask, 2)) {
    choice.selected = 2;
  } else {
    choice.selected = 0;
  }
  return choice;
}

std::string normaliseSerialNumber(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t cp = 0;
    const std::size_t length = decodeUtf8(text, at, cp);
    // An invalid byte is copied unchanged and decoding resumes at the next byte.
    if (length == 0) {
      folded += text[at++];
      continue;
    }
    if (cp >= 0xFF01 && cp <= 0xFF5E) {
      cp -= 0xFEE0;
    } else if (cp == 0x3000) {
      cp = ' ';
    }
    if (cp < 0x80) {
      char c = static_cast<char>(cp);
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      folded += c;
    } else {
      folded.append(text.substr(at, length));
    }
    at += length;
  }
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // Trimming happens after folding, so a full-width space at either end is removed as well.
  std::size_t begin = 0, end = folded.size();
  while (begin < end && blank(folded[begin])) ++begin;
  while (end > begin && blank(folded[end - 1])) --end;
  return folded.substr(begin, end - begin);
}

bool isSerialNumberOfRow(std::string_view serial, int row) {
  // Rows 2 and 3 use the white format; every other row, including one out of range, uses the
  // colour format.
  const std::regex& format = (row == 2 || row == 3) ? whiteSerialFormat() : colourSerialFormat();
  return std::regex_match(serial.begin(), serial.end(), format);
}

bool positionStaysInRange(std::uint8_t heldByte, int x) {
  // The byte is read as signed. For example, 0xF0 is -16: with x = -50 the result is -66 and is
  // refused, while x = 10 gives -6 and is accepted.
  const int moved = static_cast<std::int8_t>(heldByte) + x;
  return moved >= -64 && moved <= 63;
}

}  // namespace qvr::mainte
