// Predicates over the print sub-mode of a job: which extra inks the pipeline
// stages and the first job commands must provide for.
#pragma once

#include "qvr7m_option.h"

// m is any sub-mode but none.
constexpr bool IsSubPrintMode(PRINT_SUBMODE m) {
  return m != PRINT_SUBMODE_NONE;
}
// m prints special or fluorescent colour planes.
constexpr bool IsSpFlPrintMode(PRINT_SUBMODE m) {
  return m == PRINT_SUBMODE_SPECIAL || m == PRINT_SUBMODE_FLUOR || m == PRINT_SUBMODE_SPECIAL_FINISHING;
}
// m prints special colour planes.
constexpr bool IsSpecialPrintMode(PRINT_SUBMODE m) {
  return m == PRINT_SUBMODE_SPECIAL || m == PRINT_SUBMODE_SPECIAL_FINISHING;
}
// m prints fluorescent colour planes.
constexpr bool IsFluorPrintMode(PRINT_SUBMODE m) {
  return m == PRINT_SUBMODE_FLUOR;
}
// m lays down finishing fluid.
constexpr bool IsFinishingPrintMode(PRINT_SUBMODE m) {
  return m == PRINT_SUBMODE_FINISHING || m == PRINT_SUBMODE_SPECIAL_FINISHING;
}
