// The printer's mechanical and head adjustments and the actions the
// maintenance utility triggers. Each "set" constructor takes values; each
// "reset" constructor (where the printer has one) asks for the factory value:
// use-default byte 1, values 0. Values pass through unchanged, their units are
// the printer's. Every answer is at least 16 bytes; the result in bytes 0-3.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "bidi/link/setting_command.h"
#include "qvbidi_types.h"

namespace QvBidi::commands {

// [0] resolution, [1] head, [2] use-default, [3] value; resolution < 2, head < 3.
class UpdateSameHeadsAlignment : public UpdateCommand<157, 103> {
 public:
  UpdateSameHeadsAlignment(Resolution resolution, PrintHead head, int8_t value)
      : resolution_(resolution), head_(head), value_(value) {}
  UpdateSameHeadsAlignment(Resolution resolution, PrintHead head)
      : resolution_(resolution), head_(head), useDefault_(1) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  Resolution resolution_;
  PrintHead head_;
  uint8_t useDefault_ = 0;
  int8_t value_ = 0;
};

// [0] 1 for resolution 1 else 0, [1] use-default, [2] x, [3] y; resolution < 2.
template <uint16_t Request>
class WhiteAlignment : public UpdateCommand<Request, 35> {
 public:
  WhiteAlignment(Resolution resolution, int8_t x, int8_t y) : resolution_(resolution), x_(x), y_(y) {}
  explicit WhiteAlignment(Resolution resolution) : resolution_(resolution), useDefault_(1) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  Resolution resolution_;
  uint8_t useDefault_ = 0;
  int8_t x_ = 0;
  int8_t y_ = 0;
};

class UpdateWhiteColorAlignment : public WhiteAlignment<63> {
 public:
  using WhiteAlignment::WhiteAlignment;
};

class UpdateWhiteSpecialAlignment : public WhiteAlignment<62> {
 public:
  using WhiteAlignment::WhiteAlignment;
};

// [0] resolution, [1] head, [2] use-default, [3..6] the four values.
class UpdateFiringAdjustment : public UpdateCommand<46, 34> {
 public:
  UpdateFiringAdjustment(Resolution resolution, PrintHead head, uint8_t a, uint8_t b, uint8_t c, uint8_t d)
      : resolution_(resolution), head_(head), values_{a, b, c, d} {}
  UpdateFiringAdjustment(Resolution resolution, PrintHead head)
      : resolution_(resolution), head_(head), useDefault_(1) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  Resolution resolution_;
  PrintHead head_;
  uint8_t useDefault_ = 0;
  uint8_t values_[4] = {};
};

// [0] resolution, [1] head, [2] index, [3] use-default, [4..7] the four values.
class UpdateFiringAdjustmentWithIndex : public UpdateCommand<48, 34> {
 public:
  UpdateFiringAdjustmentWithIndex(Resolution resolution, PrintHead head, PrintHeadIndex index, uint8_t a, uint8_t b,
                                  uint8_t c, uint8_t d)
      : resolution_(resolution), head_(head), index_(index), values_{a, b, c, d} {}
  UpdateFiringAdjustmentWithIndex(Resolution resolution, PrintHead head, PrintHeadIndex index)
      : resolution_(resolution), head_(head), index_(index), useDefault_(1) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  Resolution resolution_;
  PrintHead head_;
  PrintHeadIndex index_;
  uint8_t useDefault_ = 0;
  uint8_t values_[4] = {};
};

// [0] head, [1] use-default, [2] a, [3] b.
class UpdateVRatingAdjustment : public UpdateCommand<116, 97> {
 public:
  UpdateVRatingAdjustment(PrintHead head, uint8_t a, uint8_t b) : head_(head), a_(a), b_(b) {}
  explicit UpdateVRatingAdjustment(PrintHead head) : head_(head), useDefault_(1) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  PrintHead head_;
  uint8_t useDefault_ = 0;
  uint8_t a_ = 0;
  uint8_t b_ = 0;
};

// Head and value as big-endian words; head < 2, value < 18.
class UpdateVRating : public UpdateCommand<72, 52> {
 public:
  UpdateVRating(qvbidi_print_head_t head, uint32_t value) : head_(head), value_(value) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  qvbidi_print_head_t head_;
  uint32_t value_;
};

// 16 bytes: head, index and value as big-endian words; head < 3, index < 2,
// value < 18.
class UpdateVRatingWithIndex : public UpdateCommand<49, 52> {
 public:
  UpdateVRatingWithIndex(PrintHead head, PrintHeadIndex index, uint32_t value)
      : head_(head), index_(index), value_(value) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  PrintHead head_;
  PrintHeadIndex index_;
  uint32_t value_;
};

// The serial fills an 8-byte field from its start, zeros after a shorter one,
// no terminator; more than 8 bytes is refused. The view is read when the
// payload is built, so the caller's text must outlive the command.
class UpdatePrintHeadSeialNumber : public UpdateCommand<136, 88> {
 public:
  UpdatePrintHeadSeialNumber(qvbidi_print_head_t head, std::string_view serial) : head_(head), serial_(serial) {}
  // 12 bytes: head word, serial; head < 2.
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  qvbidi_print_head_t head_;
  std::string_view serial_;
};

class UpdatePrintHeadSeialNumberWithIndex : public UpdateCommand<50, 88> {
 public:
  UpdatePrintHeadSeialNumberWithIndex(PrintHead head, PrintHeadIndex index, std::string_view serial)
      : head_(head), index_(index), serial_(serial) {}
  // 16 bytes: head and index words, serial; head < 3, index < 2.
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  PrintHead head_;
  PrintHeadIndex index_;
  std::string_view serial_;
};

// [0] use-default, [1] a, [2] b.
class UpdateCarriageRoundTripMisalignmentCorrection : public UpdateCommand<109, 61> {
 public:
  UpdateCarriageRoundTripMisalignmentCorrection(int8_t a, int8_t b) : a_(a), b_(b) {}
  UpdateCarriageRoundTripMisalignmentCorrection() : useDefault_(1) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  uint8_t useDefault_ = 0;
  int8_t a_ = 0;
  int8_t b_ = 0;
};

// [0..3] the four values; no reset form.
class UpdateBeltPitchPrintHeadLengthCorrection : public UpdateCommand<114, 62> {
 public:
  UpdateBeltPitchPrintHeadLengthCorrection(int8_t a, int8_t b, int8_t c, int8_t d) : values_{a, b, c, d} {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  int8_t values_[4];
};

// [0] use-default, [1..4] the four values.
class UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll : public UpdateCommand<118, 62> {
 public:
  UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll(int8_t a, int8_t b, int8_t c, int8_t d) : values_{a, b, c, d} {}
  UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll() : useDefault_(1) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  uint8_t useDefault_ = 0;
  int8_t values_[4] = {};
};

// 16 bytes: [0] the flag.
class ExecuteCarriageSpeedAdjustment : public UpdateCommand<53, 40> {
 public:
  explicit ExecuteCarriageSpeedAdjustment(bool flag) : flag_(flag) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  bool flag_;
};

// [0] the button code's low byte.
class PushButton : public UpdateCommand<162, 108> {
 public:
  explicit PushButton(qvbidi_push_button_t button) : button_(button) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  qvbidi_push_button_t button_;
};

// 16 bytes: [0] height, [1] timing (low bytes).
class AdjustPlatenHeight : public UpdateCommand<160, 106> {
 public:
  AdjustPlatenHeight(qvbidi_platen_height_t height, qvbidi_platen_height_timing_t timing)
      : height_(height), timing_(timing) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  qvbidi_platen_height_t height_;
  qvbidi_platen_height_timing_t timing_;
};

// 16 bytes: [0] the operation's low byte.
class DrivePlatenUnit : public UpdateCommand<161, 107> {
 public:
  explicit DrivePlatenUnit(qvbidi_platen_unit_operation_t operation) : operation_(operation) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  qvbidi_platen_unit_operation_t operation_;
};

struct StartPrintResponse {
  uint32_t result = 0;
  uint32_t value = 0;
};

// The caller's bytes as they are (the request assembly pads them to 8); the
// data must outlive the command. The answer adds a value in bytes 4-7.
class StartPrint : public SettingCommand<137, 89> {
 public:
  StartPrint(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::vector<uint8_t> CreateRequestPayload() const;
  StartPrintResponse ParseResponse(SequenceRef<uint8_t> payload) const;

 private:
  const uint8_t* data_;
  std::size_t size_;
};

}  // namespace QvBidi::commands
