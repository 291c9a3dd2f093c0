/*
 * Checks that elfVersionNote finds the version word in the built library, both by path and in
 * memory, and in a hand-made ELF32 image, and gives 0 for paths and images without a usable note.
 * The damage test finds the library's note section through its ELF64 section headers, then breaks
 * one field per copy and also cuts both images short; each variant must give 0.
 */
#include "platform/elf_version_note.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/folders.h"

namespace {

const std::string kLibrary = std::string(QVR7M_BINARY_DIR) + "/library/libQVR7mApi.so";

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes v as eight little-endian bytes: the low 32 bits first, then the high 32 bits.
void store_le64(uint8_t* p, uint64_t v) {
  qvr::store_le32(p, static_cast<uint32_t>(v));
  qvr::store_le32(p + 4, static_cast<uint32_t>(v >> 32));
}

// A minimal ELF32 file: header, the note section, the section names and
// three section headers (null, names, note).
std::vector<uint8_t> elf32WithNote(uint32_t word) {
  const char names[] = "\0.shstrtab\0.note.qvr7m.version";
  constexpr std::size_t noteOffset = 52, namesOffset = noteOffset + 24;
  // Section headers start at the next multiple of 4 after the names: with 31 bytes of names at
  // offset 76, (76 + 31 + 3) / 4 * 4 = 108, so the file is 108 + 3 * 40 = 228 bytes.
  constexpr std::size_t table = (namesOffset + sizeof names + 3) / 4 * 4;
  // Zero-filled, which leaves section header 0 as the null section and every unset header field at
  // 0.
  std::vector<uint8_t> file(table + 3 * 40, 0);
  // ELF identification: magic, class 1 (32-bit), data 1 (little-endian), version 1.
  std::memcpy(file.data(),
              "\x7F"
              "ELF\x01\x01\x01",
              7);
  // Name size 6, descriptor size 4, type 1, then the name with its terminating zero padded to 8
  // bytes; the 4-byte word follows at offset 20, making the 24 bytes the section header declares.
  const uint8_t note[20] = {6, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 'Q', 'V', 'R', '7', 'm', 0, 0, 0};
  std::memcpy(file.data() + noteOffset, note, sizeof note);
  qvr::store_le32(file.data() + noteOffset + 20, word);
  std::memcpy(file.data() + namesOffset, names, sizeof names);
  uint8_t* names_header = file.data() + table + 40;
  // sh_name 1 points just past the leading zero of names, at .shstrtab; 0x10 and 0x14 are the
  // ELF32 sh_offset and sh_size.
  qvr::store_le32(names_header, 1);
  qvr::store_le32(names_header + 4, 3);  // SHT_STRTAB
  qvr::store_le32(names_header + 0x10, static_cast<uint32_t>(namesOffset));
  qvr::store_le32(names_header + 0x14, sizeof names);
  uint8_t* note_header = file.data() + table + 80;
  // sh_name 11 is where .note.qvr7m.version starts in names.
  qvr::store_le32(note_header, 11);
  qvr::store_le32(note_header + 4, 7);  // SHT_NOTE
  qvr::store_le32(note_header + 0x10, static_cast<uint32_t>(noteOffset));
  qvr::store_le32(note_header + 0x14, 24);
  // ELF32 header fields: e_shoff at 0x20, e_shentsize at 0x2E, e_shnum at 0x30 and e_shstrndx at
  // 0x32, which names section 1 as the string table.
  qvr::store_le32(file.data() + 0x20, static_cast<uint32_t>(table));
  qvr::store_le16(file.data() + 0x2E, 40);
  qvr::store_le16(file.data() + 0x30, 3);
  qvr::store_le16(file.data() + 0x32, 1);
  return file;
}

TEST(ElfVersionNoteTest, BuiltLibraryCarriesTheVersionWord) {
  ASSERT_EQ(access(kLibrary.c_str(), R_OK), 0) << kLibrary << " is built with the project";
  EXPECT_EQ(qvr::platform::elfVersionNote(kLibrary), qvr::platform::versionWord());
  const std::vector<uint8_t> image = readFile(kLibrary);
  EXPECT_EQ(qvr::platform::elfVersionNote(image.data(), image.size()), qvr::platform::versionWord());
}

TEST(ElfVersionNoteTest, Elf32) {
  // The image is little-endian, so the word lies as 07 00 01 04 and must read back unchanged.
  const std::vector<uint8_t> file = elf32WithNote(0x04010007);
  EXPECT_EQ(qvr::platform::elfVersionNote(file.data(), file.size()), 0x04010007u);
}

TEST(ElfVersionNoteTest, FilesWithoutTheNote) {
  EXPECT_EQ(qvr::platform::elfVersionNote("/nonexistent/libQVR7mApi.so"), 0u);
  EXPECT_EQ(qvr::platform::elfVersionNote("/"), 0u);
  EXPECT_EQ(qvr::platform::elfVersionNote("/proc/self/exe"), 0u) << "an ELF file with other notes only";
  EXPECT_EQ(qvr::platform::elfVersionNote(nullptr, 0), 0u);
}

// Every damaged header, table or note gives 0 without reading outside the
// image; the image is an exact-size heap copy so the address sanitizer sees
// any stray read.
TEST(ElfVersionNoteTest, DamagedImagesGiveZero) {
  const std::vector<uint8_t> good = readFile(kLibrary);
  ASSERT_GT(good.size(), 64u);
  // ELF64 header: e_shoff at 0x28 and e_shnum at 0x3C; each section header is 64 bytes.
  const uint64_t table = qvr::load_le32(good.data() + 0x28);
  const uint16_t count = qvr::load_le16(good.data() + 0x3C);
  // Locate the note section's header to damage its fields.
  std::size_t noteHeader = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* h = good.data() + table + i * 64u;
    // A header of type 7 (SHT_NOTE) whose sh_size at 0x20 is 24, the size of the version note; the
    // last match wins.
    if (qvr::load_le32(h + 4) == 7 && qvr::load_le32(h + 0x20) == 24) noteHeader = table + i * 64u;
  }
  // 0 works as the not-found value because offset 0 holds the ELF header, never a section header.
  ASSERT_NE(noteHeader, 0u);
  const std::size_t noteOffset = qvr::load_le32(good.data() + noteHeader + 0x18);

  struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
  };
  // Each entry breaks one field: e_ident bytes 4 or 5, e_shoff, e_shentsize at 0x3A, e_shnum,
  // e_shstrndx at 0x3E, the note section's offset, size or name, or the note's sizes, type or
  // name.
  const Damage damages[] = {
      {"big-endian", [](auto& f) { f[5] = 2; }},
      {"unknown class", [](auto& f) { f[4] = 3; }},
      {"table offset past the end", [](auto& f) { store_le64(f.data() + 0x28, f.size()); }},
      {"table offset wraps", [](auto& f) { store_le64(f.data() + 0x28, ~uint64_t{0} - 8); }},
      {"entry size too small", [](auto& f) { qvr::store_le16(f.data() + 0x3A, 8); }},
      {"count past the end", [](auto& f) { qvr::store_le16(f.data() + 0x3C, 0xFFFE); }},
      {"names index out of range", [](auto& f) { qvr::store_le16(f.data() + 0x3E, 0xFFF0); }},
      {"extended count in section 0",
       [&](auto& f) {
         // Under the ELF rules an e_shnum of 0 puts the real count in section 0's sh_size at 0x20,
         // which is set to all ones here.
         qvr::store_le16(f.data() + 0x3C, 0);
         store_le64(f.data() + table + 0x20, ~uint64_t{0});
       }},
      {"note section past the end", [&](auto& f) { store_le64(f.data() + noteHeader + 0x18, f.size() - 8); }},
      {"note section huge", [&](auto& f) { store_le64(f.data() + noteHeader + 0x20, ~uint64_t{0}); }},
      {"note section empty", [&](auto& f) { store_le64(f.data() + noteHeader + 0x20, 0); }},
      {"note name size huge", [&](auto& f) { qvr::store_le32(f.data() + noteOffset, 0xFFFFFFF0); }},
      {"note desc size huge", [&](auto& f) { qvr::store_le32(f.data() + noteOffset + 4, 0xFFFFFFFD); }},
      {"other note type", [&](auto& f) { qvr::store_le32(f.data() + noteOffset + 8, 2); }},
      {"other note name", [&](auto& f) { f[noteOffset + 12] = 'X'; }},
      {"section name offset huge", [&](auto& f) { qvr::store_le32(f.data() + noteHeader, 0xFFFFFFFF); }},
  };
  for (const Damage& damage : damages) {
    std::vector<uint8_t> file = good;
    damage.apply(file);
    EXPECT_EQ(qvr::platform::elfVersionNote(file.data(), file.size()), 0u) << damage.what;
  }
  // Section headers sit at the end: every shorter image misses them.
  for (std::size_t length :
       {std::size_t{0}, std::size_t{4}, std::size_t{51}, std::size_t{63}, good.size() / 2, good.size() - 1}) {
    // The library's prefixes: empty, inside e_ident, one byte short of an ELF32 header (52) and of
    // an ELF64 header (64), half, and one byte short of the whole.
    const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(qvr::platform::elfVersionNote(cut.data(), cut.size()), 0u) << length;
  }
  const std::vector<uint8_t> small = elf32WithNote(1);
  // Every prefix of the 228-byte ELF32 image, from empty up to one byte short, must give 0.
  for (std::size_t length = 0; length < small.size(); ++length) {
    const std::vector<uint8_t> cut(small.begin(), small.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(qvr::platform::elfVersionNote(cut.data(), cut.size()), 0u) << length;
  }
}

}  // namespace
