/*
 * Reads a version word from the note section named kVersionNoteSection in a little-endian ELF32 or
 * ELF64 file or memory image, and returns 0 on any failure. Both public entry points wrap their
 * input in a Source, and every later step reads only through its bounded reads. versionFrom has
 * readLayout locate the section header table, then reads the section-name table. It then walks the
 * headers from index 1 and hands the first note section with the matching name to
 * versionFromNotes.
 */
#include "platform/elf_version_note.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/byte_order.h"

namespace qvr::platform {
namespace {

constexpr uint32_t kSectionNote = 7;         // SHT_NOTE
constexpr uint16_t kIndexExtended = 0xFFFF;  // SHN_XINDEX
// A library has a few dozen sections; this many means a crafted header.
constexpr uint64_t kMaxSections = 1u << 16;
// The note section holds one small note; a huge one is not ours.
constexpr uint64_t kMaxNoteSection = 4096;

// Little-endian 64-bit load built from two 32-bit loads, with the low word first at p.
uint64_t load_le64(const uint8_t* p) {
  return load_le32(p) | static_cast<uint64_t>(load_le32(p + 4)) << 32;
}

// Bounded random access to the file or to an image in memory; every read is
// checked against the size first.
class Source {
 public:
  Source(const uint8_t* image, uint64_t size) : image_(image), size_(size) {}
  // The descriptor form leaves image_ null, so read uses pread; the caller keeps the descriptor
  // and closes it.
  Source(int fd, uint64_t size) : fd_(fd), size_(size) {}

  uint64_t size() const { return size_; }

  bool read(uint64_t offset, void* out, std::size_t count) const {
    // Testing offset > size_ first keeps size_ - offset from wrapping; with size_ 100, offset 90
    // and count 20, the test 20 > 10 refuses the read.
    if (offset > size_ || count > size_ - offset) return false;
    // An empty section reads into an empty buffer, whose data() may be null.
    if (count == 0) return true;
    if (image_) {
      std::memcpy(out, image_ + offset, count);
      return true;
    }
    auto* dst = static_cast<uint8_t*>(out);
    // pread may return fewer bytes than asked, so the loop continues from where it stopped; a
    // return of 0 (end of file, e.g. a file shorter than its fstat size) or an error fails the
    // read.
    while (count > 0) {
      const ssize_t got = pread(fd_, dst, count, static_cast<off_t>(offset));
      if (got <= 0) return false;
      dst += got;
      offset += static_cast<uint64_t>(got);
      count -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  const uint8_t* image_ = nullptr;
  int fd_ = -1;
  uint64_t size_;
};

struct Section {
  uint32_t name = 0;
  uint32_t type = 0;
  uint64_t offset = 0;
  uint64_t size = 0;
  uint32_t link = 0;
};

// entrySize is the stride between headers and may exceed the 40 or 64 bytes actually read; count
// and namesIndex already have extended numbering resolved.
struct Layout {
  bool is64 = false;
  uint64_t tableOffset = 0;
  uint16_t entrySize = 0;
  uint64_t count = 0;
  uint64_t namesIndex = 0;
};

bool readSection(const Source& src, const Layout& layout, uint64_t index, Section& section) {
  uint8_t raw[64];
  const std::size_t need = layout.is64 ? 64 : 40;
  // Index 0 is allowed before the count is known, because readLayout reads section 0 to learn the
  // real count when the header's count is 0.
  if (index >= layout.count && index != 0) return false;
  // Keeps tableOffset + index * entrySize from wrapping around 64 bits; entrySize is nonzero here
  // because readLayout checked it first.
  if (index > (UINT64_MAX - layout.tableOffset) / layout.entrySize) return false;
  if (!src.read(layout.tableOffset + index * layout.entrySize, raw, need)) return false;
  section.name = load_le32(raw);
  section.type = load_le32(raw + 4);
  if (layout.is64) {
    section.offset = load_le64(raw + 0x18);
    section.size = load_le64(raw + 0x20);
    section.link = load_le32(raw + 0x28);
  } else {
    section.offset = load_le32(raw + 0x10);
    section.size = load_le32(raw + 0x14);
    section.link = load_le32(raw + 0x18);
  }
  return true;
}

bool readLayout(const Source& src, Layout& layout) {
  uint8_t ident[64];
  // 52 bytes cover the whole ELF32 header; an ELF64 file is read again below at its 64-byte header
  // size.
  if (!src.read(0, ident, 52)) return false;
  if (std::memcmp(ident,
                  "\x7F"
                  "ELF",
                  4) != 0 ||
      ident[5] != 1)
    return false;  // little-endian only
  layout.is64 = ident[4] == 2;
  if (ident[4] != 1 && !layout.is64) return false;
  uint16_t count, namesIndex;
  if (layout.is64) {
    if (!src.read(0, ident, 64)) return false;
    layout.tableOffset = load_le64(ident + 0x28);
    layout.entrySize = load_le16(ident + 0x3A);
    count = load_le16(ident + 0x3C);
    namesIndex = load_le16(ident + 0x3E);
  } else {
    layout.tableOffset = load_le32(ident + 0x20);
    layout.entrySize = load_le16(ident + 0x2E);
    count = load_le16(ident + 0x30);
    namesIndex = load_le16(ident + 0x32);
  }
  // A zero table offset means there is no section table, and a stride shorter than one header
  // would make the entries overlap.
  if (layout.tableOffset == 0 || layout.entrySize < (layout.is64 ? 64 : 40)) return false;
  layout.count = count;
  layout.namesIndex = namesIndex;
  // Many sections: the real count and names index live in section 0.
  if (count == 0 || namesIndex == kIndexExtended) {
    Section first;
    if (!readSection(src, layout, 0, first)) return false;
    if (count == 0) layout.count = first.size;
    if (namesIndex == kIndexExtended) layout.namesIndex = first.link;
  }
  // namesIndex must name an existing entry, because versionFrom reads that entry as the name
  // table.
  if (layout.count == 0 || layout.count > kMaxSections || layout.namesIndex >= layout.count) return false;
  // The whole table lies inside the file.
  return layout.tableOffset <= src.size() && layout.count * layout.entrySize <= src.size() - layout.tableOffset;
}

// Comparing the NUL as well makes a longer name that merely starts with kVersionNoteSection fail.
bool sectionNamed(const Source& src, const Section& names, uint32_t nameOffset) {
  constexpr std::size_t length = sizeof kVersionNoteSection;  // with the NUL
  char text[length];
  // The whole name, NUL included, must lie inside the names section, and the file offset sum must
  // not wrap.
  if (nameOffset > names.size || length > names.size - nameOffset) return false;
  if (names.offset > UINT64_MAX - nameOffset) return false;
  return src.read(names.offset + nameOffset, text, length) && std::memcmp(text, kVersionNoteSection, length) == 0;
}

// Walks the notes of one note section; 0 when ours is not among them.
uint32_t versionFromNotes(const Source& src, const Section& section) {
  // Caps the allocation that section.size, taken from the file, would otherwise decide.
  if (section.size > kMaxNoteSection) return 0;
  const std::size_t size = static_cast<std::size_t>(section.size);
  std::vector<uint8_t> buffer(size);
  const uint8_t* notes = buffer.data();
  if (!src.read(section.offset, buffer.data(), size)) return 0;
  constexpr std::size_t nameSize = sizeof kVersionNoteName;
  std::size_t pos = 0;
  // Each note is a 12-byte header (name size, descriptor size, type) followed by the name and the
  // descriptor, each padded to a multiple of 4; fewer than 12 bytes left ends the walk.
  while (size - pos >= 12) {
    const uint32_t noteNameSize = load_le32(notes + pos);
    const uint32_t descSize = load_le32(notes + pos + 4);
    const uint32_t type = load_le32(notes + pos + 8);
    pos += 12;
    const uint64_t namePadded = (static_cast<uint64_t>(noteNameSize) + 3) & ~uint64_t{3};
    const uint64_t descPadded = (static_cast<uint64_t>(descSize) + 3) & ~uint64_t{3};
    // Both padded parts must fit in the bytes left, otherwise the walk stops with 0 instead of
    // skipping; the second test subtracts only after the first has passed.
    if (namePadded > size - pos || descPadded > size - pos - namePadded) return 0;
    // For the version note the name size is 6 ("QVR7m" and its NUL, padded to 8), so the note
    // takes 12 + 8 + 4 = 24 bytes, and its descriptor starts right after the padded name.
    if (noteNameSize == nameSize && std::memcmp(notes + pos, kVersionNoteName, nameSize) == 0 &&
        type == kVersionNoteType && descSize == 4) {
      return load_le32(notes + pos + namePadded);
    }
    pos += static_cast<std::size_t>(namePadded + descPadded);
  }
  return 0;
}

uint32_t versionFrom(const Source& src) {
  Layout layout;
  if (!readLayout(src, layout)) return 0;
  Section names;
  if (!readSection(src, layout, layout.namesIndex, names)) return 0;
  // Section 0 is the reserved entry, so the walk starts at 1. The first note section with the
  // right name decides the result, even when that result is 0, and later sections are not tried.
  for (uint64_t i = 1; i < layout.count; ++i) {
    Section section;
    if (!readSection(src, layout, i, section)) return 0;
    if (section.type != kSectionNote || !sectionNamed(src, names, section.name)) continue;
    return versionFromNotes(src, section);
  }
  return 0;
}

}  // namespace

uint32_t elfVersionNote(const uint8_t* image, std::size_t size) {
  if (!image) return 0;
  return versionFrom(Source(image, size));
}

uint32_t elfVersionNote(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat info {};
  uint32_t word = 0;
  // st_size becomes the Source size that bounds every read; other kinds of file are not read at
  // all.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    word = versionFrom(Source(fd, static_cast<uint64_t>(info.st_size)));
  }
  close(fd);
  return word;
}

}  // namespace qvr::platform
