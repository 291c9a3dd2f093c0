// Shared helpers of the colour-stage tests: temporary resource files, the
// generated driver folder, and line planes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qvr::test {

// The driver folder the build generated.
std::string generatedDriverFolder();

// Points QVR7M_DRIVER_DIR at a folder for the lifetime of the object and
// restores the previous value afterwards.
class DriverDirOverride {
 public:
  explicit DriverDirOverride(const std::string& folder);
  ~DriverDirOverride();

 private:
  std::string previous_;
  bool had_ = false;
};

// A fresh temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Writes bytes (or text) into a file of the folder and returns its path.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::string writeText(const std::string& name, const std::string& text) const;
  // Copies a file of the generated driver folder in.
  void copyGenerated(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

std::vector<uint8_t> readFile(const std::string& path);

// A resource header: magic with its zero byte and the words at 32 and 36.
std::vector<uint8_t> resourceHeader(const std::string& magic, uint32_t word32, uint32_t word36);
void appendLe16(std::vector<uint8_t>& out, uint16_t v);

// A lookup-table file of the given type whose node n, ink k holds value(n, k).
std::vector<uint8_t> lutFile(uint32_t type, int inkCount, const std::function<uint16_t(int, int)>& value);

// The 256-point curve number index (0-based, after the 116-byte header) of a resource file.
std::vector<uint16_t> curveOf(const std::vector<uint8_t>& file, int index);

// Planes of one line: count planes of width samples, and the pointer array.
struct Planes {
  Planes(int count, int width, uint16_t fill = 0);
  std::vector<std::vector<uint16_t>> data;
  std::vector<uint16_t*> ptr;
  uint16_t** get() { return ptr.data(); }
};

}  // namespace qvr::test
