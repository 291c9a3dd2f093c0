// Reading the printer log stream record by record into jobs, prints and events.
#include "bidi/interface/log_data.h"

#include <algorithm>
#include <cstring>

#include "bidi/interface/log_codes.h"
#include "platform/byte_order.h"

namespace {

// The stream is scanned in whole 4-byte words from file offset 0, and each header and parameter
// area is a multiple of 4, so a marker is found only at an offset divisible by 4.
constexpr uint8_t kMarker[4] = {0x45, 0x64, 0x47, 0x65};  // "EdGe"
// Size of each fread into buffer_; readBytes refills only once the buffered bytes are used up.
constexpr size_t kReadAhead = 1 << 16;

// These job codes only update the pending job; caseEdgeJob ignores them while no settings record
// has opened one.
constexpr uint32_t kJobName = 0x90080000;
constexpr uint32_t kJobSettingsA = 0x90110000;
constexpr uint32_t kJobSettingsB = 0x90160000;
constexpr uint32_t kPrintMode = 0x90120000;
constexpr uint32_t kPrintOptions = 0x90140000;
constexpr uint32_t kFinishingAmounts = 0x90170000;
// A counter record whose first word is 4 counts a purge in the open print, chosen by its second
// word.
constexpr uint32_t kPrintCounter = 0x92000000;

// 0..25 → 1, 26..45 → 2, 46..70 → 3, above 70 → 4.
uint8_t doublePrintClass(uint8_t value) {
  if (value <= 25) return 1;
  if (value <= 45) return 2;
  if (value <= 70) return 3;
  return 4;
}

}  // namespace

CLogData::CLogData() = default;

// A failed open is not reported here; readEdge then returns null on its first call, because
// readBytes finds no file.
CLogData::CLogData(const char* path) {
  openFile(path);
}

CLogData::~CLogData() = default;

bool CLogData::openFile(const char* path) {
  // Resets the read-ahead position too, so no bytes of an earlier file are returned; the gathered
  // lists are kept.
  closeFile();
  if (!path) return false;
  // The "e" flag asks glibc for close-on-exec; "rb" reads bytes unchanged.
  file_.reset(std::fopen(path, "rbe"));
  if (!file_) return false;
  buffer_.resize(kReadAhead);
  return true;
}

bool CLogData::closeFile() {
  file_.reset();
  bufferPos_ = bufferEnd_ = 0;
  return true;
}

size_t CLogData::readBytes(uint8_t* out, size_t size) {
  size_t copied = 0;
  while (copied < size) {
    // Refills only when the buffer is empty and stops on a zero-byte read, so the count falls
    // short of size only at end of file, on a read error or with no file.
    if (bufferPos_ == bufferEnd_) {
      if (!file_) break;
      bufferPos_ = 0;
      bufferEnd_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
      if (bufferEnd_ == 0) break;
    }
    // E.g. 10 bytes wanted with 4 buffered copies 4, refills, then copies the other 6.
    const size_t n = std::min(size - copied, bufferEnd_ - bufferPos_);
    std::memcpy(out + copied, buffer_.data() + bufferPos_, n);
    bufferPos_ += n;
    copied += n;
  }
  return copied;
}

bool CLogData::findEdge() {
  uint8_t word[4];
  for (;;) {
    // Scan whole words inside the read-ahead without copying them out.
    while (bufferEnd_ - bufferPos_ >= 4) {
      const uint8_t* p = buffer_.data() + bufferPos_;
      bufferPos_ += 4;
      if (std::memcmp(p, kMarker, 4) == 0) return true;
    }
    // With fewer than 4 bytes buffered, readBytes moves them out and refills, so a word split
    // across two reads is still compared.
    if (readBytes(word, 4) < 4) return false;
    if (std::memcmp(word, kMarker, 4) == 0) return true;
  }
}

const uint8_t* CLogData::readEdge() {
  // Cleared first so that a cut record leaves zeros, not the previous record's bytes, in every
  // field the handlers read.
  std::memset(header_, 0, sizeof header_);
  std::memset(params_, 0, sizeof params_);
  paramBytes_ = 0;
  if (!findEdge()) return nullptr;
  // A header cut by the end of the file still counts, its missing bytes zero.
  if (readBytes(header_, sizeof header_) == 0) return nullptr;
  // Header byte 6 is the parameter length in bytes, rounded up to whole words: 5 gives 2 words (8
  // bytes), and the largest, 255, gives 64 words, exactly the 256 bytes of params_.
  const size_t words = (header_[6] + 3u) / 4u;
  if (words > 0) {
    // A parameter area cut short ends the read, so countEdge stops at this record without handling
    // it.
    if (readBytes(params_, words * 4) < words * 4) return nullptr;
    paramBytes_ = words * 4;
  }
  return header_;
}

// Header bytes 0..3 as a big-endian word: the printer-clock seconds stored on every row.
uint32_t CLogData::clock() const {
  return qvr::load_be32(header_);
}
uint32_t CLogData::code() const {
  return qvr::load_be32(header_ + 8);
}
uint32_t CLogData::param32(size_t offset) const {
  return qvr::load_be32(params_ + offset);
}

// Every record reaches all four handlers, and each keeps its own state, so one print start both
// files the pending job and opens a print.
bool CLogData::countEdge() {
  bool any = false;
  while (readEdge()) {
    any = true;
    caseEdgeJob();
    caseEdgePrint();
    caseEdgeOper();
    caseEdgeMaint();
  }
  return any;
}

bool CLogData::caseEdgeJob() {
  const uint32_t event = code();
  if (event == kJobSettingsA || event == kJobSettingsB) {
    // Layout B carries every field from the created time on 24 bytes later.
    const size_t shift = event == kJobSettingsB ? 24 : 0;
    const uint8_t* p = params_;
    // emplace replaces any pending job that no print start has filed yet and starts it from all
    // zeros.
    TJOB& job = job_.emplace();
    std::memcpy(job.id, p, 8);
    // Byte 11 zero gives colour only (0); otherwise byte 10 zero gives white only (1), else both
    // (2).
    job.selectInk = p[11] == 0 ? 0 : (p[10] == 0 ? 1 : 2);
    std::memcpy(job.platen, p + 52, sizeof job.platen);
    for (size_t i = 0; i < 4; ++i) {
      // Four words each, from offsets 60..75 and 108..123, the same in both layouts.
      job.colorInk[i] = param32(60 + 4 * i);
      job.whiteInk[i] = param32(108 + 4 * i);
    }
    // Even in layout B the last field read, colorTotal at q+192, ends at byte 219, inside params_.
    const uint8_t* q = p + shift;
    // created is the only little-endian word in the record; all the others are read big-endian.
    job.created = qvr::load_le32(q + 158);
    job.saturation = q[162];
    job.contrast = q[163];
    job.volume = q[164];
    job.uniDirection = q[166];
    job.blackInk = q[167];
    job.mask = q[169];
    job.highlight = q[171];
    job.transFlag = q[172];
    std::memcpy(job.transColor, q + 173, 3);
    job.choke = q[177];
    job.machine = q[178];
    job.brightness = q[184];
    job.minWhite = q[185];
    job.ecoFlags = q[186];
    job.whiteTotal = qvr::load_be32(q + 188);
    job.colorTotal = qvr::load_be32(q + 192);
    return true;
  }
  // Without a settings record since the last print start, the other job records are ignored.
  if (!job_) return true;
  TJOB& job = *job_;
  switch (event) {
    case kJobName:
      // 32 bytes from offset 4; a name filling them has no NUL, which the history's fixedText
      // allows for.
      std::memcpy(job.name, params_ + 4, sizeof job.name);
      break;
    case kPrintMode: {
      // An entry that does not lie inside the parameters read is passed over.
      const uint32_t n = param32(4);
      // n picks the n-th 16-byte entry after a 16-byte prefix: n = 3 needs at least 64 parameter
      // bytes and reads the entry at offset 48.
      if (n == 0 || n > 15 || 16 + 16 * size_t{n} > paramBytes_) break;
      const uint8_t* entry = params_ + 16 + 16 * (n - 1);
      job.resolution = qvr::load_be16(entry);
      job.multipass = entry[4];
      job.pause = entry[5];
      // doublePrint is 0 when the pause byte is 0, otherwise the class of byte 6.
      job.doublePrint = entry[5] == 0 ? 0 : doublePrintClass(entry[6]);
      break;
    }
    case kPrintOptions:
      job.cutSheet = params_[18];
      job.colorMode = params_[19];
      job.finishing = params_[22];
      job.weNonBleed = params_[23];
      job.whiteEnhance = params_[24];
      job.whiteInkVersion = params_[25];
      break;
    case kFinishingAmounts:
      job.ffInk[0] = param32(8);
      job.ffInk[1] = param32(12);
      job.ffTotal = param32(32);
      break;
    case qvr::log::kPrintStart:
      // The key packs the first id word high and the second low; try_emplace keeps the first job
      // of an id, so findJob returns the earliest one when ids repeat.
      jobIndex_.try_emplace(uint64_t{job.id[0]} << 32 | job.id[1], jobs_.size());
      jobs_.push_back(job);
      // Each job is filed once; records after this start need a new settings record.
      job_.reset();
      break;
    default:
      break;
  }
  return true;
}

bool CLogData::caseEdgePrint() {
  const uint32_t event = code();
  if (event == qvr::log::kPrintStart) {
    // A start always drops the print in progress, so a start with no end before it leaves nothing
    // behind.
    print_.reset();
    uint32_t id[2];
    std::memcpy(id, params_, 8);
    // A start with a zero id word opens no print, so its counters and its end are ignored.
    if (id[0] != 0 && id[1] != 0) {
      TPRINT& print = print_.emplace();
      std::memcpy(print.id, id, 8);
      print.start = clock();
    }
    return true;
  }
  if (qvr::log::isPrintCancel(event)) {
    print_.reset();
    return true;
  }
  if (!print_) return true;
  TPRINT& print = *print_;
  if (event == kPrintCounter && param32(0) == 4) {
    switch (param32(4)) {
      case 1:
        ++print.purgeColor;
        ++print.purgeWhite;
        ++print.purgeFF;
        break;
      case 2:
        ++print.purgeColor;
        break;
      case 3:
        ++print.purgeWhite;
        break;
      case 20:
        ++print.purgeFF;
        break;
      default:
        break;
    }
  } else if (qvr::log::isPrintEnd(event)) {
    print.end = clock();
    print.temperature = static_cast<int32_t>(param32(8));
    print.humidity = static_cast<int32_t>(param32(12));
    // Offsets 168..171 lie inside the 256-byte area; a shorter record reads zeros there.
    print.subInk = event == qvr::log::kPrintEndSubInk ? param32(168) : 0;
    // Only prints that have both a start and an end reach prints_.
    prints_.push_back(print);
    print_.reset();
  }
  return true;
}

bool CLogData::caseEdgeOper() {
  const uint32_t event = code();
  TEVENT row;
  row.clock = clock();
  // The start row keeps both id words so the operation history can look up the job's name.
  if (event == qvr::log::kPrintStart) {
    row.kind = event;
    std::memcpy(&row.p1, params_, 4);
    std::memcpy(&row.p2, params_ + 4, 4);
  } else if (event == qvr::log::kPowerOn || event == qvr::log::kPowerOff || event == qvr::log::kInitialise ||
             qvr::log::isPrintEnd(event) || qvr::log::isPrintCancel(event)) {
    row.kind = event;
  } else if (header_[7] & 0x04) {
    return true;
  } else {
    row.kind = header_[7] & 0x03;
    row.p1 = event;
  }
  operations_.push_back(std::move(row));
  return true;
}

bool CLogData::caseEdgeMaint() {
  const uint32_t event = code();
  if (!qvr::log::isMaintenanceCode(event)) return true;
  // Every listed code gives a row here, even one that appendMaintRow later drops when writing.
  TEVENT& row = maintenance_.emplace_back();
  row.clock = clock();
  row.kind = event;
  if (event == qvr::log::kFirmwareUpdateUsb) {
    // The text ends at its NUL or with the parameters read, whichever is first.
    const char* text = reinterpret_cast<const char*>(params_);
    row.text.assign(text, strnlen(text, paramBytes_));
  } else if (event == qvr::log::kVRatingAssigned) {
    row.p1 = param32(4);
    row.p2 = param32(8);
  } else {
    row.p1 = param32(0);
    row.p2 = param32(4);
  }
  return true;
}

const TJOB* CLogData::findJob(uint32_t id1, uint32_t id2) const {
  // A zero in either word never matches, even though a job may have been filed under such an id.
  if (id1 == 0 || id2 == 0) return nullptr;
  const auto found = jobIndex_.find(uint64_t{id1} << 32 | id2);
  return found == jobIndex_.end() ? nullptr : &jobs_[found->second];
}
