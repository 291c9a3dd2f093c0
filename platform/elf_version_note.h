// The version word a model library carries in an ELF note: the Linux
// counterpart of the version in a library's own identification command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvr::platform {

// The note written by library/shared_version_note.cc: section
// ".note.qvr7m.version", note name "QVR7m", type 1, a 4-byte little-endian
// version word as its descriptor.
inline constexpr char kVersionNoteSection[] = ".note.qvr7m.version";
inline constexpr char kVersionNoteName[] = "QVR7m";
inline constexpr uint32_t kVersionNoteType = 1;

// Returns the version word of the ELF file at path (ELF32 or ELF64,
// little-endian), or 0 when the file is missing, unreadable, not such an ELF
// file or carries no version note.
uint32_t elfVersionNote(const std::string& path);

// Returns the version word of an ELF image held in memory, with the same rules.
uint32_t elfVersionNote(const uint8_t* image, std::size_t size);

}  // namespace qvr::platform
