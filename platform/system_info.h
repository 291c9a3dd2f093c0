// Facts about the running machine that every job records: operating-system
// version, processor name and memory figures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qvr::platform {

// Returns {1, major, minor, patch} of the running kernel, each number
// saturated at 255; {1, 0, 0, 0} when uname fails or names no version.
std::array<uint8_t, 4> osVersion();

// Returns {1, major, minor, patch} parsed from a kernel release text such as
// "6.1.0-18-amd64"; missing parts are 0, no leading number gives {1, 0, 0, 0}.
std::array<uint8_t, 4> osVersionFromRelease(std::string_view release);

// Writes the processor name into name (48 bytes) and returns how many bytes
// were written: 48 for an x86 brand string, 12 when only the vendor text of
// leaf 0 is known (the rest of name is left as it was), 48 for the "model
// name" of /proc/cpuinfo (NUL-padded) on other processors, 0 when none is known.
std::size_t cpuName(char name[48]);

// Returns the "model name" value of a /proc/cpuinfo text, or an empty view.
std::string_view cpuModelFromCpuinfo(std::string_view cpuinfo);

// Memory figures in MB, each saturated at 0xFFFF so a large host never wraps.
struct MemoryFigures {
  uint16_t physicalMb = 0;
  uint16_t freeMb = 0;
  // Free, active, inactive and wired memory together (see memoryFromMeminfo).
  uint16_t allPagesMb = 0;
};

// Returns the figures of the running machine from /proc/meminfo, falling back
// to sysinfo; all zero when neither is available.
MemoryFigures memoryFigures();

// Returns the figures of a /proc/meminfo text; nothing without "MemTotal".
std::optional<MemoryFigures> memoryFromMeminfo(std::string_view meminfo);

}  // namespace qvr::platform
