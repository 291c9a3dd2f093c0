// libFuzzer target: every framing parser of the printer link on any bytes,
// over vectors, byte views and a stream that hands out small pieces. Only
// IncorrectResponse (1006) may leave a parser, and no allocation may outgrow
// the input (a peer's announced length is never reserved up front) except the
// byte view's zero fill, which stops at 256 MiB.
#include <sanitizer/allocator_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <istream>
#include <vector>

#include "bidi/link/control_framing.h"
#include "bidi/link/error.h"
#include "bidi/link/job_framing.h"
#include "tests/bidi/link/piece_streambuf.h"

namespace {

std::size_t gLargest = 0;
bool gWatching = false;

void onMalloc(const volatile void*, std::size_t size) {
  if (gWatching && size > gLargest) gLargest = size;
}
void onFree(const volatile void*) {}

const bool kHooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;

// Runs one parser; anything but Error 1006 escapes (and crashes the run).
void attempt(const char* what, std::size_t allowed, const std::function<void()>& parse) {
  gLargest = 0;
  gWatching = true;
  try {
    parse();
  } catch (const QvBidi::Error& e) {
    gWatching = false;
    if (e.Code() != QvBidi::ErrorCode::IncorrectResponse || e.Message() != nullptr) {
      std::fprintf(stderr, "%s: error %d\n", what, static_cast<int>(e.Code()));
      std::abort();
    }
  }
  gWatching = false;
  if (gLargest > allowed) {
    std::fprintf(stderr, "%s: allocated %zu bytes at once for %zu allowed\n", what, gLargest, allowed);
    std::abort();
  }
}

void drain(unsigned, const uint8_t* data, std::size_t n) {
  // Touch every byte handed over so a bad pointer shows.
  volatile uint8_t sink = 0;
  for (std::size_t i = 0; i < n; ++i) sink ^= data[i];
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (!kHooked) std::abort();
  const std::vector<uint8_t> bytes(data, data + size);
  const std::size_t piece = size == 0 ? 1 : 1 + data[size - 1] % 13;
  // Records of parsed commands cost up to 32 bytes per 8 input bytes, and a
  // growing payload at most twice what arrived plus one 64 KiB read step.
  const std::size_t allowed = 8 * size + (std::size_t{128} << 10);
  const QvBidi::PayloadCallback pieces = drain;
  const QvBidi::CommandCallback whole = [](const QvBidi::Command& c) {
    drain(c.code, c.payload.data(), c.payload.size());
  };

  attempt("ParseQvr2Job(bytes)", allowed, [&] { QvBidi::ParseQvr2Job(bytes); });
  attempt("ParseQvr2NetworkBidi(bytes)", allowed, [&] { QvBidi::ParseQvr2Job(QvBidi::ParseQvr2NetworkBidi(bytes)); });
  attempt("Response::Parse(view)", (std::size_t{256} << 20) + allowed,
          [&] { QvBidi::control::Response::Parse(QvBidi::SequenceRef<unsigned char>(data, size)); });

  const auto overStream = [&](const char* what, const std::function<void(std::istream&)>& parse) {
    qvr::test::PieceStreamBuf buf(bytes, piece);
    std::istream in(&buf);
    // Parse on while the input lasts, as the clients do; every successful
    // parse consumes at least a header, so this ends.
    for (int round = 0; round < 256; ++round) {
      bool failed = true;
      attempt(what, allowed, [&] {
        parse(in);
        failed = false;
      });
      if (failed || in.rdbuf()->sgetc() == std::char_traits<char>::eof()) break;
    }
  };
  overStream("ParseQvr2Job(stream)", [](std::istream& in) { QvBidi::ParseQvr2Job(in); });
  overStream("WalkQvr2Job(pieces)", [&](std::istream& in) { QvBidi::WalkQvr2Job(0, in, pieces); });
  overStream("WalkQvr2Job(commands)", [&](std::istream& in) { QvBidi::WalkQvr2Job(1, in, whole); });
  overStream("ParseQvr2NetworkBidi(stream)", [](std::istream& in) { QvBidi::ParseQvr2NetworkBidi(in); });
  overStream("WalkQvr2NetworkBidi(pieces)", [&](std::istream& in) { QvBidi::WalkQvr2NetworkBidi(0, in, pieces); });
  overStream("WalkQvr2NetworkBidi(commands)", [&](std::istream& in) { QvBidi::WalkQvr2NetworkBidi(1, in, whole); });
  overStream("Response::Parse(stream)", [](std::istream& in) { QvBidi::control::Response::Parse(in); });
  overStream("Response::Parse(pieces)", [](std::istream& in) { QvBidi::control::Response::Parse(in, drain); });
  return 0;
}
