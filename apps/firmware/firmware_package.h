// The "qzd" firmware package: the check of a chosen file, its six part
// versions and the part data an update job sends. Packages are made outside
// this system; the reader only reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvr::firmup {

// One firmware part of the package: where its fields sit in the file and the
// type code the printer knows it by (there is no part 4).
struct PackagePart {
  std::string_view nameKey;
  uint8_t type;
  uint32_t versionAt;
  uint32_t offsetAt;
  uint32_t sizeAt;
};

inline constexpr std::size_t kPartCount = 6;

// The order of this table is the order of parts everywhere in the updater:
// versions, lists and the transfer.
inline constexpr std::array<PackagePart, kPartCount> kPackageParts{{
    {"IDS_FIRM_MAIN", 1, 416, 604, 648},
    {"IDS_FIRM_ACTUATOR", 2, 436, 672, 692},
    {"IDS_FIRM_MESSAGE", 3, 484, 716, 736},
    {"IDS_FIRM_TEST", 5, 528, 756, 816},
    {"IDS_FIRM_HEAD", 6, 556, 860, 896},
    {"IDS_FIRM_LCD", 7, 580, 916, 956},
}};

inline constexpr uint32_t kFormatTagAt = 114;
inline constexpr uint16_t kFormatTag = 0x0400;
inline constexpr uint32_t kModelCodeAt = 116;
inline constexpr std::string_view kModelCode = "KQV7MPD";
inline constexpr uint32_t kCrcStartAt = 284;
inline constexpr uint32_t kCrcSizeAt = 332;
inline constexpr uint32_t kCrcAt = 384;
// Every header field and the whole part table lie below this length.
inline constexpr std::size_t kMinimumPackageSize = 960;
// Packages are a few MB; a larger file is refused before any of it is read,
// so a file chosen by mistake never has to be held in memory.
inline constexpr uint64_t kMaximumPackageSize = uint64_t{512} << 20;

static_assert(kPackageParts.back().sizeAt + 4 == kMinimumPackageSize);

// The step of the check that failed, in the order the check runs them.
enum class PackageCheck {
  kPassed,
  kNoFile,       // empty path, missing, a folder or not a plain file
  kTooLarge,     // more than kMaximumPackageSize bytes
  kUnreadable,   // could not be read or held in memory
  kTooShort,     // fewer than 960 bytes
  kModelCode,    // the inverted model code is not "KQV7MPD"
  kFormatTag,    // the format tag is not 0x0400
  kCrcArea,      // the CRC area is not smaller than the file or runs past it
  kPartRange,    // a part's data run past the end of the file
  kCrcMismatch,  // the CRC-16 of the CRC area differs from the stored one
};

// Returns the CRC-16/GENIBUS of `bytes` (0 for no bytes).
uint16_t crc16(std::span<const uint8_t> bytes);

// Returns the first failing step of checks 3 to 8 over a package held in
// memory, or kPassed.
PackageCheck checkPackageBytes(std::span<const uint8_t> bytes);

// Returns the first failing step of checks 3 to 7 (all but the CRC) of a
// file of `fileSize` bytes whose first bytes are `head` (at least
// kMinimumPackageSize of them, or the whole file), or kPassed.
PackageCheck checkPackageHeader(std::span<const uint8_t> head, uint64_t fileSize);

// Returns "%01X.%02X.%04X" of the version's major (bits 24-27), minor
// (bits 16-23) and build (bits 0-15).
std::string versionText(uint32_t version);

// The chosen package: its path, its bytes once checked, its part versions.
class FirmwarePackage {
 public:
  void setFirmFile(std::string path) { path_ = std::move(path); }
  const std::string& getFirmFile() const { return path_; }

  // Returns true when the chosen file is an intact package of this model; the
  // bytes are then kept for the later steps. A failed check keeps no bytes.
  // Never throws.
  bool checkFile();
  // Returns the step at which the last checkFile() stopped.
  PackageCheck lastCheck() const { return lastCheck_; }

  // Reads the six part versions (table order) and returns the main part's.
  uint32_t getFileVersion();
  const std::array<uint32_t, kPartCount>& versions() const { return versions_; }

  // Returns the big-endian u16 at byte 2 * i, or 0 outside the bytes.
  uint16_t getUInt16(int i) const;
  // Returns the big-endian u32 at byte 4 * i, or 0 outside the bytes.
  uint32_t getUInt32(int i) const;

  // Returns the data of part `part` (table index); empty unless checked.
  std::span<const uint8_t> partData(std::size_t part) const;
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // Takes bytes already in memory through checks 3 to 8, as checkFile() does
  // after reading the file.
  bool checkBytes(std::vector<uint8_t> bytes);

 private:
  std::string path_;
  std::vector<uint8_t> bytes_;
  std::array<uint32_t, kPartCount> versions_{};
  PackageCheck lastCheck_ = PackageCheck::kNoFile;
};

}  // namespace qvr::firmup
