// Building blocks of the job sender, open for tests: the inserted commands
// and the insertion stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvr {

// Block size of the sender's reads and writes.
inline constexpr std::size_t kSendBlockSize = 40960;
// Job files are padded to multiples of this.
inline constexpr uint64_t kJobPadUnit = 10240;

// Returns the commands inserted for a job file of that path: file name
// (0x21, base name, at most 128 bytes), sender environment (0x75, with
// byte 58 set to 1) and, when extra is not 0, the sender flag (0x8D).
std::vector<uint8_t> insertedCommands(std::string_view path, uint8_t extra);

// Returns the title of a job file: its name without folder and without its
// last extension, made valid UTF-8 ('?' for each stray byte).
std::string jobTitleOf(std::string_view path);

// Returns text with every byte that is not part of a valid UTF-8 sequence
// replaced by '?': the print system refuses other job titles.
std::string validUtf8(std::string_view text);

}  // namespace qvr
