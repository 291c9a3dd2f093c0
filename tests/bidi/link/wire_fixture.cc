/*
 * Builds raw byte sequences for wire tests by gluing small pieces together with cat. hex turns
 * whitespace-separated hex tokens into bytes, and be32 writes a value most significant byte first.
 * startBlock, endBlock, frame and wrap build blocks, command frames and wrappers from fixed byte
 * sequences and big-endian fields. handJob combines all of these into one padded job.
 */
#include "bidi/link/wire_fixture.h"

#include <sstream>

namespace qvr::test {

// Each token is read with stoul in base 16, so "1B" gives 0x1B; a token that is not hex makes
// stoul throw.
Bytes hex(const std::string& s) {
  Bytes out;
  std::istringstream in(s);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  return out;
}

Bytes zeros(std::size_t n) {
  return Bytes(n, 0);
}
Bytes text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes be32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

Bytes startBlock(uint32_t id, uint8_t kind, uint8_t cls) {
  return cat({hex("1B 7C 31 30 40"), {kind, cls, 0}, be32(id), zeros(20)});
}

Bytes endBlock(uint32_t id, uint8_t kind) {
  return cat({hex("1B 7C 31 30 24"), {kind, 0, 0}, be32(id), zeros(4)});
}

// The code goes out as two bytes, high byte first, followed by the payload length as a 32-bit
// big-endian value and then the payload itself.
Bytes frame(uint16_t code, const Bytes& payload) {
  return cat({text("##"),
              {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)},
              be32(static_cast<uint32_t>(payload.size())),
              payload});
}

// The result is a zero lead-in, the start block, one frame per command, the end block and a zero
// tail.
Bytes handJob(uint32_t id, std::initializer_list<WireCommand> commands, uint8_t kind, uint8_t cls) {
  Bytes job = cat({zeros(2432), startBlock(id, kind, cls)});
  for (const auto& c : commands) job = cat({job, frame(c.code, c.payload)});
  job = cat({job, endBlock(id), zeros(2048)});
  // The job is padded with zeros up to the next multiple of 10240 bytes; a job already on a
  // multiple still gets 10240 more, since the size modulo 10240 is 0.
  return cat({job, zeros(10240 - job.size() % 10240)});
}

Bytes wrap(const Bytes& bytes, uint16_t second) {
  return cat({text("@@"),
              {static_cast<uint8_t>(second >> 8), static_cast<uint8_t>(second)},
              be32(static_cast<uint32_t>(bytes.size())),
              bytes});
}

}  // namespace qvr::test
