// A status block decoded by its record and serialised as compact JSON; shared
// by the job-protocol status queries and the control-channel facade.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bidi/interface/compact_json.h"
#include "bidi/link/error.h"
#include "bidi/link/sequence_ref.h"

namespace QvBidi::detail {

// Record: a status record with From(view, ok) and to_json. Returns its JSON
// text; 1006 when the block is too short for the record.
template <typename Record>
std::string RecordJson(const std::vector<uint8_t>& block) {
  bool ok = false;
  const Record record = Record::From(SequenceRef<unsigned char>(block.data(), block.size()), ok);
  if (!ok) throw Error(ErrorCode::IncorrectResponse);
  nlohmann::json j;
  to_json(j, record);
  return CompactJson(j);
}

}  // namespace QvBidi::detail
