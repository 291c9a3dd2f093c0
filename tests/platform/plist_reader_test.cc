/*
 * Runs PlistDict::parse over a table of documents and checks integer("SetupMode") on each result.
 * It also checks that every truncated document and an unclosed deep nesting are refused, that
 * closed nesting 200000 levels deep still parses, and that load refuses a missing file and a
 * folder.
 */
#include "platform/plist_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>

namespace {

using qvr::platform::PlistDict;

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
const std::string kTail = "</plist>\n";

// Wraps body in a root dict between the standard plist head and tail.
std::string plist(const std::string& dictBody) {
  return kHead + "<dict>\n" + dictBody + "</dict>\n" + kTail;
}

// Gives no value both when the document is refused and when the key is absent or not an integer,
// so the cases below can't tell these apart.
std::optional<int32_t> setupMode(const std::string& xml) {
  const std::optional<PlistDict> dict = PlistDict::parse(xml);
  if (!dict) return std::nullopt;
  return dict->integer("SetupMode");
}

struct Case {
  const char* what;
  std::string xml;
  std::optional<int32_t> expected;
};

// Lets gtest print a case as its description instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
  *os << '"' << c.what << '"';
}

// Readable test names from the case descriptions.
template <typename Info>
std::string caseName(const Info& info) {
  std::string name;
  // Test names allow only letters, digits and underscores, so any other character becomes '_':
  // "value 5" turns into value_5. The descriptions must stay distinct after this.
  for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class PlistIntegerTest : public ::testing::TestWithParam<Case> {};

TEST_P(PlistIntegerTest, SetupMode) {
  const Case& c = GetParam();
  EXPECT_EQ(setupMode(c.xml), c.expected) << c.what << "\n" << c.xml;
}

// The accepted cases show the reader's rules: a bare dict root is enough, &#77; in a key stands
// for M, digits after 0x are read as hexadecimal, a wide value keeps its low 32 bits (4294967301
// is 2^32 + 5, giving 5), the last of a repeated key wins, and keys of nested dictionaries are
// skipped. Every other case must give no value, whether the document is refused or the key is
// missing or of another type.
INSTANTIATE_TEST_SUITE_P(
    Documents, PlistIntegerTest,
    ::testing::Values(
        Case{"value 5", plist("<key>SetupMode</key>\n<integer>5</integer>\n"), 5},
        Case{"among other entries",
             plist("<key>Name</key><string>QVR-7m</string>\n<key>Flag</key><true/>\n<key>Scale</key><real>1.5</real>\n"
                   "<key>SetupMode</key><integer>3</integer>\n<key>Empty</key><string/>\n"),
             3},
        Case{"no plist wrapper", "<dict><key>SetupMode</key><integer>2</integer></dict>", 2},
        Case{"white space and comments", plist("<!-- c --><key>SetupMode</key> <!-- d --> <integer> 7 \n</integer>"),
             7},
        Case{"negative", plist("<key>SetupMode</key><integer>-1</integer>"), -1},
        Case{"hexadecimal", plist("<key>SetupMode</key><integer>0x10</integer>"), 16},
        Case{"low 32 bits of a wide number", plist("<key>SetupMode</key><integer>4294967301</integer>"), 5},
        Case{"entity in the key", plist("<key>Setup&#77;ode</key><integer>6</integer>"), 6},
        Case{"last of a repeated key",
             plist("<key>SetupMode</key><integer>1</integer><key>SetupMode</key>"
                   "<integer>4</integer>"),
             4},
        Case{"missing key", plist("<key>Other</key><integer>5</integer>"), std::nullopt},
        Case{"empty dictionary", kHead + "<dict/>" + kTail, std::nullopt},
        Case{"wrong type string", plist("<key>SetupMode</key><string>5</string>"), std::nullopt},
        Case{"wrong type real", plist("<key>SetupMode</key><real>5</real>"), std::nullopt},
        Case{"wrong type boolean", plist("<key>SetupMode</key><true/>"), std::nullopt},
        Case{"not a number", plist("<key>SetupMode</key><integer>5x</integer>"), std::nullopt},
        Case{"empty integer", plist("<key>SetupMode</key><integer></integer>"), std::nullopt},
        Case{"beyond 64 bits", plist("<key>SetupMode</key><integer>99999999999999999999</integer>"), std::nullopt},
        Case{"key only in a nested dictionary",
             plist("<key>Inner</key><dict><key>SetupMode</key><integer>5</integer></dict>"), std::nullopt},
        Case{"nested dictionaries and arrays before the key",
             plist("<key>Inner</key><dict><key>SetupMode</key><integer>9</integer><key>A</key><array><dict>"
                   "<key>SetupMode</key><integer>8</integer></dict><array/></array></dict>"
                   "<key>SetupMode</key><integer>1</integer>"),
             1},
        Case{"root is an array", kHead + "<array><integer>5</integer></array>" + kTail, std::nullopt},
        Case{"mismatched closing tag", plist("<key>SetupMode</key><integer>5</string>"), std::nullopt},
        Case{"mismatched nested closing tag",
             plist("<key>I</key><dict><array></dict></array><key>SetupMode</key><integer>5</integer>"), std::nullopt},
        Case{"key without value", plist("<key>SetupMode</key>"), std::nullopt},
        Case{"text between entries", plist("junk<key>SetupMode</key><integer>5</integer>"), std::nullopt},
        Case{"unknown element", plist("<key>SetupMode</key><number>5</number>"), std::nullopt},
        Case{"unknown entity", plist("<key>Setup&bogus;Mode</key><integer>5</integer>"), std::nullopt},
        Case{"unterminated comment", plist("<!-- <key>SetupMode</key><integer>5</integer>"), std::nullopt},
        Case{"unterminated CDATA", plist("<key>S</key><string><![CDATA[x</string>"), std::nullopt},
        Case{"trailing element", plist("<key>SetupMode</key><integer>5</integer>") + "<dict/>", std::nullopt},
        Case{"empty text", "", std::nullopt}),
    caseName<::testing::TestParamInfo<PlistIntegerTest::ParamType>>);

TEST(PlistReaderTest, EveryTruncationIsRefused) {
  const std::string xml = plist(
      "<key>A</key><array><dict><key>B</key><string>&lt;x&gt;</string></dict></array>"
      "<key>SetupMode</key><integer>5</integer>");
  // Confirms the full document parses, so each refusal below comes from the cut alone.
  ASSERT_EQ(setupMode(xml), 5);
  // Runs from the empty string up to xml.size() - 2 characters.
  for (std::size_t length = 0; length + 1 < xml.size(); ++length) {
    // The last newline is optional; everything shorter misses a closing tag.
    EXPECT_FALSE(PlistDict::parse(std::string_view(xml).substr(0, length))) << length;
  }
}

TEST(PlistReaderTest, DeepNestingNeedsNoRecursion) {
  // Closed nesting this deep must still parse, and the same opening tags left unclosed must be
  // refused.
  constexpr int kDepth = 200000;
  std::string nested;
  for (int i = 0; i < kDepth; ++i) nested += "<array>";
  std::string closed = nested;
  for (int i = 0; i < kDepth; ++i) closed += "</array>";
  EXPECT_EQ(setupMode(plist("<key>Deep</key>" + closed + "<key>SetupMode</key><integer>5</integer>")), 5);
  EXPECT_EQ(setupMode(plist("<key>Deep</key>" + nested + "<key>SetupMode</key><integer>5</integer>")), std::nullopt);
}

TEST(PlistReaderTest, LoadRefusesMissingFilesAndFolders) {
  // load gives no dictionary for a path that doesn't exist or for a folder.
  EXPECT_FALSE(PlistDict::load("/nonexistent/QVR7m.plist"));
  EXPECT_FALSE(PlistDict::load("/"));
}

}  // namespace
