/*
 * Helpers the colour tests share: a scoped override of the QVR7M_DRIVER_DIR variable, a temporary
 * folder that files are written or copied into and that is removed with its object, builders of
 * resource files from a 116-byte header and little-endian payload, and per-line sample planes
 * whose pointer array points into their own vectors.
 */
#include "pipeline/colour_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/byte_order.h"

namespace qvr::test {

std::string generatedDriverFolder() {
  return std::string(QVR7M_BINARY_DIR) + "/driver/";
}

// previous_ takes a copy before setenv, which may overwrite the storage getenv returned; the
// destructor restores that copy or unsets the variable.
DriverDirOverride::DriverDirOverride(const std::string& folder) {
  if (const char* v = std::getenv("QVR7M_DRIVER_DIR")) {
    had_ = true;
    previous_ = v;
  }
  setenv("QVR7M_DRIVER_DIR", folder.c_str(), 1);
}

DriverDirOverride::~DriverDirOverride() {
  if (had_) {
    setenv("QVR7M_DRIVER_DIR", previous_.c_str(), 1);
  } else {
    unsetenv("QVR7M_DRIVER_DIR");
  }
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qvr-colour-XXXXXX").string();
  path_ = mkdtemp(pattern.data());
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file(name);
}

std::string TempFolder::writeText(const std::string& name, const std::string& text) const {
  std::ofstream out(path_ / name);
  out << text;
  return file(name);
}

void TempFolder::copyGenerated(const std::string& name) const {
  std::filesystem::copy_file(generatedDriverFolder() + name, path_ / name,
                             std::filesystem::copy_options::overwrite_existing);
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The zero fill gives the magic its end byte, so a magic longer than 31 bytes loses it to the word
// written at 32.
std::vector<uint8_t> resourceHeader(const std::string& magic, uint32_t word32, uint32_t word36) {
  std::vector<uint8_t> h(116, 0);
  std::copy(magic.begin(), magic.end(), h.begin());
  store_le32(h.data() + 32, word32);
  store_le32(h.data() + 36, word36);
  return h;
}

void appendLe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Samples run node by node, with each node's inkCount values together; inkCount 4 gives 116 + 4913
// x 4 x 2 = 39420 bytes.
std::vector<uint8_t> lutFile(uint32_t type, int inkCount, const std::function<uint16_t(int, int)>& value) {
  std::vector<uint8_t> out = resourceHeader("Zentar LUT File", type, 17);
  for (int n = 0; n < 4913; ++n)
    for (int k = 0; k < inkCount; ++k) appendLe16(out, value(n, k));
  return out;
}

// Curve index starts at byte 116 + 512 x index; index 2 reads bytes 1140 to 1651.
std::vector<uint16_t> curveOf(const std::vector<uint8_t>& file, int index) {
  std::vector<uint16_t> c(256);
  for (int i = 0; i < 256; ++i) c[i] = load_le16(file.data() + 116 + 512 * index + 2 * i);
  return c;
}

Planes::Planes(int count, int width, uint16_t fill) : data(count, std::vector<uint16_t>(width, fill)) {
  for (auto& p : data) ptr.push_back(p.data());
}

}  // namespace qvr::test
