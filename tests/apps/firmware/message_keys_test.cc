/*
 * Checks three lookups from a numeric code to a string key, one table row per code: the
 * operation-error key, the communication-error key and the alert key. Code 0 has no key in any of
 * them. In each row the alert key is the operation key when there is one and otherwise the
 * communication key, except -211 and -231, which get their own alert keys.
 */
#include "apps/firmware/message_keys.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qvr::firmup {
namespace {

struct KeyCase {
  int code;
  std::string_view operation;
  std::string_view communication;
  std::string_view alert;
};

TEST(MessageKeys, CodesToKeys) {
  const KeyCase cases[] = {
      {0, "", "", ""},
      {1, "IDS_ERR_MAINTE", "", "IDS_ERR_MAINTE"},
      {14, "IDS_ERR_MAINTE", "", "IDS_ERR_MAINTE"},
      {18, "IDS_ERR_MAINTE", "", "IDS_ERR_MAINTE"},
      {1009, "IDS_ERR_USB_BUSY", "", "IDS_ERR_USB_BUSY"},
      {6, "", "IDS_ERR_DEVICE", "IDS_ERR_DEVICE"},
      {7, "", "IDS_ERR_EEPROM_WRITE", "IDS_ERR_EEPROM_WRITE"},
      {1001, "", "IDS_ERR_UNEXPECTED_ERROR", "IDS_ERR_UNEXPECTED_ERROR"},
      {1010, "", "IDS_ERR_UNEXPECTED_ERROR", "IDS_ERR_UNEXPECTED_ERROR"},
      {1005, "", "IDS_ERR_COMMU_1", "IDS_ERR_COMMU_1"},
      {1000, "", "IDS_ERR_COMMU_1", "IDS_ERR_COMMU_1"},
      {2, "", "IDS_ERR_COMMU_1", "IDS_ERR_COMMU_1"},
      {13, "", "IDS_ERR_COMMU_1", "IDS_ERR_COMMU_1"},
      {19, "", "IDS_ERR_COMMU_1", "IDS_ERR_COMMU_1"},
      {1011, "", "IDS_ERR_COMMU_1", "IDS_ERR_COMMU_1"},
      {-1, "", "IDS_ERR_COMMU_1", "IDS_ERR_COMMU_1"},
      {-211, "", "IDS_ERR_COMMU_1", "IDS_ERR_NOTQZD"},
      {-231, "", "IDS_ERR_COMMU_1", "IDS_ERR_SUPPORT"},
  };
  for (const KeyCase& c : cases) {
    // Each failure message carries the code of the row being checked.
    SCOPED_TRACE(c.code);
    EXPECT_EQ(getOperationErrorString(c.code), c.operation);
    EXPECT_EQ(getCommunicationErrorString(c.code), c.communication);
    EXPECT_EQ(getErrorString(c.code), c.alert);
  }
}

}  // namespace
}  // namespace qvr::firmup
