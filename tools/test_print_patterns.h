// The check patterns of the maintenance utility's test prints: what each of
// the eighteen job files shows, as filled rectangles on the page, and the
// rendering of a band of the page from them.
//
// Every adjustment print is a ladder of numbered rungs, numbered 1 to N like
// the items of the pop-up the operator picks from afterwards; the middle rung
// is the pop-up's default item (the value 0) and is underlined. Rung i shows
// the feature under test moved by (i - middle) steps: pixels of 1/600 inch
// (the unit of the adjustment values) for lines and crosses, density steps
// for patches. The operator picks the rung that looks right: lines that run
// straight through, halves of equal density, a thin cross centred on the
// white one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvr::testprints {

// The 7 x 8 inch platen, the smallest page the option check accepts, in
// 600-dpi pixels.
inline constexpr int kPageWidth = 4200;
inline constexpr int kPageHeight = 4800;

// The inks of a print, which decide how the job is made: the printer handle
// for colour, white and white-and-colour prints, the pipeline with the
// special sub-mode for the special ones.
enum class PrintInks { kColour, kWhite, kWhiteColour, kSpecial, kSpecialWhite };

// What one pixel holds: the RGBA pixel handed over and the two special
// channels (special prints only).
struct Paint {
  uint8_t rgba[4] = {};
  uint8_t special[2] = {};
};

// A filled rectangle in page pixels; later marks cover earlier ones.
struct Mark {
  int x = 0, y = 0, width = 0, height = 0;
  Paint paint;
};

struct TestPrint {
  std::string name;  // resource name: the file is "<name>.zeq7"
  PrintInks inks = PrintInks::kColour;
  Paint background;
  std::vector<Mark> marks;
  int height = 0;  // page lines the marks reach down to
};

// Returns the eighteen test prints in the order of the wizard's table.
std::vector<TestPrint> testPrints();

// Renders page lines [firstLine, firstLine + rows): rgba receives rows x
// kPageWidth x 4 bytes, special (when not null) rows x kPageWidth x 2 bytes.
void renderBand(const TestPrint& print, int firstLine, int rows, uint8_t* rgba, uint8_t* special);

}  // namespace qvr::testprints
