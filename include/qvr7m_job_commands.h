// Element-wise reading and writing of job files, shared by the job-file tools
// (print time, stacking, merging, splitting, rewrites). A C++ header: it is
// not part of the C umbrella QVR7mApi.h.
//
// CZepCmd reads one element of the job format at a time (a sharp command with
// its padding, an escape block, or a run of zero bytes) into a header and a
// payload buffer, so that writing both back reproduces the element byte for
// byte. It interprets nothing; CCmdInk reads and writes the dot-count
// commands.
#ifndef QVR7M_JOB_COMMANDS_H
#define QVR7M_JOB_COMMANDS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// A FILE wrapper with a large stdio buffer; closed by Close or the destructor.
class TFile {
 public:
  TFile() = default;
  ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  // Opens path for writing ("wb") when write is not 0, else for reading
  // ("rb"); closes a file opened before. Returns true when it opened.
  bool Open(const char* path, unsigned int write);
  // Return the bytes transferred.
  std::size_t Read(void* data, std::size_t size);
  std::size_t Write(const void* data, std::size_t size);
  // Returns the new position, or -1.
  long Seek(long offset, unsigned int whence);
  long GetPosition();
  // Returns the file's length and keeps the position; -1 when it is unknown.
  long GetLength();
  // Flushes and closes the file; a failure of either is kept for HasError.
  void Close();
  bool IsOpen() const { return mFile != nullptr; }
  // Returns true once a read or write failed for another reason than the
  // end, or when the last Close could not flush or close the file (bytes
  // buffered for the file were lost). Open clears it.
  bool HasError() const;

  FILE* mFile = nullptr;

 private:
  std::unique_ptr<char[]> mBuffer;  // the stream's buffer, freed after the close
  bool mCloseFailed = false;
};

// A byte buffer of at least 64 KiB with big-endian accessors. Every accessor
// stays within the bytes in use: reads outside them give 0, writes outside
// them do nothing.
class TByteArray {
 public:
  static constexpr std::size_t kInitialCapacity = 65536;

  // Allocates the 64 KiB buffer; throws std::bad_alloc when it can't.
  TByteArray();
  TByteArray(const TByteArray&) = delete;
  TByteArray& operator=(const TByteArray&) = delete;

  uint8_t* GetData() { return mData.get(); }
  const uint8_t* GetData() const { return mData.get(); }
  std::size_t GetSize() const { return mSize; }
  std::size_t GetCapacity() const { return mCapacity; }
  // size := min(n, capacity).
  void SetSize(std::size_t n) { mSize = n < mCapacity ? n : mCapacity; }
  void RemoveAll() { mSize = 0; }
  // Zeroes the bytes in use.
  void Clear();
  // Takes the other's bytes in use and size (growing to hold them). Returns
  // false, with this array unchanged, when the memory is not there.
  bool Copy(const TByteArray& other);
  // Copies n bytes (at most the capacity) and sets the size.
  void Copy(std::size_t n, const uint8_t* data);
  // Grows the capacity to at least n bytes, keeping the bytes in use. Returns
  // false, with the array unchanged, when the memory is not there.
  bool Reserve(std::size_t n);

  // Returns a pointer to byte i, or to byte 0 when i is outside the size.
  uint8_t* operator[](int i);
  uint32_t GetByte(long i) const;
  uint32_t GetWord(long i) const;
  uint32_t GetDWord(long i) const;
  void SetByte(long i, uint32_t v);
  void SetWord(long i, uint32_t v);
  void SetDWord(long i, uint32_t v);

 private:
  bool within(long i, std::size_t width) const;

  std::unique_ptr<uint8_t[]> mData;
  std::size_t mSize = 0;
  std::size_t mCapacity = 0;
};

// Reads and writes job-file elements. Results are 0 or a byte count, or a
// negative code: -101 open, -201 to -204 escape block, -205 and -206 sharp
// command, -301 an element that starts with no known byte.
class CZepCmd {
 public:
  CZepCmd() = default;
  virtual ~CZepCmd() = default;
  CZepCmd(const CZepCmd&) = delete;
  CZepCmd& operator=(const CZepCmd&) = delete;

  // Opens path for writing ("wb") when write is not 0, else for reading.
  int Open(const char* path, int8_t write);
  // Returns 0, or -1 when the file could not be flushed or closed.
  int Close();
  // Back to the start of the file, both buffers empty.
  int Reset();

  // Reads the next element into header and payload. Returns its length in
  // bytes, 0 at the end of the file (both buffers empty) or a negative code.
  int Read() { return ReadCommand(); }
  int ReadCommand();

  // Write header then payload (this element's, or other's) to this file.
  // Return 0, or -1 when the file took fewer bytes.
  int Write() { return WriteCommand(); }
  int WriteCommand();
  int Write(CZepCmd* other) { return WriteCommand(other); }
  int WriteCommand(CZepCmd* other);
  // Write the array's bytes in use; return the bytes written.
  int Write(TByteArray* bytes) { return WriteBuff(bytes); }
  int WriteBuff(TByteArray* bytes);

  // Make this element a copy of the other's.
  void Copy(CZepCmd* other) { CopyCommand(other); }
  void CopyCommand(CZepCmd* other);

  // Set the element to a compression command of that type, or to a line
  // command of that line, and write it. Return 0 or -1.
  int WriteCompMode(int type) { return WriteCommand_Compress(type); }
  int WriteCommand_Compress(int type);
  int WriteLineNo(int line) { return WriteCommand_LineNo(line); }
  int WriteCommand_LineNo(int line);
  // Writes the final zero fill: up to the next multiple of 2048 and 2048 more
  // (2048 when the file already ends on one). Returns 0 or -1.
  int WriteLast() { return WriteLastNULL(); }
  int WriteLastNULL();

  // Reads up to n bytes (at most the array's capacity) into the array.
  // Returns the bytes read.
  int ReadBuff(TByteArray* bytes, int n);
  // Makes the array hold n bytes of the element: reads the missing ones or
  // steps the file back over the surplus. Returns the resulting size.
  int ReReadBuff(TByteArray* bytes, int n);

  TFile mFile;
  TByteArray mHeader;   // the element's first bytes (a whole zero run)
  TByteArray mPayload;  // the rest, padding included

 protected:
  // Whether ReadCommand reads the payload of a sharp command of that code;
  // an unwanted payload is stepped over and left empty (its length is still
  // checked against the file). Readers that need only a few commands say so.
  virtual bool payloadWanted(uint16_t /*code*/) const { return true; }
  // Builds and writes an element of a sharp command with an 8-byte payload.
  int writeShortCommand(uint16_t code, const uint8_t payload[8]);

 private:
  long mFileLength = -1;  // of a file opened for reading, taken at the open
};

// The parameters of the three dot-count commands (0x0053, 0x00A6, 0x00A7):
// read, added, averaged for stacking, converted and written back. The
// command argument is a CZepCmd holding a read dot-count command.
class CCmdInk {
 public:
  static constexpr int kChannels = 17;

  CCmdInk() = default;

  void GetParam(CZepCmd* cmd);
  void GetParamSp(CZepCmd* cmd);
  void GetParamFF(CZepCmd* cmd);
  void AddParam(CZepCmd* cmd);
  void AddParamSp(CZepCmd* cmd);
  void AddParamFF(CZepCmd* cmd);
  // Add for stacking: the white channels are averaged, weighted by level.
  void AddParam_MMB(CZepCmd* cmd, uint8_t level);
  void AddParamSp_MMB(CZepCmd* cmd, uint8_t level);

  // Turn cmd's element into a dot-count command from the fields; the caller
  // writes it.
  void SetParam(CZepCmd* cmd);
  void SetColor(CZepCmd* cmd);
  void SetWhite(CZepCmd* cmd);
  void SetParamSp(CZepCmd* cmd);
  void SetParamFF(CZepCmd* cmd);

  bool hasParamSp() const;
  bool hasParamFF() const;
  // Moves the colour counts to the white channels; returns the former colour
  // amount.
  uint32_t ConvCo2Wh();
  // Moves black and cyan (kind 1) or black and yellow (kind 0) to the
  // special channels 11 and 12.
  void ConvCo2Sp(int kind);

  uint32_t mLength = 0;                 // payload length of the last 0x0053 read (the largest when adding)
  uint32_t mCounts[kChannels][3] = {};  // large, medium, small per channel
  uint32_t mColourAmount = 0;
  uint32_t mWhiteAmount = 0;
  uint32_t mSpecialField = 0;
  uint32_t mSpecialAmount = 0;
  uint32_t mFinishingAmount = 0;

 private:
  enum class Merge { kReplace, kAdd, kAverage };
  // finishingOnly: records of channels other than 15 and 16 are passed over.
  void readRecords(const TByteArray& payload, int records, int recordBytes, Merge merge, uint8_t level,
                   bool finishingOnly = false);
  void writeDotCounts(CZepCmd* cmd, bool white, bool colour);
};

#endif
