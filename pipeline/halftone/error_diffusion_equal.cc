// Equal-weight two-neighbour error diffusion: entry points over the framework
// of the variable-weight halftoner.
#include "pipeline/halftone/error_diffusion_equal.h"

// The state carries its own generators, so this family's sequence is separate
// from the variable-weight family's and from every other open state's.
void* OpenErrdiff_Halden(int width, int8_t doubleDots, int planeCount, int, const LAYER_INFO*) {
  return qvr::openErrdiff(width, doubleDots != 0, planeCount);
}

void ResetErrdiff_Halden(void* state) {
  qvr::resetErrdiff(static_cast<errdiff_st_tag*>(state));
}

void CloseErrdiff_Halden(void* state) {
  qvr::closeErrdiff(static_cast<errdiff_st_tag*>(state));
}

int WriteErrdiff_From2_Halden_InFF00(void* state, uint16_t** in, uint8_t** out, int width, int outBytes, int first,
                                     int last) {
  qvr::writeErrdiff(qvr::ErrdiffWeights::Equal, static_cast<errdiff_st_tag*>(state), in, out, width, outBytes, first,
                    last);
  return 0;
}

void ErrHalden_Forward(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width, int r0) {
  qvr::errdiffLine(qvr::ErrdiffWeights::Equal, plane, in, out, width, false, false, r0, width / 8);
}

void ErrHalden_Reverse(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width, int r0) {
  qvr::errdiffLine(qvr::ErrdiffWeights::Equal, plane, in, out, width, false, true, r0, width / 8);
}

void ErrHalden_Forward_Double(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width, int r0) {
  qvr::errdiffLine(qvr::ErrdiffWeights::Equal, plane, in, out, width, true, false, r0, width / 4);
}

void ErrHalden_Reverse_Double(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width, int r0) {
  qvr::errdiffLine(qvr::ErrdiffWeights::Equal, plane, in, out, width, true, true, r0, width / 4);
}
