// The library's version word, in an ELF note that GetDylibVersion reads back
// from the installed file (the Linux counterpart of a library's own
// identification and version).
#include <cstdint>

namespace {

struct VersionNote {
  uint32_t nameSize;
  uint32_t descSize;
  uint32_t type;
  char name[8];  // "QVR7m" padded to a multiple of 4
  uint32_t versionWord;
};

// Keep the layout in step with platform/elf_version_note.h.
[[gnu::used, gnu::section(".note.qvr7m.version"), gnu::aligned(4)]] const VersionNote kVersionNote = {
    6, 4, 1, {'Q', 'V', 'R', '7', 'm', 0, 0, 0}, QVR7M_VERSION_WORD};

}  // namespace
