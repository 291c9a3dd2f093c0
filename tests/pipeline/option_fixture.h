// Shared helpers of the option tests: valid base records, a private driver
// folder holding the model property list, and raw reads of packed records.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "qvr7m_option.h"

namespace qvr::test {

// A garment white-and-colour job at 1212 that passes every check.
_QVR7M_OPTION garmentJob();
// A cut-sheet white-and-colour job at 1212 that passes every check.
_QVR7M_OPTION cutSheetJob();

// Copies text into a fixed field; a text as long as the field gets no NUL.
template <std::size_t N>
void setText(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

// Returns the value stored at a byte offset of a record.
template <typename T>
T rawAt(const void* record, std::size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, sizeof v);
  return v;
}

// Returns a fresh folder under the test temp folder; removed by the caller.
std::string makeTempFolder();
void removeTree(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// A private driver folder: QVR7M_DRIVER_DIR points at it for the test's
// lifetime, so SetupMode is 0 unless a test writes the property list.
class DriverFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes "QVR7m.plist" with the given SetupMode integer.
  void writeSetupMode(int value);
  std::string folder_;
};

}  // namespace qvr::test
