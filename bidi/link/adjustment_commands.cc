/*
 * Builds the request payloads of the adjustment commands. Each method first checks its arguments'
 * ranges through Error::VerifyArgument, then lays the fields out with PayloadOf as single bytes or
 * WordsOf as big-endian words, at the sizes the header gives. StartPrint alone also parses its own
 * answer.
 */
#include "bidi/link/adjustment_commands.h"

#include <cstring>

#include "bidi/link/bounded_read.h"

namespace QvBidi::commands {
namespace {

// Largest serial in bytes; at offsets 4 and 8 it fills exactly the last 8 bytes of the 12- and
// 16-byte serial payloads.
constexpr std::size_t kSerialField = 8;

uint8_t byteOf(Resolution v) {
  return static_cast<uint8_t>(v);
}
uint8_t byteOf(PrintHead v) {
  return static_cast<uint8_t>(v);
}
uint8_t byteOf(PrintHeadIndex v) {
  return static_cast<uint8_t>(v);
}
// The conversion keeps the two's-complement bits: -1 goes out as 255, -128 as 128.
uint8_t byteOf(int8_t v) {
  return static_cast<uint8_t>(v);
}
// Bits above the lowest eight are dropped: 0x1A3 goes out as 0xA3.
uint8_t lowByte(uint32_t v) {
  return static_cast<uint8_t>(v & 0xFF);
}

// Resolution has no named values, so this bound is its only check: 0 and 1 pass, 2 is refused.
void checkResolution(Resolution r) {
  Error::VerifyArgument(byteOf(r) < 2);
}
void checkHead(PrintHead h) {
  Error::VerifyArgument(byteOf(h) < 3);
}
void checkIndex(PrintHeadIndex i) {
  Error::VerifyArgument(byteOf(i) < 2);
}
void checkFlatHead(qvbidi_print_head_t h) {
  Error::VerifyArgument(h < 2);
}
void checkVRating(uint32_t value) {
  Error::VerifyArgument(value < 18);
}

// The serial's bytes copied into the field at offset; longer than the field
// is refused, shorter leaves zeros.
std::vector<uint8_t> withSerial(std::vector<uint8_t> payload, std::size_t offset, std::string_view serial) {
  // The callers' size check keeps offset plus at most 8 bytes inside the payload; an empty view
  // skips the copy, so its data pointer is never read.
  if (!serial.empty()) std::memcpy(payload.data() + offset, serial.data(), serial.size());
  return payload;
}

}  // namespace

std::vector<uint8_t> UpdateSameHeadsAlignment::CreateRequestPayload() const {
  checkResolution(resolution_);
  checkHead(head_);
  return PayloadOf(8, {byteOf(resolution_), byteOf(head_), useDefault_, byteOf(value_)});
}

template <uint16_t Request>
std::vector<uint8_t> WhiteAlignment<Request>::CreateRequestPayload() const {
  checkResolution(resolution_);
  // After the check only 0 or 1 reach here, so resolution 1 sends byte 1 and resolution 0 sends
  // byte 0.
  return PayloadOf(8, {uint8_t{byteOf(resolution_) == 1}, useDefault_, byteOf(x_), byteOf(y_)});
}
// The member is defined only in this file, so both request codes are instantiated here; without
// this, the two derived alignment classes would fail to link.
template class WhiteAlignment<63>;
template class WhiteAlignment<62>;

std::vector<uint8_t> UpdateFiringAdjustment::CreateRequestPayload() const {
  return PayloadOf(8,
                   {byteOf(resolution_), byteOf(head_), useDefault_, values_[0], values_[1], values_[2], values_[3]});
}

std::vector<uint8_t> UpdateFiringAdjustmentWithIndex::CreateRequestPayload() const {
  return PayloadOf(8, {byteOf(resolution_), byteOf(head_), byteOf(index_), useDefault_, values_[0], values_[1],
                       values_[2], values_[3]});
}

std::vector<uint8_t> UpdateVRatingAdjustment::CreateRequestPayload() const {
  return PayloadOf(8, {byteOf(head_), useDefault_, a_, b_});
}

std::vector<uint8_t> UpdateVRating::CreateRequestPayload() const {
  checkFlatHead(head_);
  checkVRating(value_);
  // Value 17 passes and 18 is refused; head 1 goes out as 00 00 00 01.
  return WordsOf(8, {head_, value_});
}

std::vector<uint8_t> UpdateVRatingWithIndex::CreateRequestPayload() const {
  checkHead(head_);
  checkIndex(index_);
  checkVRating(value_);
  return WordsOf(16, {byteOf(head_), byteOf(index_), value_});
}

std::vector<uint8_t> UpdatePrintHeadSeialNumber::CreateRequestPayload() const {
  checkFlatHead(head_);
  // This check runs before the build so the copy stays inside the 12 bytes: head word in 0-3,
  // serial in 4-11.
  Error::VerifyArgument(serial_.size() <= kSerialField);
  return withSerial(WordsOf(12, {head_}), 4, serial_);
}

std::vector<uint8_t> UpdatePrintHeadSeialNumberWithIndex::CreateRequestPayload() const {
  checkHead(head_);
  checkIndex(index_);
  Error::VerifyArgument(serial_.size() <= kSerialField);
  // Serial in bytes 8-15, after the head and index words.
  return withSerial(WordsOf(16, {byteOf(head_), byteOf(index_)}), 8, serial_);
}

std::vector<uint8_t> UpdateCarriageRoundTripMisalignmentCorrection::CreateRequestPayload() const {
  return PayloadOf(8, {useDefault_, byteOf(a_), byteOf(b_)});
}

std::vector<uint8_t> UpdateBeltPitchPrintHeadLengthCorrection::CreateRequestPayload() const {
  return PayloadOf(8, {byteOf(values_[0]), byteOf(values_[1]), byteOf(values_[2]), byteOf(values_[3])});
}

std::vector<uint8_t> UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll::CreateRequestPayload() const {
  return PayloadOf(8, {useDefault_, byteOf(values_[0]), byteOf(values_[1]), byteOf(values_[2]), byteOf(values_[3])});
}

std::vector<uint8_t> ExecuteCarriageSpeedAdjustment::CreateRequestPayload() const {
  // The bool goes out as byte 1 or 0.
  return PayloadOf(16, {uint8_t{flag_}});
}

std::vector<uint8_t> PushButton::CreateRequestPayload() const {
  return PayloadOf(8, {lowByte(button_)});
}

std::vector<uint8_t> AdjustPlatenHeight::CreateRequestPayload() const {
  return PayloadOf(16, {lowByte(height_), lowByte(timing_)});
}

std::vector<uint8_t> DrivePlatenUnit::CreateRequestPayload() const {
  return PayloadOf(16, {lowByte(operation_)});
}

std::vector<uint8_t> StartPrint::CreateRequestPayload() const {
  // A null pointer with a length would be read; refuse it like any bad argument.
  Error::VerifyArgument(data_ != nullptr || size_ == 0);
  // An empty payload is padded to 8 zero bytes when the request job is assembled.
  if (size_ == 0) return {};
  return std::vector<uint8_t>(data_, data_ + size_);
}

StartPrintResponse StartPrint::ParseResponse(SequenceRef<uint8_t> payload) const {
  // Shorter answers are refused before either word is read.
  Error::VerifyResponse(payload.size() >= 16);
  return {ReadBe32(payload, 0), ReadBe32(payload, 4)};
}

}  // namespace QvBidi::commands
