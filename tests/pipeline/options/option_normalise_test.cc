// Normalisation of the job option record: each step on the jobs it touches,
// and the fields it must leave alone.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "pipeline/option_fixture.h"
#include "qvr7m_option.h"

namespace qvr::test {
namespace {

using Mutation = std::function<void(_QVR7M_OPTION&)>;

// One table row: a named starting record from base, a mutation that turns it into the input, and a
// second mutation applied on top of that input to build the expected record, so each row lists
// only the fields normalisation must change.
struct NormaliseCase {
  const char* name;
  _QVR7M_OPTION (*base)();
  Mutation given;     // the record handed in
  Mutation expected;  // applied to a copy of the given record
};

// Returns the byte offsets at which two records differ, for the failure text.
std::string differingOffsets(const _QVR7M_OPTION& a, const _QVR7M_OPTION& b) {
  // Offsets go out space-separated, so records that differ in bytes 4 and 9 produce "4 9 ".
  std::ostringstream out;
  // The comparison runs over raw bytes, padding included; that holds up only because expected and
  // actual below are both copies of one record.
  const auto* pa = reinterpret_cast<const uint8_t*>(&a);
  const auto* pb = reinterpret_cast<const uint8_t*>(&b);
  for (std::size_t i = 0; i < sizeof a; ++i) {
    if (pa[i] != pb[i]) out << i << ' ';
  }
  return out.str();
}

// Sets every field a normalisation step may touch to a non-default value.
void busy(_QVR7M_OPTION& o) {
  o.inkVolume = 3;
  o.doublePrint = 2;
  o.whiteEnhance = 4;
  o.antiBlur = 2;
  o.choke = 5;
  o.ecoMode = 1;
  o.multiplePass = 1;
  o.uniDirection = 1;
  o.divide = 1;
  o.pause = 1;
  o.materialBlack = 1;
  o.finishing = 2;
  o.transparentOn = 1;
  o.transparentColor = 0x123456;
  // Platen height left "not given" with a non-default height, so the cut-sheet rows can show
  // sheetSetup forcing both fields.
  o.platenHeightGiven = 0;
  o.platenHeight = 3;
}

// Dropping transparency means clearing the flag and also resetting the colour to 0xFFFFFF; every
// row that drops it expects both.
void transparencyOff(_QVR7M_OPTION& o) {
  o.transparentOn = 0;
  o.transparentColor = 0xFFFFFF;
}

// The reset every cut-sheet row expects: double print, pause, divide and material black cleared,
// and the platen height forced to 18 and marked as given.
void sheetSetup(_QVR7M_OPTION& o) {
  o.doublePrint = o.pause = o.divide = o.materialBlack = 0;
  o.platenHeightGiven = 1;
  o.platenHeight = 18;
}

TEST(OptionNormaliseTest, Steps) {
  // g and s are the fixture factory functions themselves, matching the base function-pointer
  // column, not records.
  const auto g = garmentJob;
  const auto s = cutSheetJob;
  const NormaliseCase cases[] = {
      // Step 1: garment jobs under the normal rules, by ink mode.
      {"garment white and colour", g, busy,
       [](auto& o) {
         // Under busy(), a garment white-and-colour job changes only these two: inkVolume 3
         // becomes 10 and doublePrint 2 becomes 0, while anti-blur 2 survives because it is below
         // the enhance of 4.
         o.inkVolume = 10;
         o.doublePrint = 0;
       }},
      {"garment white only", g,
       [](auto& o) {
         busy(o);
         o.inkMode = 1;
       },
       [](auto& o) {
         o.whiteEnhance = o.choke = o.ecoMode = o.multiplePass = o.doublePrint = 0;
         o.inkVolume = 10;
         // Anti-blur falls to 0 only because this row has just cleared the white enhance, and step
         // 4 caps anti-blur at the enhance.
         o.antiBlur = 0;  // step 4
       }},
      {"garment colour only", g,
       [](auto& o) {
         busy(o);
         o.inkMode = 0;
       },
       [](auto& o) {
         // Unlike the white modes, colour only keeps the busy ink volume and double print; it
         // loses transparency instead.
         o.whiteEnhance = o.choke = o.ecoMode = 0;
         transparencyOff(o);
         o.antiBlur = 0;
       }},
      {"garment black only", g,
       [](auto& o) {
         busy(o);
         o.inkMode = 3;
       },
       [](auto& o) {
         o.whiteEnhance = o.choke = o.ecoMode = 0;
         transparencyOff(o);
         o.antiBlur = 0;
       }},
      // Step 2: every other job.
      {"cut sheet white and colour at 12HQ", s,
       [](auto& o) {
         busy(o);
         o.resolution = 4;
       },
       [](auto& o) {
         // At 12HQ the cut sheet keeps its resolution of 4 and every pass field set by busy().
         o.finishing = o.whiteEnhance = o.antiBlur = 0;
         sheetSetup(o);
       }},
      {"cut sheet white only", s,
       [](auto& o) {
         busy(o);
         o.inkMode = 1;
       },
       [](auto& o) {
         o.finishing = o.whiteEnhance = o.antiBlur = 0;
         o.choke = o.ecoMode = 0;
         sheetSetup(o);
       }},
      {"cut sheet 0606 becomes 1212 and keeps its passes", s,
       [](auto& o) {
         busy(o);
         o.resolution = 0;
       },
       [](auto& o) {
         o.finishing = o.whiteEnhance = o.antiBlur = 0;
         // 0606 is moved to 1212, and multiplePass and uniDirection stay at 1, as the row name
         // states.
         o.resolution = 1;
         sheetSetup(o);
       }},
      {"cut sheet 1209 becomes 1212", s, [](auto& o) { o.resolution = 2; },
       [](auto& o) {
         o.resolution = 1;
         sheetSetup(o);
       }},
      {"relaxed garment white and colour", g,
       [](auto& o) {
         busy(o);
         // Marked as relaxed, a garment job follows the step 2 rules: ink volume and double print
         // keep their busy values, while finishing, enhance and anti-blur are cleared.
         o.reserved1 = QVR7M_RESERVED1_RELAXED;
       },
       [](auto& o) { o.finishing = o.whiteEnhance = o.antiBlur = 0; }},
      {"relaxed garment colour only", g,
       [](auto& o) {
         busy(o);
         o.reserved1 = QVR7M_RESERVED1_RELAXED;
         o.inkMode = 0;
       },
       [](auto& o) {
         o.finishing = o.whiteEnhance = o.antiBlur = 0;
         o.choke = o.ecoMode = 0;
         transparencyOff(o);
       }},
      // Step 3: resolutions other than 1212 and 12HQ drop the pass features.
      {"garment white and colour at 1209", g,
       [](auto& o) {
         busy(o);
         o.resolution = 2;
         // Highlight is set in the input but not in the expectation, so normalisation must leave
         // it alone.
         o.highlight = 3;
       },
       [](auto& o) {
         o.inkVolume = 10;
         o.divide = o.pause = o.multiplePass = o.uniDirection = o.doublePrint = 0;
       }},
      {"relaxed garment at 0606 keeps its resolution", g,
       [](auto& o) {
         busy(o);
         o.reserved1 = QVR7M_RESERVED1_RELAXED;
         // Unlike the cut sheet, a relaxed garment job stays at 0606, so step 3 still clears its
         // five pass fields.
         o.resolution = 0;
       },
       [](auto& o) {
         o.finishing = o.whiteEnhance = o.antiBlur = 0;
         o.divide = o.pause = o.multiplePass = o.uniDirection = o.doublePrint = 0;
       }},
      // Step 4: anti-blur never exceeds the white enhance.
      {"anti-blur 3 with enhance 1", g,
       [](auto& o) {
         // Anti-blur 3 is capped to the enhance of 1; nothing else changes.
         o.whiteEnhance = 1;
         o.antiBlur = 3;
       },
       [](auto& o) { o.antiBlur = 1; }},
      {"anti-blur 2 with enhance 5 kept", g,
       [](auto& o) {
         o.whiteEnhance = 5;
         o.antiBlur = 2;
       },
       [](auto&) {}},
  };
  for (const NormaliseCase& c : cases) {
    SCOPED_TRACE(c.name);
    _QVR7M_OPTION given = c.base();
    c.given(given);
    // Copied after the input mutation, so the expected mutation only has to list the differences.
    _QVR7M_OPTION expected = given;
    c.expected(expected);
    _QVR7M_OPTION actual = given;
    // Normalises in place; given stays untouched for reference.
    QVR7m_ModifyOption(&actual);
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
        << "bytes differ at offsets " << differingOffsets(actual, expected);
  }
}

TEST(OptionNormaliseTest, NormalisedRecordStillPasses) {
  _QVR7M_OPTION o = cutSheetJob();
  o.resolution = 4;
  o.multiplePass = 1;
  o.highlight = 12;
  o.whiteEnhance = 24;
  o.antiBlur = 3;
  // The record has to pass the check before normalising, so a failure afterwards can only come
  // from the normalisation.
  ASSERT_EQ(QVR7m_CheckOption(0, o), 0);
  QVR7m_ModifyOption(&o);
  EXPECT_EQ(QVR7m_CheckOption(0, o), 0);
}

TEST(OptionNormaliseTest, NullRecordIsIgnored) {
  // Passes as long as the call returns; a null record must be a no-op.
  QVR7m_ModifyOption(nullptr);
}

}  // namespace
}  // namespace qvr::test
