// The printer log reader: one pass over a log file as the printer sent it,
// gathering the printed jobs, the completed prints, the operation events and
// the maintenance events that the history files are written from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// One printed job's settings. A new record is all zero.
struct TJOB {
  uint32_t id[2] = {0, 0};
  uint32_t created = 0;  // seconds since 1970
  char name[32] = {};    // NUL-padded; a full field has no NUL
  uint8_t machine = 0;
  char platen[8] = {};    // NUL-padded; a full field has no NUL
  uint8_t selectInk = 0;  // 0 colour only, 1 white only, 2 colour and white
  uint16_t resolution = 0;
  uint8_t highlight = 0, mask = 0, blackInk = 0, multipass = 0, minWhite = 0, transFlag = 0;
  uint8_t transColor[3] = {0, 0, 0};
  uint8_t choke = 0, pause = 0, saturation = 0, brightness = 0, contrast = 0, volume = 0, doublePrint = 0,
          uniDirection = 0, cutSheet = 0, colorMode = 0, ecoFlags = 0, finishing = 0, weNonBleed = 0, whiteEnhance = 0,
          whiteInkVersion = 0;
  uint32_t colorInk[4] = {0, 0, 0, 0};
  uint32_t whiteInk[4] = {0, 0, 0, 0};
  uint32_t ffInk[2] = {0, 0};
  uint32_t colorTotal = 0, whiteTotal = 0, ffTotal = 0;  // hundredths
};

// One completed print. A new record is all zero.
struct TPRINT {
  uint32_t id[2] = {0, 0};
  int64_t start = 0, end = 0;  // printer-clock seconds
  uint32_t purgeColor = 0, purgeWhite = 0, purgeFF = 0;
  int32_t temperature = 0, humidity = 0;
  uint32_t subInk = 0;
};

// One operation or maintenance event.
struct TEVENT {
  int64_t clock = 0;  // printer-clock seconds
  uint32_t kind = 0;  // an event code, or the severity 0..3 of an error or warning
  uint32_t p1 = 0, p2 = 0;
  std::string text;
};

class CLogData {
 public:
  CLogData();
  // Opens path; a file that cannot be opened leaves the reader without one.
  explicit CLogData(const char* path);
  ~CLogData();
  CLogData(const CLogData&) = delete;
  CLogData& operator=(const CLogData&) = delete;

  // True when path opened for binary reading; the reader keeps it.
  bool openFile(const char* path);
  // Closes the file if one is open; always true.
  bool closeFile();
  // Skips 4-byte words up to and over the next marker; false when fewer than
  // 4 bytes remain.
  bool findEdge();
  // The next record (header and zero-filled parameter area, owned by the
  // reader), or null at the end of the file or at a record cut in its parameters.
  const uint8_t* readEdge();
  // Reads every remaining record into the lists; true when one was read.
  bool countEdge();
  bool caseEdgeJob();
  bool caseEdgePrint();
  bool caseEdgeOper();
  bool caseEdgeMaint();
  // The first listed job with these identifier words, or null (also when
  // either word is 0). The job stays owned by the reader.
  const TJOB* findJob(uint32_t id1, uint32_t id2) const;

  // The history files of the records with clocks in [from, to]. False when
  // the file cannot be created, written, flushed or closed.
  bool writePrint(const char* path, int64_t from, int64_t to) const;
  bool writeOper(const char* path, int64_t from, int64_t to) const;
  bool writeMaint(const char* path, int64_t from, int64_t to) const;

  const std::vector<TJOB>& jobs() const { return jobs_; }
  const std::vector<TPRINT>& prints() const { return prints_; }
  const std::vector<TEVENT>& operations() const { return operations_; }
  const std::vector<TEVENT>& maintenance() const { return maintenance_; }

 private:
  struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
  };
  // Copies up to size bytes from the file into out; the count copied.
  size_t readBytes(uint8_t* out, size_t size);
  uint32_t code() const;
  uint32_t clock() const;
  uint32_t param32(size_t offset) const;

  std::unique_ptr<FILE, FileCloser> file_;
  std::vector<uint8_t> buffer_;  // read-ahead of the file
  size_t bufferPos_ = 0, bufferEnd_ = 0;
  uint8_t header_[12] = {};
  uint8_t params_[256] = {};
  size_t paramBytes_ = 0;  // parameter bytes read into params_

  std::vector<TJOB> jobs_;
  // The first listed job of each identifier, so history rows find theirs at once.
  std::unordered_map<uint64_t, size_t> jobIndex_;
  std::vector<TPRINT> prints_;
  std::optional<TJOB> job_;
  std::optional<TPRINT> print_;
  std::vector<TEVENT> operations_;
  std::vector<TEVENT> maintenance_;
};
