// Walking the element frames at the head of a job file: zero runs, escape
// blocks and sharp commands, up to the first layer. Only frame headers are
// read; payloads (raster data above all) are skipped by their lengths.
#pragma once

#include <cstdint>
#include <optional>

namespace qvr {

// Sharp-command codes the walker knows by name.
inline constexpr uint16_t kCmdFileName = 0x0021;
inline constexpr uint16_t kCmdJobName = 0x0022;
inline constexpr uint16_t kCmdChecksumPacket = 0x0031;
inline constexpr uint16_t kCmdJobChecksumPacket = 0x0032;
inline constexpr uint16_t kCmdGraphicsStart = 0x0050;
inline constexpr uint16_t kCmdSenderEnvironment = 0x0075;
inline constexpr uint16_t kCmdSenderFlag = 0x008D;

// Returns the offset just past the job-name command (its padding included)
// in the job file open on fd, of size bytes: the frames from the start are
// walked and the walk ends at the first layer's graphics start, the job end
// block, a malformed element or a frame that runs past the end of the file.
// nullopt when no job-name command comes before that. fd's offset is unused.
std::optional<uint64_t> findJobNameEnd(int fd, uint64_t size);

}  // namespace qvr
