/*
 * Checks the Mach-O identification reader against llvm-objdump on libraries built with clang and
 * lld, then against hand-made and damaged images. MachOFiles links three thin libraries and a
 * universal one once per suite into a temp folder, and each of its tests skips when the tools are
 * absent. expectMatches drives read_dylib_info and compares its name, time stamp and versions with
 * what referenceOf scrapes from the objdump text. The parameterized MalformedTest feeds exact-size
 * buffers to readDylibImage and the same bytes through a file to read_dylib_info, pinning the
 * codes -1, -2 and -3.
 */
#include "pipeline/options/dylib_info.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "qvr7m_environment.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives an empty vector, since the stream reads nothing.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // next line reads them.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command; returns its exit status and standard output.
int run(const std::string& command, std::string* output = nullptr) {
  // Standard error is merged into the pipe so a failing tool's messages land in the captured text
  // that skip and assert messages show.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  while (std::size_t got = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, got);
  // pclose gives the raw wait status, so callers treat any nonzero value as failure.
  const int status = pclose(pipe);
  if (output) *output = text;
  return status;
}

// What the reference reader (llvm-objdump) says about an identification
// command.
struct Reference {
  std::string name;
  uint32_t timestamp = 0;
  uint32_t current = 0;
  uint32_t compatibility = 0;
};

// Returns the blank-delimited word following key in text, or "".
std::string wordAfter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return "";
  // Only the first occurrence of key counts, and >> skips leading blanks and newlines; text "name
  // /a/b (offset 24)" with key "name " gives "/a/b".
  std::istringstream rest(text.substr(at + key.size()));
  std::string word;
  rest >> word;
  return word;
}

uint32_t packedVersion(const std::string& dotted) {
  unsigned a = 0, b = 0, c = 0;
  // sscanf stops at the first mismatch, so missing parts stay 0; each part takes one byte, so
  // "4.1.0" becomes 0x040100 and "1.0.0" 0x010000.
  std::sscanf(dotted.c_str(), "%u.%u.%u", &a, &b, &c);
  return a << 16 | b << 8 | c;
}

bool referenceOf(const fs::path& file, const std::string& arch, Reference& out) {
  std::string text;
  // --arch picks one slice, which lets each slice of a universal file be checked on its own.
  if (run("llvm-objdump-14 --macho --private-headers --arch=" + arch + " '" + file.string() + "'", &text) != 0) {
    return false;
  }
  const std::size_t at = text.find("cmd LC_ID_DYLIB");
  if (at == std::string::npos) return false;
  // Searching only this window keeps the keys to the identification command's block rather than a
  // later command's.
  const std::string rest = text.substr(at, 400);
  const std::string timestamp = wordAfter(rest, "time stamp ");
  out.name = wordAfter(rest, "name ");
  out.current = packedVersion(wordAfter(rest, "current version "));
  out.compatibility = packedVersion(wordAfter(rest, "compatibility version "));
  // stoul would throw on an empty string, so a missing time stamp returns false first; an absent
  // version word packs to 0.
  if (out.name.empty() || timestamp.empty()) return false;
  out.timestamp = static_cast<uint32_t>(std::stoul(timestamp));
  return true;
}

// Real Mach-O libraries made once per run with Debian's LLVM tools.
class MachOFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // When any tool is missing, missing_ is set and SetUp skips every test instead of failing it.
    if (run("command -v clang-14 && command -v ld64.lld-14 && command -v llvm-lipo-14 && command -v llvm-objdump-14") !=
        0) {
      missing_ = "clang-14, lld-14 (ld64.lld-14) and llvm-14 are needed to make Mach-O files";
      return;
    }
    std::string pattern = (fs::temp_directory_path() / "qvr-macho-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      missing_ = "no temp folder";
      return;
    }
    dir_ = pattern;
    // One trivial source serves every build; -nostdlib below keeps the link from needing platform
    // libraries.
    std::ofstream(dir_ / "lib.c") << "int entry(void) { return 42; }\n";
    struct Build {
      const char* file;
      const char* target;
      const char* current;
      const char* name;
    };
    // Each build has its own version and install name, so a reader that returned the wrong slice
    // or command would show it; arm64_32 is a 32-bit Mach-O target, so the 28-byte header is
    // exercised too.
    const Build builds[] = {
        {"x86_64.dylib", "x86_64-apple-macos11", "4.1.0", "/Library/Printers/Vantor/QV/libQVR7mApi.dylib"},
        {"arm64.dylib", "arm64-apple-macos11", "2.3.4", "/y/libother.dylib"},
        {"arm64_32.dylib", "arm64_32-apple-watchos7", "5.6.7", "/z/lib32.dylib"},
    };
    for (const Build& b : builds) {
      std::string log;
      const std::string command = std::string("clang-14 -target ") + b.target +
                                  " -dynamiclib -fuse-ld=lld -nostdlib -Wl,-current_version," + b.current +
                                  " -Wl,-compatibility_version,1.0.0 -Wl,-install_name," + b.name + " '" +
                                  (dir_ / "lib.c").string() + "' -o '" + (dir_ / b.file).string() + "'";
      if (run(command, &log) != 0) {
        missing_ = "cannot link a Mach-O library: " + command + "\n" + log;
        return;
      }
    }
    std::string log;
    // The universal file joins the x86_64 and arm64 slices; which one comes first is asked of
    // objdump through firstArch.
    if (run("llvm-lipo-14 -create '" + (dir_ / "x86_64.dylib").string() + "' '" + (dir_ / "arm64.dylib").string() +
                "' -output '" + (dir_ / "universal.dylib").string() + "'",
            &log) != 0) {
      missing_ = "llvm-lipo-14 failed: " + log;
    }
  }

  static void TearDownTestSuite() {
    // dir_ is set only once mkdtemp succeeded, so a suite that bailed out early has nothing to
    // remove.
    if (!dir_.empty()) fs::remove_all(dir_);
    dir_.clear();
  }

  void SetUp() override {
    // Skipping here skips the test body, so tests can use the files in dir_ without checking for
    // them.
    if (!missing_.empty()) GTEST_SKIP() << missing_;
  }

  // The first architecture of a universal file, by the reference reader.
  static std::string firstArch(const fs::path& file) {
    std::string text;
    run("llvm-objdump-14 --macho --universal-headers '" + file.string() + "'", &text);
    // Returns "" when objdump failed or printed no architecture line.
    return wordAfter(text, "architecture ");
  }

  // Shared by all MachOFiles tests: the build folder, and the reason to skip, which stays empty
  // when every build worked.
  static inline fs::path dir_;
  static inline std::string missing_;
};

void expectMatches(const char* path, const Reference& ref) {
  char name[QVR7M_DYLIB_NAME_MAX];
  // Outputs start at 1, so a field the reader leaves unwritten shows as a mismatch unless the
  // reference also holds 1.
  uint32_t timestamp = 1, compatibility = 1, current = 1;
  // ASSERT here returns from this helper only, skipping the field checks but not the caller's
  // loop.
  ASSERT_EQ(read_dylib_info(path, name, &timestamp, &compatibility, &current), 0) << path;
  EXPECT_EQ(std::string(name), ref.name) << path;
  EXPECT_EQ(timestamp, ref.timestamp) << path;
  EXPECT_EQ(current, ref.current) << path;
  EXPECT_EQ(compatibility, ref.compatibility) << path;
}

TEST_F(MachOFiles, AgreesWithTheReferenceReader) {
  for (const char* arch : {"x86_64", "arm64", "arm64_32"}) {
    const fs::path file = dir_ / (std::string(arch) + ".dylib");
    Reference ref;
    ASSERT_TRUE(referenceOf(file, arch, ref)) << file;
    expectMatches(file.c_str(), ref);
  }
  // A universal file is read from its first slice.
  const fs::path universal = dir_ / "universal.dylib";
  const std::string first = firstArch(universal);
  ASSERT_FALSE(first.empty());
  Reference ref;
  ASSERT_TRUE(referenceOf(universal, first, ref));
  expectMatches(universal.c_str(), ref);
}

TEST_F(MachOFiles, CurrentVersionGivesTheVersionWord) {
  uint32_t current = 0;
  char name[QVR7M_DYLIB_NAME_MAX];
  ASSERT_EQ(read_dylib_info((dir_ / "x86_64.dylib").c_str(), name, nullptr, nullptr, &current), 0);
  EXPECT_STREQ(name, "/Library/Printers/Vantor/QV/libQVR7mApi.dylib");
  // The packed word keeps major, minor and patch in bytes 2, 1 and 0; shifting left by 8 adds an
  // empty build byte, so 4.1.0 reads 0x04010000.
  EXPECT_EQ(current, 0x040100u);  // 4.1.0
  EXPECT_EQ(current << 8, 0x04010000u) << "major 4, minor 1, patch 0, build 0";
  // With every output null the reader still has to parse the file and return 0.
  EXPECT_EQ(read_dylib_info((dir_ / "universal.dylib").c_str(), nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(MachOFiles, LoadCommandsOfAThinFile) {
  const std::vector<uint8_t> image = readFile(dir_ / "x86_64.dylib");
  std::string text;
  // In the header's value line, the word after the filetype DYLIB is ncmds.
  ASSERT_EQ(run("llvm-objdump-14 --macho --private-header '" + (dir_ / "x86_64.dylib").string() + "'", &text), 0);
  // "... filetype ncmds sizeofcmds ..." with the values on the next line.
  const std::string commands = wordAfter(text, "DYLIB");
  ASSERT_FALSE(commands.empty()) << text;
  const void* first = nullptr;
  uint32_t count = 0;
  size_t available = 0;
  int swapped = -1;
  ASSERT_EQ(get_load_commands(image.data(), image.size(), &first, &count, &available, &swapped), 0);
  // The x86_64 header is 32 bytes, so the first command sits right after it and available counts
  // every byte from there to the end of the file.
  EXPECT_EQ(first, image.data() + 32);
  EXPECT_EQ(count, std::stoul(commands));
  EXPECT_EQ(available, image.size() - 32);
  EXPECT_EQ(swapped, 0);
  // The returned pointer lands in the image at the identification command, whose type word reads
  // 13 in little-endian order.
  const auto* id = static_cast<const uint8_t*>(get_dylib_info(first, count, available, swapped));
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(qvr::load_le32(id), 13u);
}

// Byte-swaps what the reader looks at (header, each command's type and
// size, the identification command's fields) to make an opposite-endian image.
std::vector<uint8_t> byteSwapped(std::vector<uint8_t> image) {
  // Each word is read as little-endian and written back big-endian, which reverses its bytes in
  // place.
  auto swap32 = [&](std::size_t at) { qvr::store_be32(image.data() + at, qvr::load_le32(image.data() + at)); };
  // A 64-bit header is 32 bytes and a 32-bit one 28; the command count at offset 16 is read before
  // the header words are swapped.
  const bool is64 = qvr::load_le32(image.data()) == 0xFEEDFACF;
  const uint32_t count = qvr::load_le32(image.data() + 16);
  std::size_t at = is64 ? 32 : 28;
  for (std::size_t word = 0; word < at; word += 4) swap32(word);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t type = qvr::load_le32(image.data() + at);
    const uint32_t size = qvr::load_le32(image.data() + at + 4);
    // Type 13 swaps six words: type, size, name offset, time stamp and both versions; the name
    // bytes need no swapping.
    const std::size_t words = type == 13 ? 6 : 2;
    for (std::size_t word = 0; word < words; ++word) swap32(at + 4 * word);
    // size was read before swapping, so the walk advances by the true length.
    at += size;
  }
  return image;
}

TEST_F(MachOFiles, ByteSwappedImages) {
  for (const char* arch : {"x86_64", "arm64_32"}) {
    const fs::path file = dir_ / (std::string(arch) + ".dylib");
    Reference ref;
    ASSERT_TRUE(referenceOf(file, arch, ref));
    const fs::path swappedFile = dir_ / (std::string(arch) + ".swapped");
    writeFile(swappedFile, byteSwapped(readFile(file)));
    // The swapped file must yield the same native values that objdump gave for the unswapped one.
    expectMatches(swappedFile.c_str(), ref);
  }
}

TEST_F(MachOFiles, EveryTruncationStaysInside) {
  // Exact-size heap copies: any read past the end shows under the sanitizer.
  const std::vector<uint8_t> image = readFile(dir_ / "x86_64.dylib");
  const void* first = nullptr;
  uint32_t count = 0;
  size_t available = 0;
  int swapped = 0;
  ASSERT_EQ(get_load_commands(image.data(), image.size(), &first, &count, &available, &swapped), 0);
  const auto* id = static_cast<const uint8_t*>(get_dylib_info(first, count, available, swapped));
  ASSERT_NE(id, nullptr);
  // idEnd is one past the identification command: its offset plus its cmdsize, e.g. offset 600
  // with cmdsize 48 gives 648.
  const std::size_t idEnd = static_cast<std::size_t>(id - image.data()) + qvr::load_le32(id + 4);
  for (std::size_t length = 0; length <= idEnd + 16; ++length) {
    // At least one byte is allocated, so memcpy and the reader get a real pointer even when length
    // is 0.
    const auto cut = std::make_unique<uint8_t[]>(length ? length : 1);
    std::memcpy(cut.get(), image.data(), length);
    qvr::DylibInfo info;
    const int rc = qvr::readDylibImage(cut.get(), length, info);
    // Below 32 bytes the header is short (-2), until the whole identification command fits the
    // commands fail (-3), and from idEnd on the read succeeds; length 31 gives -2 and length 32
    // gives -3.
    EXPECT_EQ(rc, length < 32 ? -2 : length < idEnd ? -3 : 0) << length;
  }
}

TEST(FileMmapTest, PrivateWritableMapping) {
  std::string pattern = (fs::temp_directory_path() / "qvr-mmap-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  writeFile(dir / "data", {1, 2, 3, 4, 5});
  size_t size = 0;
  auto* bytes = static_cast<uint8_t*>(file_mmap((dir / "data").c_str(), &size));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(bytes[4], 5);
  bytes[0] = 99;  // private: the file keeps its bytes
  munmap(bytes, size);
  EXPECT_EQ(readFile(dir / "data")[0], 1);

  writeFile(dir / "empty", {});
  // An empty file, a missing file, a folder and a null path all map to null.
  EXPECT_EQ(file_mmap((dir / "empty").c_str(), &size), nullptr);
  EXPECT_EQ(file_mmap((dir / "missing").c_str(), &size), nullptr);
  EXPECT_EQ(file_mmap(dir.c_str(), &size), nullptr);
  EXPECT_EQ(file_mmap(nullptr, &size), nullptr);

  // -1 when the file cannot be mapped (missing or empty), -2 when five bytes are too few for a
  // header.
  EXPECT_EQ(read_dylib_info((dir / "missing").c_str(), nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(read_dylib_info((dir / "empty").c_str(), nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(read_dylib_info((dir / "data").c_str(), nullptr, nullptr, nullptr, nullptr), -2);
  fs::remove_all(dir);
}

// Synthetic images for the damage the real tools never make: a 64-bit
// little-endian header followed by the given commands.
struct Command {
  uint32_t type;
  uint32_t size;                 // as written in the command
  std::vector<uint8_t> payload;  // bytes after type and size
};

// countOverride 0 means the real number of commands is written, so a count of 0 cannot be forced.
std::vector<uint8_t> image64(const std::vector<Command>& commands, uint32_t countOverride = 0) {
  std::vector<uint8_t> image(32, 0);
  qvr::store_le32(image.data(), 0xFEEDFACF);
  qvr::store_le32(image.data() + 12, 6);  // a library
  qvr::store_le32(image.data() + 16, countOverride ? countOverride : static_cast<uint32_t>(commands.size()));
  for (const Command& c : commands) {
    const std::size_t at = image.size();
    image.resize(at + 8);
    qvr::store_le32(image.data() + at, c.type);
    qvr::store_le32(image.data() + at + 4, c.size);
    // Type and size are written as given and the payload is appended without padding, so size may
    // disagree with the bytes actually present.
    image.insert(image.end(), c.payload.begin(), c.payload.end());
  }
  return image;
}

// An identification command: name offset, time stamp 7, current 1.2.3,
// compatibility 1.0.0, then the name bytes.
Command idCommand(const std::string& name, uint32_t nameOffset = 24, int size = -1) {
  std::vector<uint8_t> payload(16, 0);
  qvr::store_le32(payload.data(), nameOffset);
  qvr::store_le32(payload.data() + 4, 7);
  qvr::store_le32(payload.data() + 8, 0x010203);
  qvr::store_le32(payload.data() + 12, 0x010000);
  payload.insert(payload.end(), name.begin(), name.end());
  // With size -1 the cmdsize is the true length: 8 header bytes, 16 field bytes and the name, so a
  // 20-byte name gives 44; the default name offset 24 points just past the fields.
  return {13, size < 0 ? static_cast<uint32_t>(payload.size() + 8) : static_cast<uint32_t>(size), payload};
}

// A 16-byte command of type 0x19 with a zero body, used as filler around the identification
// command.
const Command kSegment{0x19, 16, std::vector<uint8_t>(8, 0)};

std::vector<uint8_t> universal(const std::vector<uint8_t>& slice, uint32_t offset, uint32_t magic = 0xCAFEBABE) {
  // The slice follows a 4096-byte zeroed fat area; the slice count is 1, and offset goes into the
  // first entry's offset field, so cases can point it anywhere to test bounds.
  std::vector<uint8_t> file(4096, 0);
  qvr::store_be32(file.data(), magic);
  qvr::store_be32(file.data() + 4, 1);
  qvr::store_be32(file.data() + 16, offset);
  file.insert(file.end(), slice.begin(), slice.end());
  return file;
}

struct Damaged {
  const char* what;
  std::vector<uint8_t> image;
  int expected;
  // Checked only when expected is 0; null skips the name check.
  const char* name = nullptr;  // expected name when found
};

// Makes gtest print a case by its description instead of a byte dump of the image.
void PrintTo(const Damaged& c, std::ostream* os) {
  *os << '"' << c.what << '"';
}

// Readable test names from the case descriptions.
template <typename Info>
std::string caseName(const Info& info) {
  std::string name;
  // Every non-alphanumeric character becomes '_', since gtest parameter names allow only letters,
  // digits and underscores.
  for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class MalformedTest : public ::testing::TestWithParam<Damaged> {};

TEST_P(MalformedTest, ReturnsACodeAndStaysInside) {
  const Damaged& d = GetParam();
  // The copy is exactly the image size, so a read past the end leaves the heap block; an empty
  // image gets a one-byte block but is passed with size 0.
  const auto exact = std::make_unique<uint8_t[]>(d.image.empty() ? 1 : d.image.size());
  if (!d.image.empty()) std::memcpy(exact.get(), d.image.data(), d.image.size());
  qvr::DylibInfo info;
  EXPECT_EQ(qvr::readDylibImage(exact.get(), d.image.size(), info), d.expected) << d.what;
  if (d.expected == 0 && d.name) {
    EXPECT_EQ(info.name, d.name) << d.what;
  }

  // The same through a file, with the caller's outputs untouched on failure.
  std::string pattern = (fs::temp_directory_path() / "qvr-damaged-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path file = fs::path(pattern) / "lib.dylib";
  writeFile(file, d.image);
  // Sentinels that show whether a failed read wrote to the outputs.
  char name[QVR7M_DYLIB_NAME_MAX] = "untouched";
  uint32_t current = 0xDEADBEEF;
  // Through a file an empty image already fails at mapping, so it gives -1 rather than the
  // in-memory -2.
  const int expectedFromFile = d.image.empty() ? -1 : d.expected;
  EXPECT_EQ(read_dylib_info(file.c_str(), name, nullptr, nullptr, &current), expectedFromFile) << d.what;
  if (expectedFromFile == 0) {
    EXPECT_EQ(current, 0x010203u) << d.what;
    if (d.name) {
      EXPECT_STREQ(name, d.name) << d.what;
    }
  } else {
    EXPECT_STREQ(name, "untouched") << d.what;
    EXPECT_EQ(current, 0xDEADBEEF) << d.what;
  }
  fs::remove_all(pattern);
}

std::vector<uint8_t> withMagic(uint32_t magic) {
  // The name is "/a" with its NUL, so only the magic can make the read fail.
  std::vector<uint8_t> image = image64({idCommand(std::string("/a\0", 3))});
  qvr::store_le32(image.data(), magic);
  return image;
}

std::vector<uint8_t> bigEndianImage() {
  // A 32-bit big-endian image written by hand: header of 28 bytes.
  std::vector<uint8_t> image(28, 0);
  qvr::store_be32(image.data(), 0xFEEDFACE);
  // The file type stays 0, and the case still expects success.
  qvr::store_be32(image.data() + 16, 1);
  // Three NULs pad the name to 16 bytes, so cmdsize 24 + 16 = 40 covers the fields and the name
  // exactly.
  const std::string name("/be/lib.dylib\0\0\0", 16);
  image.resize(28 + 24);
  qvr::store_be32(image.data() + 28, 13);
  qvr::store_be32(image.data() + 32, 24 + 16);
  qvr::store_be32(image.data() + 36, 24);
  qvr::store_be32(image.data() + 40, 7);
  qvr::store_be32(image.data() + 44, 0x010203);
  qvr::store_be32(image.data() + 48, 0x010000);
  image.insert(image.end(), name.begin(), name.end());
  return image;
}

// Four NULs make the name 20 bytes, giving an identification command of 8 + 16 + 20 = 44 bytes.
const std::string kName("/s/libgood.dylib\0\0\0\0", 20);
const std::vector<uint8_t> kGood = image64({kSegment, idCommand(kName)});

// A huge count still succeeds when the id comes before the image ends; name offset 44 equals
// cmdsize, so the name is empty; cmdsize 28 with offset 24 leaves only 4 of the 6 bytes of
// "/s/abc", giving "/s/a".
INSTANTIATE_TEST_SUITE_P(
    Images, MalformedTest,
    ::testing::Values(
        Damaged{"well formed", kGood, 0, "/s/libgood.dylib"},
        Damaged{"big-endian 32-bit", bigEndianImage(), 0, "/be/lib.dylib"}, Damaged{"empty", {}, -2},
        Damaged{"three bytes", {0xCF, 0xFA, 0xED}, -2},
        Damaged{"header cut short", std::vector<uint8_t>(kGood.begin(), kGood.begin() + 31), -2},
        Damaged{"unknown magic", withMagic(0xFEEDFACD), -2},
        Damaged{
            "ELF file",
            {0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
            -2},
        Damaged{"huge command count, id found", image64({kSegment, idCommand(kName)}, 0xFFFFFFFF), 0,
                "/s/libgood.dylib"},
        Damaged{"huge command count, no id", image64({kSegment, kSegment}, 0xFFFFFFFF), -3},
        Damaged{"count stops before the id", image64({kSegment, idCommand(kName)}, 1), -3},
        Damaged{"cmdsize 0", image64({{0x19, 0, std::vector<uint8_t>(8, 0)}, idCommand(kName)}), -3},
        Damaged{"cmdsize 4", image64({{0x19, 4, std::vector<uint8_t>(8, 0)}, idCommand(kName)}), -3},
        Damaged{"cmdsize 7", image64({{0x19, 7, std::vector<uint8_t>(8, 0)}, idCommand(kName)}), -3},
        Damaged{"cmdsize past the end", image64({{0x19, 4096, std::vector<uint8_t>(8, 0)}, idCommand(kName)}), -3},
        Damaged{"id cmdsize past the end", image64({idCommand(kName, 24, 4096)}), -3},
        Damaged{"id shorter than its fields", image64({{13, 16, std::vector<uint8_t>(8, 0)}}), -3},
        Damaged{"short id skipped, next id read", image64({{13, 16, std::vector<uint8_t>(8, 0)}, idCommand(kName)}), 0,
                "/s/libgood.dylib"},
        Damaged{"name offset past the command", image64({idCommand(kName, 45)}), -3},
        Damaged{"name offset into the fields", image64({idCommand(kName, 8)}), -3},
        Damaged{"name offset wraps", image64({idCommand(kName, 0xFFFFFFF0)}), -3},
        Damaged{"name at the very end", image64({idCommand(kName, 44)}), 0, ""},
        Damaged{"unterminated name", image64({idCommand("/s/libnoend")}), 0, "/s/libnoend"},
        Damaged{"name stops at its command", image64({idCommand("/s/abc", 24, 28), kSegment}), 0, "/s/a"},
        Damaged{"universal", universal(kGood, 4096), 0, "/s/libgood.dylib"},
        Damaged{"universal, swapped magic", universal(kGood, 4096, 0xBEBAFECA), 0, "/s/libgood.dylib"},
        Damaged{"fat offset past the file", universal(kGood, 0x7FFFFFFF), -2},
        Damaged{"fat offset at the last bytes", universal(kGood, 4096 + static_cast<uint32_t>(kGood.size()) - 2), -2},
        Damaged{"fat offset leaves a short header", universal(kGood, 4096 + static_cast<uint32_t>(kGood.size()) - 8),
                -2},
        Damaged{"fat offset to itself", universal(kGood, 0), -2},
        Damaged{"fat header cut short", std::vector<uint8_t>({0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 1, 0, 0}), -2}),
    caseName<::testing::TestParamInfo<MalformedTest::ParamType>>);

TEST(DylibNameTest, LongNamesAreCutToTheBuffer) {
  const std::string longName(3000, 'n');
  std::string pattern = (fs::temp_directory_path() / "qvr-long-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path file = fs::path(pattern) / "lib.dylib";
  writeFile(file, image64({idCommand(longName + std::string(4, '\0'))}));
  // The name runs far past QVR7M_DYLIB_NAME_MAX, so at most MAX-1 bytes and a NUL may be written;
  // the 'z' at index MAX shows nothing beyond that was touched.
  std::vector<char> name(QVR7M_DYLIB_NAME_MAX + 16, 'z');
  ASSERT_EQ(read_dylib_info(file.c_str(), name.data(), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(std::string(name.data()), longName.substr(0, QVR7M_DYLIB_NAME_MAX - 1));
  EXPECT_EQ(name[QVR7M_DYLIB_NAME_MAX], 'z');
  fs::remove_all(pattern);
}

}  // namespace
