/* Compiled as strict C11: the preview-colour header is usable from C. */
#include "qvr7m_reader.h"

int qvr_c_reader_header_check(void);
int qvr_c_reader_header_check(void) {
  uint8_t out[4];
  const uint8_t colour[4] = {0, 0, 0, 0};
  MatQuickColor_AdvancedCM(out, colour, 4, 0, NULL, 1, 0, 0xFFFFFFu);
  return out[3];
}
