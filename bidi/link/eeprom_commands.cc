/*
 * Serialises and parses the EEPROM block commands and keeps an EepromBlockData's data pointer on
 * its own storage. A block either views caller bytes or owns a vector. Copy and move decide which
 * from whether the source's data points at the source's storage, and rebind re-points data at the
 * new vector. The job builders wrap each request between control-job start and end. The job
 * parsers find the answer payload by response ID before checking it.
 */
#include "bidi/link/eeprom_commands.h"

#include <limits>

#include "bidi/link/bounded_read.h"
#include "bidi/link/error.h"
#include "bidi/link/word_checksum.h"
#include "platform/byte_order.h"

namespace QvBidi {

EepromBlockData EepromBlockData::Owning(uint32_t first, uint32_t second, std::vector<uint8_t> bytes) {
  EepromBlockData block(first, second, nullptr, bytes.size());
  block.storage_ = std::move(bytes);
  // storage_ is filled only after construction, so data is pointed at it here; without this step
  // data stays null.
  block.rebind(true);
  return block;
}

void EepromBlockData::rebind(bool owns) {
  if (owns) data = storage_.data();
}

EepromBlockData::EepromBlockData(const EepromBlockData& other)
    : field1(other.field1), field2(other.field2), data(other.data), size(other.size), storage_(other.storage_) {
  rebind(other.data == other.storage_.data() && !other.storage_.empty());
}

EepromBlockData::EepromBlockData(EepromBlockData&& other) noexcept
    : field1(other.field1), field2(other.field2), data(other.data), size(other.size) {
  // Ownership is judged before the move, while other.storage_ still holds the bytes; after the
  // move the comparison could no longer match.
  const bool owns = other.data == other.storage_.data() && !other.storage_.empty();
  storage_ = std::move(other.storage_);
  rebind(owns);
}

EepromBlockData& EepromBlockData::operator=(const EepromBlockData& other) {
  // Copies into a temporary and move-assigns it. Owned bytes are copied once, and data ends up on
  // this block's storage.
  if (this != &other) *this = EepromBlockData(other);
  return *this;
}

EepromBlockData& EepromBlockData::operator=(EepromBlockData&& other) noexcept {
  if (this == &other) return *this;
  const bool owns = other.data == other.storage_.data() && !other.storage_.empty();
  field1 = other.field1;
  field2 = other.field2;
  data = other.data;
  size = other.size;
  storage_ = std::move(other.storage_);
  rebind(owns);
  return *this;
}

std::vector<uint8_t> EepromBlockData::Serialize() const {
  Error::VerifyArgument(size <= std::numeric_limits<uint32_t>::max() && (size == 0 || data != nullptr));
  // The payload is twelve header bytes, the data, then a four-byte checksum. Size 5 gives 21
  // bytes, with the checksum at offset 17.
  std::vector<uint8_t> payload(uint64_t{16} + size, 0);
  qvr::store_be32(payload.data(), field1);
  qvr::store_be32(payload.data() + 4, field2);
  qvr::store_be32(payload.data() + 8, static_cast<uint32_t>(size));
  if (size != 0) std::copy(data, data + size, payload.begin() + 12);
  qvr::store_be32(payload.data() + 12 + size, commands::WordSumChecksum(data, size));
  return payload;
}

namespace commands {

RequestCommand StoreEepromBlockDataRequest(const EepromBlockData& data) {
  return {{StoreEepromBlockData::kRequestID, data.Serialize()}, 1};
}

ListEepromBlocksResponse ListEepromBlocks::ParseResponse(SequenceRef<uint8_t> payload) const {
  Error::VerifyResponse(payload.size() >= 16);
  ListEepromBlocksResponse response;
  response.result = ReadBe32(payload, 0);
  const std::size_t count = ReadU8(payload, 4);
  // The count is one byte, so there are at most 255 entries. Entry i starts at 16 + 16 * i, and
  // only its first three words are read.
  Error::VerifyResponse(payload.size() >= 16 + 16 * count);
  response.blocks.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 16 + 16 * i;
    response.blocks.push_back({ReadBe32(payload, at), ReadBe32(payload, at + 4), ReadBe32(payload, at + 8)});
  }
  return response;
}

Qvr2RequestJob ListEepromBlocks::CreateJob(uint32_t jobId) {
  return {JobStartForControlJob(jobId), {ListEepromBlocksRequest()}, JobEndForControlJob(jobId)};
}

ListEepromBlocksResponse ListEepromBlocks::ParseResponse(const SequenceRef<Qvr2Job>& answerJobs) {
  return ListEepromBlocks{}.ParseResponse(FindResponsePayload(answerJobs, kDefinition.ResponseID()));
}

Qvr2RequestJob LoadEepromBlockData::CreateJob(uint32_t jobId, uint32_t block) {
  return {JobStartForControlJob(jobId), {LoadEepromBlockDataRequest(block)}, JobEndForControlJob(jobId)};
}

LoadEepromBlockDataResponse LoadEepromBlockData::ParseResponse(const SequenceRef<Qvr2Job>& answerJobs) {
  return ParseResponse(FindResponsePayload(answerJobs, kResponseID));
}

LoadEepromBlockDataResponse LoadEepromBlockData::ParseResponse(SequenceRef<uint8_t> payload) {
  Error::VerifyResponse(payload.size() >= 4);
  const uint32_t result = ReadBe32(payload, 0);
  // The result is checked first, so a printer error reaches the caller as its own code even when
  // the payload is short.
  if (result != 0) throw Error::FromResponseCode(result);
  Error::VerifyResponse(payload.size() >= 24);
  const uint32_t length = ReadBe32(payload, 16);
  // The length sits at 16, the data at 20 and the checksum right after it. Length 8 needs 32 bytes
  // and reads the checksum at 28. The 64-bit sum keeps a huge length from wrapping.
  Error::VerifyResponse(uint64_t{payload.size()} >= uint64_t{24} + length);
  const uint8_t* bytes = payload.data() + 20;
  Error::VerifyResponse(WordSumChecksum(bytes, length) == ReadBe32(payload, uint64_t{20} + length));
  return {result, EepromBlockData::Owning(ReadBe32(payload, 8), ReadBe32(payload, 12),
                                          std::vector<uint8_t>(bytes, bytes + length))};
}

Qvr2RequestJob StoreEepromBlockData::CreateJob(uint32_t jobId, const EepromBlockData& data) {
  return {JobStartForControlJob(jobId),
          {MaintenanceModeRequest(), StoreEepromBlockDataRequest(data)},
          JobEndForControlJob(jobId)};
}

uint32_t StoreEepromBlockData::ParseResponse(const SequenceRef<Qvr2Job>& answerJobs) {
  return ParseUpdateResponse(FindResponsePayload(answerJobs, kResponseID));
}

}  // namespace commands
}  // namespace QvBidi
