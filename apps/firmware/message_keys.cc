/*
 * Maps result codes to message keys in three tiers. An operation key takes precedence, and
 * getCommunicationErrorString returns nothing for codes that have one. getErrorString checks the
 * wizard's own codes before falling back to the communication key. For example, 15 gives
 * IDS_ERR_MAINTE and 1003 gives IDS_ERR_UNEXPECTED_ERROR.
 */
#include "apps/firmware/message_keys.h"

namespace qvr::firmup {

std::string_view getOperationErrorString(int code) {
  if (code == 1 || (code >= 14 && code <= 18)) return "IDS_ERR_MAINTE";
  if (code == 1009) return "IDS_ERR_USB_BUSY";
  return {};
}

std::string_view getCommunicationErrorString(int code) {
  if (code == 0 || !getOperationErrorString(code).empty()) return {};
  switch (code) {
    case 6:
      return "IDS_ERR_DEVICE";
    case 7:
      return "IDS_ERR_EEPROM_WRITE";
    case 1001:
    case 1002:
    case 1003:
    case 1004:
    case 1007:
    case 1010:
      return "IDS_ERR_UNEXPECTED_ERROR";
    default:
      // Every other nonzero code lands here, including the wizard's own negative codes.
      return "IDS_ERR_COMMU_1";
  }
}

std::string_view getErrorString(int code) {
  if (std::string_view key = getOperationErrorString(code); !key.empty()) return key;
  if (code == kCodeNotPackage) return "IDS_ERR_NOTQZD";
  if (code == kCodeNotSupported) return "IDS_ERR_SUPPORT";
  return getCommunicationErrorString(code);
}

}  // namespace qvr::firmup
