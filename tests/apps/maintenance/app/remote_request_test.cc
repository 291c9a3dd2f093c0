// The remote-control object's items and the menu number, as outside input.
#include "apps/maintenance/app/remote_request.h"

#include <gtest/gtest.h>

#include <climits>

namespace qvr::mainte {
namespace {

using Items = std::vector<std::pair<std::string, std::string>>;

// Pieces are split at '&', and each piece is split only at its first '='. A piece without '=' is
// dropped, so "menu&menu=2" keeps one pair, and "&&=" yields a single empty pair.
TEST(RemoteItems, SplitsAtAmpersandAndFirstEquals) {
  struct Case {
    const char* object;
    Items items;
  } cases[] = {
      {"printer=Virtual Printer&menu=3", {{"printer", "Virtual Printer"}, {"menu", "3"}}},
      {"menu", {}},
      {"menu&menu=2", {{"menu", "2"}}},
      {"", {}},
      {"&&=", {{"", ""}}},
      {"printer=", {{"printer", ""}}},
      {"printer=a=b&x=1", {{"printer", "a=b"}, {"x", "1"}}},
      {"colour=red&menu=12", {{"colour", "red"}, {"menu", "12"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(remoteItems(c.object), c.items) << c.object;
}

// Leading blanks and a sign are read and trailing text is ignored; no digits gives 0, and values
// beyond int clamp to INT_MAX or INT_MIN instead of throwing.
TEST(LeadingInteger, ReadsSaturatingAndNeverThrows) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"3", 3},
      {" 7x", 7},
      {"-2", -2},
      {"+4", 4},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"12", 12},
      {"2147483647", INT_MAX},
      {"99999999999999999999999", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-99999999999999999999", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(leadingInteger(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace qvr::mainte
