// The maintenance utility's message keys of result codes, shown by the
// sheet's alert.
#include <string_view>

#include "apps/wizard/printer/printer_wrapper.h"

namespace qvr::wizard {

// Maps a result code to a message key. Each key is a string literal, so the returned view stays
// valid for the whole run. Several codes share one key: 1005, 1006 and 1011 all give the
// communication key.
std::string_view QvBidiWrap::getErrMsg(int code) {
  switch (code) {
    case 0:
      return {};
    case 1:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
      return "IDS_ERR_MAINTE";
    case 6:
      return "IDS_ERR_DEVICE";
    case 7:
      return "IDS_ERR_EEPROM_WRITE";
    case 12:
      return "IDS_IP1_FAILED1";
    case 13:
      return "IDS_IP1_FAILED2";
    case 19:
      return "IDS_ERR_TIME";
    case 1001:
    case 1002:
    case 1003:
    case 1004:
    case 1007:
    case 1010:
      return "IDS_ERR_UNEXPECTED_ERROR";
    case 1005:
    case 1006:
    case 1011:
      return "IDS_EER_COMMUNICATION";
    case 1009:
      return "IDS_ERR_USB_BUSY";
    case -210:
      return "IDS_IP_CHKVER";
    case -211:
      return "IDS_IP1_2";
    case -220:
      return "IDS_POS_ERR_1";
    case -221:
      return "IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX1";
    case -222:
      return "IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX3";
    case -223:
      return "IDS_ERR_HEADNO";
    case -224:
      return "IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX4";
    case -225:
      return "IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX5";
    case -226:
      return "IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX6";
    case -227:
      return "IDS_HUMID2_MESSAGE1";
    case -228:
      return "IDS_HUMID2_MESSAGE2";
    // Every code not listed lands here, including the wrapper's own 1000 and 1008 and sendData's
    // -1001 for a missing job file.
    default:
      return "IDS_ERR_BUG";
  }
}

}  // namespace qvr::wizard
