// The text helpers: IDS_ lookups, the clock text and the character check.
#include "apps/wizard/frame/localisation.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "apps/wizard/frame/recording_doubles.h"

namespace qvr::wizard {
namespace {

// The table holds a backslash followed by n, and the lookup turns it into a newline.
// setLocalizedText2 joins its two texts with one blank line between them.
TEST(Localisation, KeysShowTheirTextOrThemselves) {
  static const platform::StringTable table{"IDS_A=First\nIDS_B=Second line\\nmore\n"};
  useStringTable(&table);
  RecordingControl control;
  setLocalizedText(control, "IDS_A");
  EXPECT_EQ(control.text_, "First");
  setLocalizedText(control, "IDS_MISSING");
  EXPECT_EQ(control.text_, "IDS_MISSING");
  setLocalizedText2(control, "IDS_A", "IDS_B");
  EXPECT_EQ(control.text_, "First\n\nSecond line\nmore");
  setBundleImage(control, "Pos1.png");
  EXPECT_EQ(control.image_, "Pos1.png");
  // With no table set, every key shows as itself.
  useStringTable(nullptr);
  EXPECT_EQ(localizedString("IDS_A"), "IDS_A");
}

// TZ is saved first and restored at the end so later tests keep the caller's zone. tzset makes the
// C library read the variable again.
TEST(DateText, FormatsInTheLocalZone) {
  const char* old = getenv("TZ");
  std::string saved = old != nullptr ? old : "";
  setenv("TZ", "UTC", 1);
  tzset();
  // 2026-03-04 05:06:07 UTC
  std::time_t t = 1772600767;
  EXPECT_EQ(dateText(t, "HH:mm"), "05:06");
  // Doubled pattern letters pad to two digits and single ones do not, so H:m gives 5:6. Quoted
  // text is copied as written, and two quotes in a row give one quote.
  EXPECT_EQ(dateText(t, "yyyy-MM-dd H:m:ss"), "2026-03-04 5:6:07");
  EXPECT_EQ(dateText(t, "yy/M/d 'at' HH"), "26/3/4 at 05");
  EXPECT_EQ(dateText(t, "''HH''"), "'05'");
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  // The same instant in Tokyo, which is nine hours ahead of UTC.
  EXPECT_EQ(dateText(t, "HH:mm"), "14:06");
  if (old != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// Characters are compared as whole UTF-8 characters: a full-width digit matches as one character,
// and a cut sequence or an overlong form matches nothing. Empty text passes for any set, while any
// text fails against an empty set.
TEST(ScanCharSet, WholeTextMustBeAllowed) {
  struct Case {
    const char* text;
    const char* allowed;
    bool result;
  } cases[] = {
      {"", "0123456789", true},
      {"1830", "0123456789", true},
      {"18:30", "0123456789", false},
      {"18:30", "0123456789:", true},
      {"A1-b", "0123456789ABCDEFabcdef-", true},
      {" 12", "0123456789", false},
      {"12 ", "0123456789", false},
      {"\xEF\xBC\x91", "\xEF\xBC\x91\xEF\xBC\x92", true},  // full-width digits
      {"1", "\xEF\xBC\x91", false},
      {"\xEF\xBC", "0123456789", false},  // cut UTF-8
      {"\xC0\xB1", "1", false},           // overlong form of "1"
      {"abc", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(scanCharSet(c.text, c.allowed), c.result) << c.text << " in " << c.allowed;
}

}  // namespace
}  // namespace qvr::wizard
