// libFuzzer target: any bytes through every status record's From, then its
// JSON and the serialised text. From never throws and is ok exactly from its
// record's minimum length on; the answer header never changes a record; the
// only failure allowed is the serialiser's refusal of a text that is not
// valid UTF-8.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bidi/status/status_records.h"

namespace {

using View = QvBidi::SequenceRef<unsigned char>;

// The serialised JSON, or "" when the serialiser refuses a text.
std::string serialise(const nlohmann::json& j) {
  try {
    return j.dump();
  } catch (const nlohmann::json::type_error& e) {
    if (e.id != 316) throw;  // 316: invalid UTF-8; anything else is a finding
    return {};
  }
}

template <class Record>
void check(const char* name, std::size_t okFrom, const std::vector<unsigned char>& bytes,
           const std::vector<unsigned char>& otherHeader) {
  bool ok = true;
  const Record record = Record::From(View(bytes.data(), bytes.size()), ok);
  if (ok != (bytes.size() >= okFrom)) {
    std::fprintf(stderr, "%s: ok %d for %zu bytes\n", name, ok, bytes.size());
    std::abort();
  }
  const nlohmann::json j = record;
  serialise(j);

  bool okAgain = false;
  const Record again = Record::From(View(otherHeader.data(), otherHeader.size()), okAgain);
  if (okAgain != ok || nlohmann::json(again) != j) {
    std::fprintf(stderr, "%s: the answer header changed the record\n", name);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Exact-size copies, so a read past the end lands in ASan's red zone.
  const std::vector<unsigned char> bytes(data, data + size);
  std::vector<unsigned char> otherHeader = bytes;
  for (std::size_t i = 0; i < 4 && i < size; ++i) otherHeader[i] = static_cast<unsigned char>(~otherHeader[i]);

  check<QvBidi::RealtimeStatus>("RealtimeStatus", 428, bytes, otherHeader);
  check<QvBidi::RealtimeStatusEx>("RealtimeStatusEx", 692, bytes, otherHeader);
  check<QvBidi::LiveStatus>("LiveStatus", 856, bytes, otherHeader);
  check<QvBidi::RealtimeStatusQvr7>("RealtimeStatusQvr7", 704, bytes, otherHeader);
  check<QvBidi::LiveStatusQvr7>("LiveStatusQvr7", 752, bytes, otherHeader);
  check<QvBidi::RealtimeStatusQvr7Sp>("RealtimeStatusQvr7Sp", 708, bytes, otherHeader);
  check<QvBidi::LiveStatusQvr7Sp>("LiveStatusQvr7Sp", 756, bytes, otherHeader);
  check<QvBidi::RealtimeStatusQvr7SpEnhance>("RealtimeStatusQvr7SpEnhance", 776, bytes, otherHeader);
  return 0;
}
