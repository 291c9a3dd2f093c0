// The QVR7 and QVR7SP blocks share one table: the QVR7SP block is the QVR7
// block with every offset from 352 on moved by 4 bytes (its two special-ink
// levels), live blocks included. Their parsers and JSON are written once here,
// parameterised by that shift.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>

#include "bidi/status/status_fields.h"

namespace QvBidi::qvr7_family {

// Bytes of the QVR7 base block; the QVR7SP base adds the shift.
inline constexpr std::size_t kQvr7BaseSize = 696;

template <class R>
constexpr std::size_t kShift = requires(R r) {
  r.ink_level_special1;
}
? 4 : 0;

template <class R>
bool parseBase(const SequenceRef<unsigned char>& data, R& r) {
  constexpr std::size_t shift = kShift<R>;
  if (data.size() < kQvr7BaseSize + shift) return false;
  const BlockReader in(data);
  status_fields::parsePrefix(in, r);
  r.ink_level_white = in.i16(348);
  r.cleaning_solution_level = in.i16(350);
  if constexpr (shift != 0) {
    r.ink_level_special1 = in.i16(352);
    r.ink_level_special2 = in.i16(354);
  }
  status_fields::parseQvr7History(in, r, status_fields::Qvr7Layout{352 + shift, 428 + shift});
  return true;
}

template <class R>
void baseToJson(nlohmann::json& j, const R& r) {
  nlohmann::json o = nlohmann::json::object();
  status_fields::addPrefixKeys(o, r);
  o["ink_level_white"] = r.ink_level_white;
  o["cleaning_solution_level"] = r.cleaning_solution_level;
  if constexpr (kShift<R> != 0) {
    o["ink_level_special1"] = r.ink_level_special1;
    o["ink_level_special2"] = r.ink_level_special2;
  }
  status_fields::addQvr7HistoryKeys(o, r);
  j = std::move(o);
}

// The realtime record: the base, then the time values after it.
template <class R>
R realtimeFrom(const SequenceRef<unsigned char>& data, bool& ok) {
  R status;
  ok = parseBase(data, status) && status_fields::parseTimeValues(BlockReader(data), status, kQvr7BaseSize + kShift<R>);
  return status;
}

// The live record: the base, then the live data after it.
template <class R>
R liveFrom(const SequenceRef<unsigned char>& data, bool& ok) {
  R status;
  ok = parseBase(data, status) && status_fields::parseQvr7Live(BlockReader(data), status, kQvr7BaseSize + kShift<R>);
  return status;
}

}  // namespace QvBidi::qvr7_family
