// The printer's numbered EEPROM blocks: the list, the load of one block with
// its checksum verified, and the store of one block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bidi/link/command_definition.h"
#include "bidi/link/job_framing.h"
#include "bidi/link/sequence_ref.h"

namespace QvBidi {

// One list entry: the entry's three words in order. The flat interface hands
// these out unchanged, so the layout is fixed.
struct EepromBlockInfo {
  uint32_t value1 = 0;
  uint32_t value2 = 0;
  uint64_t value3 = 0;

  friend bool operator==(const EepromBlockInfo&, const EepromBlockInfo&) = default;
};
static_assert(sizeof(EepromBlockInfo) == 16 && offsetof(EepromBlockInfo, value2) == 4 &&
              offsetof(EepromBlockInfo, value3) == 8);

// One block: two header words and size bytes at data. A loaded block owns
// its bytes (data points at them, also in a copy or after a move); a block
// built from a caller's bytes only views them, which must outlive it.
class EepromBlockData {
 public:
  uint32_t field1 = 0;
  uint32_t field2 = 0;
  const uint8_t* data = nullptr;
  std::size_t size = 0;

  EepromBlockData() = default;
  EepromBlockData(uint32_t first, uint32_t second, const uint8_t* bytes, std::size_t count)
      : field1(first), field2(second), data(bytes), size(count) {}
  // A block owning bytes.
  static EepromBlockData Owning(uint32_t first, uint32_t second, std::vector<uint8_t> bytes);

  EepromBlockData(const EepromBlockData& other);
  EepromBlockData(EepromBlockData&& other) noexcept;
  EepromBlockData& operator=(const EepromBlockData& other);
  EepromBlockData& operator=(EepromBlockData&& other) noexcept;

  // The store payload: field1, field2, size (big-endian words), the data,
  // the checksum. The size must fit its 32-bit field (else 1000).
  std::vector<uint8_t> Serialize() const;

 private:
  // Points data back at storage_ when this block owns its bytes.
  void rebind(bool owns);

  std::vector<uint8_t> storage_;
};

namespace commands {

// Command 23 with the serialised block; one answer.
RequestCommand StoreEepromBlockDataRequest(const EepromBlockData& data);

struct ListEepromBlocksResponse {
  uint32_t result = 0;
  std::vector<EepromBlockInfo> blocks;
};

// The list as a simple command (85 -> 38) and as a job of its own.
class ListEepromBlocks {
 public:
  static constexpr CommandDefinition kDefinition{false, 85, 38};
  CommandDefinition GetCommandDefinition() const { return kDefinition; }
  std::vector<uint8_t> CreateRequestPayload() const { return std::vector<uint8_t>(8, 0); }
  // At least 16 bytes and 16 per counted entry; else 1006.
  ListEepromBlocksResponse ParseResponse(SequenceRef<uint8_t> payload) const;

  static Qvr2RequestJob CreateJob(uint32_t jobId);
  static ListEepromBlocksResponse ParseResponse(const SequenceRef<Qvr2Job>& answerJobs);
};

struct LoadEepromBlockDataResponse {
  uint32_t result = 0;
  EepromBlockData data;
};

class LoadEepromBlockData {
 public:
  static constexpr uint16_t kRequestID = 28;
  static constexpr uint16_t kResponseID = 7;

  static Qvr2RequestJob CreateJob(uint32_t jobId, uint32_t block);
  // A non-zero result is raised here as the printer's error; then the
  // length and the checksum are checked (1006).
  static LoadEepromBlockDataResponse ParseResponse(const SequenceRef<Qvr2Job>& answerJobs);
  static LoadEepromBlockDataResponse ParseResponse(SequenceRef<uint8_t> payload);
};

class StoreEepromBlockData {
 public:
  static constexpr uint16_t kRequestID = 23;
  static constexpr uint16_t kResponseID = 9;

  // Maintenance mode, then the block; the block's bytes are copied here.
  static Qvr2RequestJob CreateJob(uint32_t jobId, const EepromBlockData& data);
  // The result of answer 9 (at least 16 bytes).
  static uint32_t ParseResponse(const SequenceRef<Qvr2Job>& answerJobs);
};

}  // namespace commands
}  // namespace QvBidi
