#include "tools/test_print_patterns.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "tools/test_print_font.h"

namespace qvr::testprints {
namespace {

constexpr int kTop = 120;  // first line of the caption
constexpr int kTitleScale = 8;
constexpr int kLabelScale = 8;
constexpr int kNumberScale = 5;
constexpr int kLabelColumn = 140;  // room for a row label left of a ladder
constexpr int kRowGap = 70;
constexpr int kNumberGap = 16;  // between a rung and its number
constexpr int kBarGap = 8;      // between the middle number and its bar
constexpr int kBarHeight = 6;

Paint rgbaPaint(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  Paint p;
  p.rgba[0] = r;
  p.rgba[1] = g;
  p.rgba[2] = b;
  p.rgba[3] = a;
  return p;
}

// The paints of a print. Special prints carry their marks in the special
// channels over a pixel that prints no colour: white (no ink) without white
// ink, the white-only key colour 254 (white underbase, no colour) with it, as
// the printer handle prepares special pixels.
struct Palette {
  PrintInks kind;
  std::vector<Paint> inks;  // the inks under test: one vernier row each
  Paint text;               // numbers and captions
  Paint white;              // the white cross of the position prints

  // Returns the paint of ink i at a density of 0 (none) to 255 (full):
  // cyan, magenta, yellow and black for colour jobs, white for white-only
  // jobs, the two special inks for special jobs.
  Paint tint(int i, uint8_t density) const {
    const auto light = static_cast<uint8_t>(255 - density);
    switch (kind) {
      case PrintInks::kColour:
      case PrintInks::kWhiteColour: {
        static constexpr uint8_t kCyan[3] = {0, 1, 1}, kMagenta[3] = {1, 0, 1}, kYellow[3] = {1, 1, 0};
        const uint8_t* keep = i == 0 ? kCyan : i == 1 ? kMagenta : i == 2 ? kYellow : nullptr;
        if (!keep) return rgbaPaint(light, light, light);
        return rgbaPaint(keep[0] ? 255 : light, keep[1] ? 255 : light, keep[2] ? 255 : light);
      }
      case PrintInks::kWhite: {
        // White-only jobs print the lightness of a pixel in white.
        const uint8_t v = std::min<uint8_t>(density, 254);
        return rgbaPaint(v, v, v);
      }
      case PrintInks::kSpecial:
      case PrintInks::kSpecialWhite: {
        Paint p = inks[static_cast<std::size_t>(i) % inks.size()];
        p.special[0] = p.special[0] ? density : 0;
        p.special[1] = p.special[1] ? density : 0;
        return p;
      }
    }
    return {};
  }
  // Number of tint stripes of a density rung.
  int tintCount() const { return kind == PrintInks::kColour || kind == PrintInks::kWhiteColour ? 4 : int(inks.size()); }
};

Palette paletteOf(PrintInks kind) {
  const Paint black = rgbaPaint(0, 0, 0);
  // Pure white is left to the garment and never gets white ink; 254 is the
  // pipeline's key colour for white ink alone.
  const Paint white = rgbaPaint(254, 254, 254);
  Palette p{kind, {}, black, white};
  switch (kind) {
    case PrintInks::kColour:
    case PrintInks::kWhiteColour:
      p.inks = {black};
      break;
    case PrintInks::kWhite:
      p.inks = {white};
      p.text = white;
      break;
    case PrintInks::kSpecial:
    case PrintInks::kSpecialWhite: {
      const uint8_t base = kind == PrintInks::kSpecial ? 255 : 254;
      Paint first = rgbaPaint(base, base, base), second = first;
      first.special[0] = 255;
      second.special[1] = 255;
      p.inks = {first, second};
      p.text = first;
      break;
    }
  }
  return p;
}

// Collects the marks of one print, top to bottom.
class Sheet {
 public:
  explicit Sheet(const Palette& palette) : palette_(palette) {}

  const Palette& palette() const { return palette_; }
  int y() const { return y_; }
  void advance(int lines) { y_ += lines; }

  void rect(int x, int y, int width, int height, const Paint& paint) {
    if (width > 0 && height > 0) marks_.push_back({x, y, width, height, paint});
  }
  void text(int x, int y, int scale, std::string_view text, const Paint& paint) {
    for (const char c : text) {
      const uint8_t* rows = glyphRows(c);
      for (int r = 0; r < kGlyphRows; ++r) {
        for (int col = 0; col < kGlyphColumns; ++col) {
          if (rows[r] & (0x10 >> col)) rect(x + col * scale, y + r * scale, scale, scale, paint);
        }
      }
      x += kGlyphAdvance * scale;
    }
  }
  // A centred caption line.
  void caption(std::string_view words) {
    text((kPageWidth - textDots(words) * kTitleScale) / 2, y_, kTitleScale, words, palette_.text);
    y_ += kGlyphRows * kTitleScale + kRowGap;
  }

  std::vector<Mark> take() { return std::move(marks_); }

 private:
  const Palette& palette_;
  std::vector<Mark> marks_;
  int y_ = kTop;
};

// A row of `count` rungs, centred on the page, with an optional label at its
// left; numbers 1 to count below the rungs and a bar under the middle one.
class Ladder {
 public:
  Ladder(Sheet& sheet, int count, int pitch, std::string_view label) : sheet_(sheet), count_(count), pitch_(pitch) {
    left_ = (kPageWidth - kLabelColumn - count * pitch) / 2 + kLabelColumn;
    if (!label.empty()) sheet.text(left_ - kLabelColumn, sheet.y(), kLabelScale, label, sheet.palette().text);
  }
  int count() const { return count_; }
  int middle() const { return count_ / 2; }
  // Centre column of rung i (from 0).
  int centre(int i) const { return left_ + i * pitch_ + pitch_ / 2; }
  // Ends the ladder whose rungs took `height` lines from the sheet's line.
  void finish(int height) {
    const int y = sheet_.y() + height + kNumberGap;
    const int numberHeight = kGlyphRows * kNumberScale;
    for (int i = 0; i < count_; ++i) {
      const std::string number = std::to_string(i + 1);
      const int width = textDots(number) * kNumberScale;
      sheet_.text(centre(i) - width / 2, y, kNumberScale, number, sheet_.palette().text);
      if (i == middle()) {
        sheet_.rect(centre(i) - width / 2, y + numberHeight + kBarGap, width, kBarHeight, sheet_.palette().text);
      }
    }
    sheet_.advance(height + kNumberGap + numberHeight + kBarGap + kBarHeight + kRowGap);
  }

 private:
  Sheet& sheet_;
  int count_;
  int pitch_;
  int left_ = 0;
};

// Head adjustments: groups of thin vertical lines, the lower group shifted
// sideways by the rung's step against the upper one. One ladder per ink.
void lineVernier(Sheet& sheet, int count, int pitch) {
  constexpr int kLines = 5, kSpacing = 18, kLineWidth = 2, kHalf = 110;
  const auto& inks = sheet.palette().inks;
  for (std::size_t k = 0; k < inks.size(); ++k) {
    Ladder ladder(sheet, count, pitch, inks.size() > 1 ? std::to_string(k + 1) : "");
    for (int i = 0; i < count; ++i) {
      const int shift = i - ladder.middle();
      const int x0 = ladder.centre(i) - (kLines - 1) * kSpacing / 2;
      for (int n = 0; n < kLines; ++n) {
        const int x = x0 + n * kSpacing;
        sheet.rect(x, sheet.y(), kLineWidth, kHalf, inks[k]);
        sheet.rect(x + shift, sheet.y() + kHalf, kLineWidth, kHalf, inks[k]);
      }
    }
    ladder.finish(2 * kHalf);
  }
}

// V-rating balance: patches whose right half is denser than the left by the
// rung's step (lighter for negative steps), one stripe per ink.
void densityLadder(Sheet& sheet) {
  constexpr int kCount = 9, kPitch = 360, kHalfWidth = 130, kStripe = 110, kDensity = 128, kStep = 10;
  const Palette& palette = sheet.palette();
  Ladder ladder(sheet, kCount, kPitch, "");
  const int stripes = palette.tintCount();
  for (int i = 0; i < kCount; ++i) {
    const int shift = i - ladder.middle();
    for (int s = 0; s < stripes; ++s) {
      const int y = sheet.y() + s * kStripe;
      sheet.rect(ladder.centre(i) - kHalfWidth, y, kHalfWidth, kStripe - 14, palette.tint(s, kDensity));
      sheet.rect(ladder.centre(i), y, kHalfWidth, kStripe - 14,
                 palette.tint(s, static_cast<uint8_t>(kDensity + shift * kStep)));
    }
  }
  ladder.finish(stripes * kStripe - 14);
}

// White-to-colour (or special) position: a thin cross over a thick white
// one, displaced by the rung's step along one axis. `bold` is for garments,
// where ink spreads; paper takes the finer cross.
void crossLadder(Sheet& sheet, bool horizontal, bool bold) {
  constexpr int kCount = 13, kPitch = 260, kArm = 90;
  const int whiteWidth = bold ? 28 : 14;
  const int inkWidth = bold ? 6 : 4;
  Ladder ladder(sheet, kCount, kPitch, horizontal ? "X" : "Y");
  const int cy = sheet.y() + kArm;
  const Paint& white = sheet.palette().white;
  const Paint& ink = sheet.palette().inks[0];
  for (int i = 0; i < kCount; ++i) {
    const int cx = ladder.centre(i);
    sheet.rect(cx - kArm, cy - whiteWidth / 2, 2 * kArm, whiteWidth, white);
    sheet.rect(cx - whiteWidth / 2, cy - kArm, whiteWidth, 2 * kArm, white);
    const int shift = i - ladder.middle();
    const int x = cx + (horizontal ? shift : 0), y = cy + (horizontal ? 0 : shift);
    sheet.rect(x - kArm, y - inkWidth / 2, 2 * kArm, inkWidth, ink);
    sheet.rect(x - inkWidth / 2, y - kArm, inkWidth, 2 * kArm, ink);
  }
  ladder.finish(2 * kArm);
}

// Feed and belt pitch: short horizontal lines, the right one shifted down by
// the rung's step against the left one, three pairs a rung.
void feedLadder(Sheet& sheet, std::string_view label) {
  constexpr int kCount = 21, kPitch = 160, kSegment = 62, kLineHeight = 2, kPairs = 3, kPairSpacing = 50;
  Ladder ladder(sheet, kCount, kPitch, label);
  const Paint& ink = sheet.palette().inks[0];
  for (int i = 0; i < kCount; ++i) {
    const int shift = i - ladder.middle();
    for (int n = 0; n < kPairs; ++n) {
      const int y = sheet.y() + 20 + n * kPairSpacing;
      sheet.rect(ladder.centre(i) - kSegment, y, kSegment, kLineHeight, ink);
      sheet.rect(ladder.centre(i), y + shift, kSegment, kLineHeight, ink);
    }
  }
  ladder.finish(2 * 20 + (kPairs - 1) * kPairSpacing + kLineHeight);
}

enum class Pattern { kDensity, kFiring, kSameHeads, kPositionGarment, kPositionPaper, kFeed1, kFeed2 };

struct Definition {
  const char* name;
  PrintInks inks;
  Pattern pattern;
  const char* caption;
};

// The wizard's names (grouped by task) with the ink each adjusts.
constexpr Definition kDefinitions[] = {
    {"ColorAdjustColor", PrintInks::kColour, Pattern::kDensity, "COLOR ADJUST - COLOR"},
    {"ColorAdjustWhite", PrintInks::kWhite, Pattern::kDensity, "COLOR ADJUST - WHITE"},
    {"ColorAdjustSpecial", PrintInks::kSpecial, Pattern::kDensity, "COLOR ADJUST - SPECIAL"},
    {"FireColor1", PrintInks::kColour, Pattern::kFiring, "FIRING - COLOR 1"},
    {"FireColor2", PrintInks::kColour, Pattern::kFiring, "FIRING - COLOR 2"},
    {"FireWhite1", PrintInks::kWhite, Pattern::kFiring, "FIRING - WHITE 1"},
    {"FireWhite2", PrintInks::kWhite, Pattern::kFiring, "FIRING - WHITE 2"},
    {"FireSpecial1", PrintInks::kSpecial, Pattern::kFiring, "FIRING - SPECIAL 1"},
    {"FireSpecial2", PrintInks::kSpecial, Pattern::kFiring, "FIRING - SPECIAL 2"},
    {"SameColor", PrintInks::kColour, Pattern::kSameHeads, "SAME HEADS - COLOR"},
    {"SameWhite", PrintInks::kWhite, Pattern::kSameHeads, "SAME HEADS - WHITE"},
    {"SameSpecial", PrintInks::kSpecial, Pattern::kSameHeads, "SAME HEADS - SPECIAL"},
    {"SetPosColor1", PrintInks::kWhiteColour, Pattern::kPositionGarment, "POSITION - COLOR - T-SHIRT"},
    {"SetPosColor2", PrintInks::kWhiteColour, Pattern::kPositionPaper, "POSITION - COLOR - PAPER"},
    {"SetPosSpecial1", PrintInks::kSpecialWhite, Pattern::kPositionGarment, "POSITION - SPECIAL - T-SHIRT"},
    {"SetPosSpecial2", PrintInks::kSpecialWhite, Pattern::kPositionPaper, "POSITION - SPECIAL - PAPER"},
    {"PlatenFeeding1", PrintInks::kColour, Pattern::kFeed1, "PLATEN FEED 1"},
    {"PlatenFeeding2", PrintInks::kColour, Pattern::kFeed2, "PLATEN FEED 2"},
};

TestPrint build(const Definition& d) {
  const Palette palette = paletteOf(d.inks);
  Sheet sheet(palette);
  sheet.caption(d.caption);
  switch (d.pattern) {
    case Pattern::kDensity:
      densityLadder(sheet);
      break;
    case Pattern::kFiring:
      lineVernier(sheet, 9, 360);
      break;
    case Pattern::kSameHeads:
      lineVernier(sheet, 17, 200);
      break;
    case Pattern::kPositionGarment:
    case Pattern::kPositionPaper:
      crossLadder(sheet, true, d.pattern == Pattern::kPositionGarment);
      crossLadder(sheet, false, d.pattern == Pattern::kPositionGarment);
      break;
    case Pattern::kFeed1:
      feedLadder(sheet, "F");
      feedLadder(sheet, "R");
      break;
    case Pattern::kFeed2:
      for (const char* label : {"A", "B", "C", "D"}) feedLadder(sheet, label);
      break;
  }
  TestPrint print;
  print.name = d.name;
  print.inks = d.inks;
  // Colour-only jobs are composited on white anyway; special jobs skip the
  // printer handle, so their background is given as it would have made it.
  if (d.inks == PrintInks::kSpecial) print.background = rgbaPaint(255, 255, 255);
  print.marks = sheet.take();
  for (const Mark& m : print.marks) print.height = std::max(print.height, m.y + m.height);
  return print;
}

}  // namespace

std::vector<TestPrint> testPrints() {
  std::vector<TestPrint> prints;
  for (const Definition& d : kDefinitions) prints.push_back(build(d));
  return prints;
}

void renderBand(const TestPrint& print, int firstLine, int rows, uint8_t* rgba, uint8_t* special) {
  const std::size_t pixels = static_cast<std::size_t>(rows) * kPageWidth;
  for (std::size_t i = 0; i < pixels; ++i) std::memcpy(rgba + 4 * i, print.background.rgba, 4);
  if (special) std::memset(special, 0, pixels * 2);
  for (const Mark& m : print.marks) {
    const int top = std::max(m.y, firstLine), bottom = std::min(m.y + m.height, firstLine + rows);
    const int left = std::max(m.x, 0), right = std::min(m.x + m.width, kPageWidth);
    for (int y = top; y < bottom; ++y) {
      const std::size_t row = static_cast<std::size_t>(y - firstLine) * kPageWidth;
      for (int x = left; x < right; ++x) {
        std::memcpy(rgba + 4 * (row + x), m.paint.rgba, 4);
        if (special) std::memcpy(special + 2 * (row + x), m.paint.special, 2);
      }
    }
  }
}

}  // namespace qvr::testprints
