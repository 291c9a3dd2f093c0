// Wire bytes assembled by hand from the protocol tables, independent of the
// serialisers under test.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace qvr::test {

using Bytes = std::vector<uint8_t>;

// "1B 7C 31" -> {0x1B, 0x7C, 0x31}.
Bytes hex(const std::string& text);
Bytes zeros(std::size_t n);
Bytes text(const std::string& s);
Bytes cat(std::initializer_list<Bytes> parts);
Bytes be32(uint32_t v);

struct WireCommand {
  uint16_t code;
  Bytes payload;
};

// 2432 zeros, start block (kind, class, id), "##" frames, end block (kind 0,
// id), 2048 zeros, then zeros to the next whole 10240 (a whole one if even).
Bytes handJob(uint32_t id, std::initializer_list<WireCommand> commands, uint8_t kind = 0x0C, uint8_t cls = 'C');
// The 32-byte start block and 16-byte end block alone.
Bytes startBlock(uint32_t id, uint8_t kind = 0x0C, uint8_t cls = 'C');
Bytes endBlock(uint32_t id, uint8_t kind = 0);
Bytes frame(uint16_t code, const Bytes& payload);
// "@@", a second field, the length and the bytes.
Bytes wrap(const Bytes& bytes, uint16_t second = 0);

}  // namespace qvr::test
