/*
 * Tests a writer that turns RGB bands into a per-pixel opacity mask and sends it through a sink
 * callback, a reader that reads those rows back into mask bands, the PackBits coder used for row
 * middles, and the calls that scale ink planes by a mask. Writer tests catch every byte in a Sink
 * and compare it with bytes built by header, lineCmd and rowCmd. Round trips save those bytes to a
 * temporary file and read them back with OpenZEApplyTransFileParam and ZEGetTransFile, checking
 * each byte against opacity(). The reader only moves forward, so bands are asked for in rising
 * line order. Malformed files pin one reader error code per kind of damage.
 */
#include "pipeline/colour/trans_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pipeline/packbits_tiff_fixture.h"

namespace {

using qvr::test::libtiffDecode;

using Bytes = std::vector<uint8_t>;

// The job-data sink's stream 0 as the trans-file writer sees it: bytes in
// order, zero padding to 4 when asked, one pad counter.
struct Sink {
  // Every byte the writer sent, in order, with the padding zeros the sink added.
  Bytes bytes;
  // Bytes written since the last 4-byte boundary, always 0 to 3.
  int pad = 0;
  // Counts every call, refused ones included, so a test can see whether the writer called again
  // after a refusal.
  int calls = 0;
  int failCall = -1;  // this call (0-based) is refused
  // Returns -494 for any stream but 0 or any flush request, and -401 on the refused call.
  // Otherwise it appends the data and, when padFlag is set, zero-fills to a multiple of 4.
  // Example: a 12-byte row head leaves pad at 0; one data byte with padFlag makes pad 1, so 3
  // zeros follow and the record ends on a boundary.
  static int write(const uint8_t* data, int length, void* user, int8_t padFlag, int stream, int8_t flush) {
    auto* s = static_cast<Sink*>(user);
    if (stream != 0 || flush != 0) return -494;
    // The post-increment counts the refused call before the compare, and a refused call appends
    // nothing.
    if (s->calls++ == s->failCall) return -401;
    s->bytes.insert(s->bytes.end(), data, data + length);
    s->pad = (s->pad + length) % 4;
    if (padFlag && s->pad != 0) {
      s->bytes.insert(s->bytes.end(), 4 - s->pad, 0);
      s->pad = 0;
    }
    return 0;
  }
};

// Only its address is passed. A non-null address gives a writer that writes to the sink; nullptr
// gives one that writes nothing.
int kMainWriter;  // stands for the pipeline's stream writer 0

void* openWriter(Sink& sink, int width, int resolution = 1, unsigned page = 3) {
  // Set to 1 first so the EXPECT proves the open wrote 0 rather than leaving the value as it was.
  int err = 1;
  // The open writes the 16-byte file header at once, before any band.
  void* w = qvr::openTransWriter(&kMainWriter, {&Sink::write, &sink}, width, resolution, page, &err);
  EXPECT_EQ(err, 0);
  return w;
}

int writeBand(void* writer, const Bytes& rgb, int width, int rows, int firstLine) {
  // Width goes in slot 1 and the row count in slot 2; the writer reads nothing else from the
  // header here.
  const uint32_t header[4] = {0, static_cast<uint32_t>(width), static_cast<uint32_t>(rows), 0};
  // An empty rgb passes nullptr, which the writer takes as a blank band with no pixels.
  return ZEMakeTransFile(writer, rgb.empty() ? nullptr : rgb.data(), header, firstLine);
}

// Weights R, G, B by 3, 6 and 1, then multiplies by 6554 and shifts by 16, which divides by about
// 10. White gives 2550 × 6554 >> 16 = 255, black gives 0, and (0x10, 0x20, 0x30) gives 288 × 6554
// >> 16 = 28. The reader reports 0xFF for lines that have no row, so white means no opacity.
uint8_t opacity(const uint8_t* px) {
  return static_cast<uint8_t>(((3u * px[0] + 6u * px[1] + px[2]) * 6554u) >> 16);
}

// 16 bytes: "##", two zeros, a big-endian length of 8, the width as 16 bits, resolution, page,
// then four zeros. Its defaults match those of openWriter.
Bytes header(int width, uint8_t resolution = 1, uint8_t page = 3) {
  return {'#',        '#',  0, 0, 0, 0, 0, 8, static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width),
          resolution, page, 0, 0, 0, 0};
}
// Element 0x56 with length 8. Bytes 8 and 9 hold the big-endian line number, and six zeros follow,
// 16 bytes in all.
Bytes lineCmd(uint16_t line) {
  return {'#', '#', 0, 0x56, 0, 0, 0, 8, static_cast<uint8_t>(line >> 8), static_cast<uint8_t>(line), 0, 0, 0, 0, 0, 0};
}
// Element 0x57 with a 32-bit length, then 16-bit left and right margins and the data. The length
// counts the 4 margin bytes plus the data: rowCmd(5, 4, 4, {0}) is 12 + 1 = 13 bytes, padded to
// 16. With padded false the record stops right after its data, as a cut file does.
Bytes rowCmd(uint32_t length, uint16_t left, uint16_t right, const Bytes& data, bool padded = true) {
  Bytes b = {'#',
             '#',
             0,
             0x57,
             static_cast<uint8_t>(length >> 24),
             static_cast<uint8_t>(length >> 16),
             static_cast<uint8_t>(length >> 8),
             static_cast<uint8_t>(length),
             static_cast<uint8_t>(left >> 8),
             static_cast<uint8_t>(left),
             static_cast<uint8_t>(right >> 8),
             static_cast<uint8_t>(right)};
  b.insert(b.end(), data.begin(), data.end());
  while (padded && b.size() % 4 != 0) b.push_back(0);
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
Bytes prefix(Bytes b, size_t n) {
  // Truncates to n bytes, so the tests can build element heads cut short.
  b.resize(n);
  return b;
}
// The reader accepts this only as the last element of a file.
const Bytes kLayoutEnd = {'#', '#', 0, 0x54, 0, 0, 0, 0};  // layout header of zero layers

class TempDir {
 public:
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "transfileXXXXXX").string();
    // mkdtemp fills in the XXXXXX of t's own buffer; path_ takes a copy of the result.
    path_ = mkdtemp(t.data());
  }
  // Removes the directory and every file written into it.
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name, const Bytes& content) const {
    const std::string p = path_ + "/" + name;
    // The temporary ofstream is flushed and closed at the end of this statement, so the file is
    // complete before the path is returned.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(content.data()), content.size());
    return p;
  }

 private:
  std::string path_;
};

struct ReaderCloser {
  // unique_ptr skips the deleter for a null handle, so a failed open is never closed.
  void operator()(void* h) const { CloseZEApplyTransFileParam(h); }
};
using Reader = std::unique_ptr<void, ReaderCloser>;

// --- header and the writer's row layout ------------------------------------

TEST(TransFileWriter, HeaderBytesTheOptionCheckReads) {
  // Widths 301, 9600 and 14400 exercise both width bytes, together with other resolution and page
  // values.
  for (const auto& [width, resolution, page] : {std::tuple{301, 1, 3}, {9600, 1, 6}, {14400, 0, 1}}) {
    Sink sink;
    void* w = openWriter(sink, width, resolution, page);
    // Nothing but the header is written before a band arrives.
    ASSERT_EQ(sink.bytes.size(), 16u);
    const Bytes lead(sink.bytes.begin(), sink.bytes.begin() + 8);
    EXPECT_EQ(lead, (Bytes{0x23, 0x23, 0, 0, 0, 0, 0, 0x08}));
    EXPECT_EQ(sink.bytes[8] << 8 | sink.bytes[9], width);
    EXPECT_EQ(sink.bytes[10], resolution);
    EXPECT_EQ(sink.bytes[11], page);
    EXPECT_EQ(sink.bytes, header(width, resolution, page));
    EXPECT_EQ(CloseZEMakeTransFileParam(w), 0);
  }
}

TEST(TransFileWriter, WhitePageWritesOnlyTheHeader) {
  Sink sink;
  void* w = openWriter(sink, 50);
  // An all-white band gives a mask of 255 everywhere, and such rows produce no line or row
  // records.
  EXPECT_EQ(writeBand(w, Bytes(50 * 3 * 20, 0xFF), 50, 20, 0), 0);
  EXPECT_EQ(writeBand(w, {}, 50, 20, 20), 0);  // blank band without pixels
  EXPECT_EQ(sink.bytes, header(50));
  CloseZEMakeTransFileParam(w);
}

TEST(TransFileWriter, SingleDarkPixelIsOneRawByteBetweenMargins) {
  Sink sink;
  void* w = openWriter(sink, 9);
  Bytes rgb(9 * 3, 0xFF);
  // Pixel 4 of 9 is black. Pixels 0 to 3 form the left margin and 5 to 8 the right one, so the
  // middle is the single opacity byte 0.
  rgb[4 * 3] = rgb[4 * 3 + 1] = rgb[4 * 3 + 2] = 0;
  ASSERT_EQ(writeBand(w, rgb, 9, 1, 258), 0);
  // Length 5 is 4 margin bytes plus one data byte. One byte is stored raw because coding cannot
  // shorten it.
  EXPECT_EQ(sink.bytes, cat({header(9), lineCmd(258), rowCmd(5, 4, 4, {0x00})}));
  CloseZEMakeTransFileParam(w);
}

TEST(TransFileWriter, DataFollowOnlyAnAcceptedHead) {
  Sink sink;
  void* w = openWriter(sink, 4);
  // With the row head refused, the writer sends no data for that row.
  sink.failCall = 2;                                     // header 0, line command 1, row head 2
  EXPECT_EQ(writeBand(w, Bytes(4 * 3, 0), 4, 1, 0), 0);  // write failures are not reported
  EXPECT_EQ(sink.bytes, cat({header(4), lineCmd(0)}));
  // Three calls means no data call followed the refused head.
  EXPECT_EQ(sink.calls, 3);
  CloseZEMakeTransFileParam(w);
}

TEST(TransFileWriter, HandlesAndWidths) {
  Sink sink;
  int err = 0;
  // An all-ones pointer is the handle a failed open returns, and it is also passed in as a foreign
  // writer.
  void* allOnes = reinterpret_cast<void*>(~uintptr_t{0});
  EXPECT_EQ(qvr::openTransWriter(allOnes, {&Sink::write, &sink}, 10, 1, 3, &err), allOnes);
  EXPECT_EQ(err, -871);
  // A width above 16 bits does not fit the header's width field, so the open fails and no header
  // is written.
  EXPECT_EQ(qvr::openTransWriter(&kMainWriter, {&Sink::write, &sink}, 70000, 1, 3, &err), allOnes);
  EXPECT_EQ(err, -872);
  EXPECT_TRUE(sink.bytes.empty());

  // A job without a main stream writer gets a writer that writes nothing.
  void* silent = qvr::openTransWriter(nullptr, {&Sink::write, &sink}, 10, 1, 3, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(writeBand(silent, Bytes(10 * 3, 0), 10, 1, 0), 0);
  // The silent writer still checks the band width against the opened width of 10.
  EXPECT_EQ(writeBand(silent, Bytes(11 * 3, 0), 11, 1, 0), -875);
  EXPECT_TRUE(sink.bytes.empty());
  EXPECT_EQ(CloseZEMakeTransFileParam(silent), 0);

  void* w = openWriter(sink, 10);
  // A band wider than the opened width returns -875 and writes nothing past the header.
  EXPECT_EQ(writeBand(w, Bytes(12 * 3, 0), 12, 1, 0), -875);
  EXPECT_EQ(sink.bytes, header(10));
  CloseZEMakeTransFileParam(w);
  // Bands and closes on null or all-ones handles each return their own code, and neither call
  // touches a sink.
  EXPECT_EQ(writeBand(nullptr, Bytes(10 * 3, 0), 10, 1, 0), -876);
  EXPECT_EQ(writeBand(allOnes, Bytes(10 * 3, 0), 10, 1, 0), -876);
  EXPECT_EQ(CloseZEMakeTransFileParam(nullptr), -874);
  EXPECT_EQ(CloseZEMakeTransFileParam(allOnes), -874);
}

// --- round trip ----------------------------------------------------------------

// A page whose rows exercise every path: white rows, raw and coded middles,
// runs longer than 128, literal runs longer than 128, runs followed by literals
// (which an in-place forward decoder overwrites before reading), a dark bottom.
Bytes testPage(int width, int rows) {
  // The fixed seed makes the noise rows the same on every run.
  std::mt19937 rng(7);
  Bytes rgb(static_cast<size_t>(width) * 3 * rows, 0xFF);
  for (int r = 0; r < rows; ++r) {
    uint8_t* row = rgb.data() + static_cast<size_t>(r) * width * 3;
    auto set = [&](int x, uint8_t v) { row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v; };
    switch (r % 8) {
      case 0:  // white
        break;
      case 1:  // gradient with white margins: raw
        // Values wrap mod 256. Margins of 20 and 33 white pixels leave a varying middle that is
        // stored raw.
        for (int x = 20; x < width - 33; ++x) set(x, static_cast<uint8_t>(x * 7 + r));
        break;
      case 2:  // long runs then literals: coded, and the in-place trap
        // Pixels 5 to 199 are black, a run longer than 128, followed by varying bytes.
        for (int x = 5; x < width - 5; ++x) set(x, x < 200 ? 0 : static_cast<uint8_t>(x * 13 + r));
        break;
      case 3:  // literal run over 128, then a run
        // For x below 150 the values x*3+1 never equal a neighbour, so they form a literal stretch
        // longer than 128 before the run of 40.
        for (int x = 0; x < width; ++x) set(x, x < 150 ? static_cast<uint8_t>(x * 3 + 1) : 40);
        break;
      case 4:  // noise: raw
        for (int x = 0; x < width; ++x) {
          row[3 * x] = static_cast<uint8_t>(rng());
          row[3 * x + 1] = static_cast<uint8_t>(rng());
          row[3 * x + 2] = static_cast<uint8_t>(rng());
        }
        break;
      case 5:  // alternating short runs and single bytes
        // Three pixels of 90 followed by one different pixel, repeated: runs of 3 between single
        // bytes.
        for (int x = 1; x < width - 1; ++x) set(x, (x % 4 == 3) ? static_cast<uint8_t>(x) : 90);
        break;
      case 6:  // one dark pixel at the right edge
        set(width - 1, 0);
        break;
      default:  // black throughout
        for (int x = 0; x < width; ++x) set(x, 0);
        break;
    }
  }
  return rgb;
}

struct RoundTripCase {
  int width;
  int writeBandRows;
  int readBandRows;
  // When set, the layout element is appended after the writer closes.
  bool layoutAtEnd;  // what the page end of a trans-mode-1 job appends
};

class TransFileRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(TransFileRoundTrip, ReadsBackRowForRow) {
  const RoundTripCase c = GetParam();
  const int rows = 64;
  const int skippedFirst = 24, skippedEnd = 32;  // a gap the caller never hands over
  const Bytes rgb = testPage(c.width, rows);
  Sink sink;
  void* w = openWriter(sink, c.width);
  for (int first = 0; first < rows; first += c.writeBandRows) {
    const int n = std::min(c.writeBandRows, rows - first);
    if (first + n > skippedFirst && first < skippedEnd) continue;
    Bytes band(rgb.begin() + static_cast<ptrdiff_t>(first) * c.width * 3,
               rgb.begin() + static_cast<ptrdiff_t>(first + n) * c.width * 3);
    ASSERT_EQ(writeBand(w, band, c.width, n, first), 0);
  }
  ASSERT_EQ(CloseZEMakeTransFileParam(w), 0);
  // Added after close, as the page end of such a job would add it.
  if (c.layoutAtEnd) sink.bytes.insert(sink.bytes.end(), kLayoutEnd.begin(), kLayoutEnd.end());

  TempDir dir;
  int err = 1;
  Reader rd(OpenZEApplyTransFileParam(dir.file("page.trans", sink.bytes).c_str(), &err));
  ASSERT_EQ(err, 0);
  ASSERT_NE(rd.get(), nullptr);
  // Reads 10 lines past the page end to check that lines with no row come back as 0xFF.
  for (int first = 0; first < rows + 10; first += c.readBandRows) {
    // Filled with 0x11 so every byte the reader leaves unset shows up in the compare.
    Bytes mask(static_cast<size_t>(c.width) * c.readBandRows, 0x11);
    ASSERT_EQ(ZEGetTransFile(rd.get(), c.width, first, c.readBandRows, mask.data()), 0);
    for (int r = 0; r < c.readBandRows; ++r) {
      const int line = first + r;
      // Rounds the line down to the first line of its write band, the same band test the writer
      // loop uses.
      const int bandFirst = line / c.writeBandRows * c.writeBandRows;
      const int bandEnd = std::min(bandFirst + c.writeBandRows, rows);
      const bool written = line < rows && !(bandEnd > skippedFirst && bandFirst < skippedEnd);
      for (int x = 0; x < c.width; ++x) {
        const uint8_t expected = written ? opacity(&rgb[(static_cast<size_t>(line) * c.width + x) * 3]) : 0xFF;
        ASSERT_EQ(mask[static_cast<size_t>(r) * c.width + x], expected) << "line " << line << " x " << x;
      }
    }
  }
}

// Read bands of 7, 64, 1 and 13 rows do not line up with the write bands of 8, 5 and 16, so reads
// cross band and gap edges.
INSTANTIATE_TEST_SUITE_P(Bands, TransFileRoundTrip,
                         ::testing::Values(RoundTripCase{301, 8, 7, false}, RoundTripCase{301, 8, 64, true},
                                           RoundTripCase{256, 5, 1, true}, RoundTripCase{1000, 16, 13, false}));

TEST(TransFileRoundTrip, CodedRowsAreStandardPackBits) {
  const int width = 301, rows = 16;
  Sink sink;
  void* w = openWriter(sink, width);
  const Bytes rgb = testPage(width, rows);
  ASSERT_EQ(writeBand(w, rgb, width, rows, 0), 0);
  CloseZEMakeTransFileParam(w);

  TempDir dir;
  int coded = 0, raw = 0;
  // Walks the records after the 16-byte header. It expects each written row to be one line command
  // followed by one row head. White rows write nothing, so they never appear.
  for (size_t at = 16; at < sink.bytes.size();) {
    const uint8_t* p = sink.bytes.data() + at;
    const int line = p[8] << 8 | p[9];
    const uint8_t* head = p + 16;
    ASSERT_EQ(head[3], 0x57);
    // Subtracts the 4 margin bytes to get the number of data bytes.
    const uint32_t n = (uint32_t{head[4]} << 24 | head[5] << 16 | head[6] << 8 | head[7]) - 4;
    const int left = head[8] << 8 | head[9], right = head[10] << 8 | head[11];
    const uint32_t m = static_cast<uint32_t>(width - left - right);
    Bytes middle(m);
    for (uint32_t x = 0; x < m; ++x) middle[x] = opacity(&rgb[(static_cast<size_t>(line) * width + left + x) * 3]);
    const Bytes data(head + 12, head + 12 + n);
    // A raw row stores exactly m bytes, so any shorter data must be coded. It is decoded here with
    // libtiff's PackBits decoder.
    if (n < m) {
      ++coded;
      EXPECT_EQ(libtiffDecode(dir.path(), data, m), middle) << "line " << line;
    } else {
      ++raw;
      EXPECT_EQ(data, middle);
    }
    // The 16-byte line command, the 12-byte row head and the data rounded up to 4.
    at += 16 + 12 + (n + 3) / 4 * 4;
  }
  // Of 16 rows, the rows with runs must be coded and the gradient and noise rows raw.
  EXPECT_GE(coded, 4);
  EXPECT_GE(raw, 2);
}

// --- PackBits ------------------------------------------------------------------

TEST(TransPackBits, LineSenderCodings) {
  struct Case {
    Bytes in;
    Bytes expected;  // empty: coding does not pay, the bytes are stored raw
  };
  Bytes distinct(100);
  for (int i = 0; i < 100; ++i) distinct[i] = static_cast<uint8_t>(i);
  // Count bytes are signed: 0x9D is -99, so 100 copies. 128 equal bytes split into 127 copies
  // (0x82) and a 1-byte literal (0x00), and 200 split into 127 and 73 (0xB8). An expected value of
  // empty means the coding does not pay.
  const Case cases[] = {
      {Bytes(100, 0x42), {0x9D, 0x42}},
      {Bytes(128, 0x42), {0x82, 0x42, 0x00, 0x42}},
      {Bytes(200, 0x42), {0x82, 0x42, 0xB8, 0x42}},
      {cat({Bytes(10, 5), {9, 8}}), {0xF7, 5, 0x01, 9, 8}},
      {cat({{1, 2, 3}, Bytes(10, 7)}), {0x02, 1, 2, 3, 0xF7, 7}},
      {distinct, {}},
      {{1, 2}, {}},
      {Bytes(3, 7), {}},
  };
  for (const Case& c : cases) {
    const int m = static_cast<int>(c.in.size());
    std::vector<uint8_t> out(qvr::packBitsBound(c.in.size()));
    const int n = qvr::packBitsEncode(c.in.data(), m, out.data());
    // Coding pays only when n + 1 is below 99% of m, integer-divided, and a negative n never pays.
    // Example: three 7s code to 2 bytes, and 3 is not below 99 × 3 / 100 = 2, so they stay raw.
    // 100 distinct bytes need 101 bytes, which is over.
    const bool pays = n >= 0 && n + 1 < 99 * m / 100;
    EXPECT_EQ(pays, !c.expected.empty()) << "m " << m << " n " << n;
    if (pays) {
      EXPECT_EQ(Bytes(out.begin(), out.begin() + n), c.expected);
    }
  }
}

// Bytes with no three equal in a row: the longest literal codings.
Bytes literalPattern(int m, uint32_t seed) {
  Bytes b(m);
  // Neighbouring values differ by 37 mod 251, so neighbours never match and there are no runs. The
  // sequence repeats only after 251 bytes.
  for (int i = 0; i < m; ++i) b[i] = static_cast<uint8_t>((i * 37 + seed) % 251);
  return b;
}

TEST(TransPackBits, FullLiteralRunOverrunsLineBytesPlusOne) {
  // 128 literals fill a run; the two bytes left need a new count byte, so the
  // coder writes index m + 1 before it can see that coding does not pay.
  const int m = 130;
  const Bytes in = literalPattern(m, 1);
  // Guard bytes beyond the bound show how far the coder wrote.
  std::vector<uint8_t> out(qvr::packBitsBound(m) + 16, 0xA5);
  std::vector<uint8_t> again(out.size(), 0x5A);
  const int n = qvr::packBitsEncode(in.data(), m, out.data());
  qvr::packBitsEncode(in.data(), m, again.data());
  int highest = 0;
  for (int i = 0; i < static_cast<int>(out.size()); ++i) {
    // A byte counts as written if it differs from the guard in either buffer, so a written value
    // that happens to equal one guard is still caught.
    if (out[i] != 0xA5 || again[i] != 0x5A) highest = i;
  }
  // 1 count + 128 literals + 1 count + 2 literals = 132.
  EXPECT_EQ(n, m + 2);
  EXPECT_GE(highest, m + 1);
  EXPECT_LT(highest, static_cast<int>(qvr::packBitsBound(m)));
}

TEST(TransPackBits, WorstCasesStayInTheBoundAndDecode) {
  TempDir dir;
  std::mt19937 rng(11);
  // Every length up to 300, then steps of 37 up to 1200.
  for (int m = 1; m <= 1200; m += (m < 300 ? 1 : 37)) {
    std::vector<Bytes> patterns;
    patterns.push_back(literalPattern(m, 3));
    Bytes runsAndSingles(m);  // "aaab" repeated: runs that barely pay
    for (int i = 0; i < m; ++i) runsAndSingles[i] = (i % 4 == 3) ? static_cast<uint8_t>(i) : 0x10;
    patterns.push_back(runsAndSingles);
    Bytes tailRun = literalPattern(m, 5);  // literals, then a run to the end
    for (int i = m * 3 / 4; i < m; ++i) tailRun[i] = 0xEE;
    patterns.push_back(tailRun);
    Bytes sparse(m);
    // Only three values, so short runs fall at random among single bytes.
    for (auto& b : sparse) b = static_cast<uint8_t>(rng() % 3);
    patterns.push_back(sparse);
    for (const Bytes& in : patterns) {
      // Exactly the bound, on the heap, so the address sanitizer sees any overrun.
      const size_t bound = qvr::packBitsBound(static_cast<size_t>(m));
      std::unique_ptr<uint8_t[]> out(new uint8_t[bound]);
      const int n = qvr::packBitsEncode(in.data(), m, out.get());
      ASSERT_LE(n, static_cast<int>(bound));
      if (n < 0) continue;
      // A result that did not give up never reaches m + 3 bytes.
      ASSERT_LT(n, m + 3);
      Bytes decoded(m);
      ASSERT_TRUE(qvr::packBitsDecode(out.get(), static_cast<size_t>(n), decoded.data(), m)) << "m " << m;
      ASSERT_EQ(decoded, in) << "m " << m;
      // libtiff decoding is checked only at m of 7 mod 50 and at 130, while packBitsDecode checks
      // every m.
      if (m % 50 == 7 || m == 130) {
        EXPECT_EQ(libtiffDecode(dir.path(), Bytes(out.get(), out.get() + n), static_cast<uint32_t>(m)), in)
            << "m " << m;
      }
    }
  }
}

// The coder with the vector scans against the byte-by-byte scans: every row
// gives the same length and bytes. The rows put runs and literal stretches of
// every length up to a few vectors at every offset, runs around the 127-byte
// split, literals around the 128-byte count and rows that stop paying at
// every point, at lengths that end a vector anywhere.
TEST(TransPackBits, VectorScanGivesTheBytesOfTheByteScan) {
  std::vector<Bytes> rows;
  for (int at = 0; at < 40; ++at) {
    for (int run = 2; run <= 40; ++run) {
      Bytes row = literalPattern(48 + run, 7);
      // Puts a run of the given length at every offset from 0 to 39 in a row that is otherwise
      // literals.
      std::fill_n(row.begin() + at, run, row[at]);
      rows.push_back(row);
    }
  }
  // Run lengths around one, two and three 127-byte pieces, with leads around 16 and 128 bytes of
  // literals.
  for (int run : {126, 127, 128, 129, 130, 253, 254, 255, 256, 381, 382, 383}) {
    for (int lead : {0, 1, 15, 16, 17, 127, 128, 129}) {
      Bytes row = literalPattern(lead + run + 5, 9);
      std::fill_n(row.begin() + lead, run, 0x33);
      rows.push_back(row);
    }
  }
  std::mt19937 rng(17);
  for (int m : {1, 2, 3, 4, 17, 18, 19, 33, 34, 35, 200, 1050, 2100, 8400}) {
    for (int k = 0; k < 40; ++k) {
      // Pieces of random bytes and runs, short ones likelier.
      Bytes row;
      while (static_cast<int>(row.size()) < m) {
        // One piece in four is up to 300 bytes long, the others up to 24.
        const int length = 1 + static_cast<int>(rng() % (rng() % 4 == 0 ? 300 : 24));
        if (rng() % 2) {
          row.insert(row.end(), length, static_cast<uint8_t>(rng() % 4));
        } else {
          // For every third k the literal pieces use only three values, so short runs appear
          // inside them.
          for (int i = 0; i < length; ++i) row.push_back(static_cast<uint8_t>(rng() % (k % 3 == 0 ? 3 : 256)));
        }
      }
      row.resize(m);
      rows.push_back(row);
    }
  }
  for (const Bytes& row : rows) {
    const int m = static_cast<int>(row.size());
    Bytes coded[2];
    int n[2];
    for (bool vector : {false, true}) {
      // Switches a setting shared by every later encode call.
      qvr::usePackBitsVectorScan(vector);
      coded[vector].assign(qvr::packBitsBound(row.size()), 0);
      n[vector] = qvr::packBitsEncode(row.data(), m, coded[vector].data());
    }
    // Switches back to the vector scan before any ASSERT below can end the test early with the
    // byte scan still set.
    qvr::usePackBitsVectorScan(true);
    ASSERT_EQ(n[1], n[0]) << "m " << m;
    if (n[0] < 0) continue;
    ASSERT_EQ(Bytes(coded[1].begin(), coded[1].begin() + n[1]), Bytes(coded[0].begin(), coded[0].begin() + n[0]))
        << "m " << m;
    Bytes decoded(row.size());
    ASSERT_TRUE(qvr::packBitsDecode(coded[1].data(), static_cast<size_t>(n[1]), decoded.data(), row.size()));
    ASSERT_EQ(decoded, row);
  }
}

// --- reading malformed files -------------------------------------------------

struct ReadCase {
  const char* name;
  Bytes body;      // after the 16-byte header of a 16-pixel row
  int expected;    // result of reading lines 0..3
  Bytes firstRow;  // expected mask of line 0 when expected is 0
};

const Bytes kRaw4 = {1, 2, 3, 4};

// Each body follows a header of width 16. Error codes group by what breaks: -855 a line element,
// -856 a row head, -857 the length or margins, -858 data cut short, -859 runs that do not fill
// exactly the 16-pixel row. In the coded row, 0xF3 is 14 copies of 9 and 0x01 two literals, making
// 16 bytes.
const ReadCase kReadCases[] = {
    {"header only", {}, 0, Bytes(16, 0xFF)},
    {"raw row", cat({lineCmd(0), rowCmd(8, 6, 6, kRaw4)}), 0, cat({Bytes(6, 0xFF), kRaw4, Bytes(6, 0xFF)})},
    {"coded row", cat({lineCmd(0), rowCmd(9, 0, 0, {0xF3, 9, 0x01, 1, 2})}), 0, cat({Bytes(14, 9), {1, 2}})},
    {"layout header at the end", cat({lineCmd(0), rowCmd(8, 6, 6, kRaw4), kLayoutEnd}), 0,
     cat({Bytes(6, 0xFF), kRaw4, Bytes(6, 0xFF)})},
    {"padding cut at the end", cat({lineCmd(0), rowCmd(5, 0, 15, {7}, false)}), 0, cat({{7}, Bytes(15, 0xFF)})},
    {"line command cut", prefix(lineCmd(0), 10), -855, {}},
    {"foreign element for a line", cat({{'#', '#', 0, 0x53, 0, 0, 0, 8}, Bytes(8, 0)}), -855, {}},
    {"other 8-byte element at the end", {'#', '#', 0, 0x53, 0, 0, 0, 0}, -855, {}},
    {"layout header with a length", {'#', '#', 0, 0x54, 0, 0, 0, 32}, -855, {}},
    {"layout header not at the end", cat({kLayoutEnd, lineCmd(0), rowCmd(8, 6, 6, kRaw4)}), -855, {}},
    {"row head missing", lineCmd(0), -856, {}},
    {"row head cut", cat({lineCmd(0), {'#', '#', 0, 0x57, 0, 0}}), -856, {}},
    {"row head foreign", cat({lineCmd(0), {'#', '#', 0, 0x58, 0, 0, 0, 8, 0, 6, 0, 6}, kRaw4}), -856, {}},
    {"length below 4", cat({lineCmd(0), rowCmd(3, 0, 0, {})}), -857, {}},
    {"margins wider than the row", cat({lineCmd(0), rowCmd(5, 10, 10, {0})}), -857, {}},
    {"margins overflowing 16 bits", cat({lineCmd(0), rowCmd(5, 0xFFFF, 0xFFFF, {0})}), -857, {}},
    {"data longer than the middle", cat({lineCmd(0), rowCmd(9, 6, 6, {1, 2, 3, 4, 5})}), -857, {}},
    {"huge length", cat({lineCmd(0), rowCmd(0xFFFFFFFF, 0, 0, {})}), -857, {}},
    {"raw data cut", cat({lineCmd(0), rowCmd(8, 6, 6, {1, 2, 3}, false)}), -858, {}},
    {"coded data cut", cat({lineCmd(0), rowCmd(7, 0, 0, {0xF3}, false)}), -858, {}},
    {"repeat run past the row", cat({lineCmd(0), rowCmd(6, 0, 0, {0x81, 9})}), -859, {}},
    {"literal run past the row", cat({lineCmd(0), rowCmd(9, 8, 0, {0xFA, 9, 0x01, 1, 2})}), -859, {}},
    {"literal run past the data", cat({lineCmd(0), rowCmd(7, 0, 0, {0xF3, 9, 0x05})}), -859, {}},
    {"runs short of the row", cat({lineCmd(0), rowCmd(6, 0, 0, {0xFE, 9})}), -859, {}},
    {"run of -128 past the row", cat({lineCmd(0), rowCmd(6, 0, 0, {0x80, 9})}), -859, {}},
    {"repeat without its byte", cat({lineCmd(0), rowCmd(5, 0, 0, {0xF3})}), -859, {}},
};

class TransFileMalformed : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TransFileMalformed, FailsWithTheReadersCode) {
  const ReadCase& c = GetParam();
  TempDir dir;
  int err = 1;
  Reader rd(OpenZEApplyTransFileParam(dir.file("t", cat({header(16), c.body})).c_str(), &err));
  ASSERT_EQ(err, 0);
  // Exactly the band, on the heap: a write past it is an overrun.
  std::unique_ptr<uint8_t[]> mask(new uint8_t[16 * 4]);
  EXPECT_EQ(ZEGetTransFile(rd.get(), 16, 0, 4, mask.get()), c.expected);
  if (c.expected == 0) {
    EXPECT_EQ(Bytes(mask.get(), mask.get() + 16), c.firstRow);
    EXPECT_EQ(Bytes(mask.get() + 16, mask.get() + 64), Bytes(48, 0xFF));  // the rest is untouched
    EXPECT_EQ(ZEGetTransFile(rd.get(), 16, 4, 4, mask.get()), 0);
    EXPECT_EQ(Bytes(mask.get(), mask.get() + 64), Bytes(64, 0xFF));
  } else {
    // The file position is lost: later bands report the same failure.
    EXPECT_EQ(ZEGetTransFile(rd.get(), 16, 4, 4, mask.get()), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, TransFileMalformed, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                           // gtest parameter names take only letters, digits and underscores, so
                           // every other character becomes '_'.
                           std::string n = info.param.name;
                           for (char& ch : n) {
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

TEST(TransFileReader, OpenChecksTheHeader) {
  TempDir dir;
  int err = 0;
  // A path that does not exist returns null and -851.
  EXPECT_EQ(OpenZEApplyTransFileParam((dir.file("x", {}) + ".missing").c_str(), &err), nullptr);
  EXPECT_EQ(err, -851);
  Bytes notSharp = header(16);
  notSharp[1] = '!';
  // An empty file, a header cut to 15 bytes and a bad second '#' each return -852.
  for (const Bytes& content : {Bytes{}, prefix(header(16), 15), notSharp}) {
    err = 0;
    EXPECT_EQ(OpenZEApplyTransFileParam(dir.file("h", content).c_str(), &err), nullptr);
    EXPECT_EQ(err, -852);
  }
}

TEST(TransFileReader, WidthsHandlesAndSkippedLines) {
  TempDir dir;
  int err = 1;
  const Bytes body = cat({lineCmd(3), rowCmd(8, 6, 6, kRaw4), lineCmd(9), rowCmd(5, 0, 15, {0})});
  Reader rd(OpenZEApplyTransFileParam(dir.file("t", cat({header(16), body})).c_str(), &err));
  ASSERT_EQ(err, 0);
  Bytes mask(16 * 8, 0x11);
  EXPECT_EQ(ZEGetTransFile(rd.get(), 17, 0, 8, mask.data()), -860);
  EXPECT_EQ(ZEGetTransFile(rd.get(), 16, 0, 0, mask.data()), 0);
  // Null and all-ones reader handles return -859 here, but closing them returns 0.
  EXPECT_EQ(ZEGetTransFile(nullptr, 16, 0, 8, mask.data()), -859);
  EXPECT_EQ(ZEGetTransFile(reinterpret_cast<void*>(~uintptr_t{0}), 16, 0, 8, mask.data()), -859);
  EXPECT_EQ(CloseZEApplyTransFileParam(nullptr), 0);
  EXPECT_EQ(CloseZEApplyTransFileParam(reinterpret_cast<void*>(~uintptr_t{0})), 0);

  ASSERT_EQ(ZEGetTransFile(rd.get(), 16, 2, 8, mask.data()), 0);  // lines 2..9
  for (int r = 0; r < 8; ++r) {
    const Bytes row(mask.begin() + r * 16, mask.begin() + r * 16 + 16);
    if (r == 1) {
      EXPECT_EQ(row, cat({Bytes(6, 0xFF), kRaw4, Bytes(6, 0xFF)}));
    } else if (r == 7) {
      EXPECT_EQ(row, cat({{0}, Bytes(15, 0xFF)}));
    } else {
      EXPECT_EQ(row, Bytes(16, 0xFF)) << "row " << r;
    }
  }
  // Forward only: line 9 is still the row at hand, line 3 is gone.
  ASSERT_EQ(ZEGetTransFile(rd.get(), 16, 9, 1, mask.data()), 0);
  EXPECT_EQ(mask[0], 0);
}

// --- applying --------------------------------------------------------------------

TEST(TransFileApply, ScalesColourAndWhitePlanes) {
  struct Case {
    uint8_t m;
    uint16_t colour;  // from 65280
    uint16_t white;   // from 40000
  };
  const Case cases[] = {
      {255, 65280, 40000},
      {0, 0, 0},
      {128, 32768, static_cast<uint16_t>(40000u * 10942u / 65535u)},
      {6, static_cast<uint16_t>((uint64_t{65280} * 6 * 16843010) >> 32), static_cast<uint16_t>(40000u * 100 / 65535u)},
      {3, static_cast<uint16_t>((uint64_t{65280} * 3 * 16843010) >> 32), 0},
  };
  const int width = 5, x0 = 2, colours = 4, inks = 5;
  Bytes mask;
  for (const Case& c : cases) mask.push_back(c.m);
  for (const bool withWhite : {true, false}) {
    // Each line has x0 + width + 1 entries, so entries 0, 1 and 7 lie outside the span and must
    // not change.
    std::vector<std::vector<uint16_t>> lines(inks, std::vector<uint16_t>(x0 + width + 1));
    for (int p = 0; p < inks; ++p) std::fill(lines[p].begin(), lines[p].end(), p < colours ? 65280 : 40000);
    std::vector<uint16_t*> planes;
    for (auto& l : lines) planes.push_back(l.data());
    // A null plane is skipped, and its line keeps its values.
    planes[1] = nullptr;  // a plane the line does not carry
    if (withWhite) {
      EXPECT_EQ(ZEApplyTransFileCMYKW(planes.data(), colours, inks, mask.data(), width, x0), 0);
    } else {
      EXPECT_EQ(ZEApplyTransFileCMYK(planes.data(), colours, mask.data(), width, x0), 0);
    }
    for (int p = 0; p < inks; ++p) {
      const uint16_t untouched = p < colours ? 65280 : 40000;
      EXPECT_EQ(lines[p][0], untouched);
      EXPECT_EQ(lines[p][1], untouched);
      EXPECT_EQ(lines[p][x0 + width], untouched);
      for (int x = 0; x < width; ++x) {
        uint16_t expected = untouched;
        if (p == 1) {
          expected = untouched;
        } else if (p < colours) {
          expected = cases[x].colour;
        } else if (withWhite) {
          expected = cases[x].white;
        }
        EXPECT_EQ(lines[p][x0 + x], expected) << "plane " << p << " x " << x << " white " << withWhite;
      }
    }
  }
}

}  // namespace
