/*
 * Checks two helpers that read a byte view. to_array packs bytes high byte first into a fixed
 * array, pads it with zeros when the view is short, and drops what does not fit. to_str takes text
 * up to the first NUL byte or the end of the view.
 */
#include "bidi/status/decoding.h"

#include <gtest/gtest.h>

#include <vector>

namespace QvBidi {
namespace {

using Bytes = std::vector<unsigned char>;

TEST(Decoding, ArraysTakeWhatTheViewHolds) {
  const Bytes codes = {0x12, 0x34, 0xFF, 0xFF, 0x00};  // a trailing odd byte is ignored
  // 0x12 and 0x34 become 0x1234. The fifth byte has no partner, so elements 2 to 19 stay zero.
  const auto got = to_array<uint16_t, 20>(SequenceRef<unsigned char>(codes));
  EXPECT_EQ(got[0], 0x1234);
  EXPECT_EQ(got[1], 0xFFFF);
  for (std::size_t i = 2; i < got.size(); ++i) EXPECT_EQ(got[i], 0) << i;

  Bytes many(50, 0x01);
  // 50 bytes make 25 words, more than the 20 asked for, so the last element still gets two full
  // 0x01 bytes.
  EXPECT_EQ((to_array<uint16_t, 20>(SequenceRef<unsigned char>(many))[19]), 0x0101);
  EXPECT_EQ((to_array<uint8_t, 4>(SequenceRef<unsigned char>(Bytes{1, 2}))), (std::array<uint8_t, 4>{1, 2, 0, 0}));
  EXPECT_EQ((to_array<uint8_t, 4>(SequenceRef<unsigned char>(Bytes{9, 8, 7, 6, 5}))),
            (std::array<uint8_t, 4>{9, 8, 7, 6}));
}

TEST(Decoding, TextsEndAtTheFirstNulOrTheView) {
  const struct {
    Bytes bytes;
    std::string text;
  } cases[] = {
      {{'a', 'b', 0, 'c'}, "ab"},
      {{0, 'a'}, ""},
      {{'x', 'y', 'z'}, "xyz"},
      {{0xC3, 0x28}, std::string("\xC3\x28")},  // bytes kept as received
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(to_str(SequenceRef<unsigned char>(c.bytes)), c.text);
}

}  // namespace
}  // namespace QvBidi
