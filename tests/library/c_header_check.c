/* Compiled as strict C11: every public header must be usable from C. */
#include "QVR7mApi.h"

int qvr_c_header_check(void);
int qvr_c_header_check(void) {
  _QVR7M_OPTION option = {0};
  option.copies = 1;
  return (int)option.copies + (int)sizeof(PRINT_INFO) + (int)sizeof(OUTPUT_INFO);
}
