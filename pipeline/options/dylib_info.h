// Reading a Mach-O library's identification command from memory; the
// exported C functions in qvr7m_environment.h are built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvr {

// The fields of a library's identification command.
struct DylibInfo {
  std::string name;  // at most the bytes inside the command, up to a NUL
  uint32_t timestamp = 0;
  uint32_t current = 0;        // major << 16 | minor << 8 | patch
  uint32_t compatibility = 0;  // same layout
};

// Reads the identification command of the Mach-O image at the start of size
// bytes (a universal file's first slice). Returns 0 and fills info, -2 when
// the bytes are not a Mach-O file, -3 when no well-formed identification
// command lies within them. Never reads outside [image, image + size).
int readDylibImage(const uint8_t* image, std::size_t size, DylibInfo& info);

// Releases a mapping made by file_mmap.
void releaseFileMapping(void* address, std::size_t size);

}  // namespace qvr
