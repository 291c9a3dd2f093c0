// Element-wise job-file I/O: the file wrapper, the byte buffer and the
// element reader and writer of the job-file tools.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/byte_order.h"
#include "qvr7m_job_commands.h"

namespace {

// Job files reach hundreds of megabytes; large buffers keep the element
// reads and writes in memory.
constexpr std::size_t kStreamBuffer = std::size_t{1} << 20;

// Results are byte counts in an int.
constexpr uint64_t kLargestElement = 0x7FFFFFF0;

constexpr int kOpenFailed = -101;
constexpr int kEscapeHeaderShort = -201;
constexpr int kStartBlockShort = -202;
constexpr int kStartBlockTailShort = -203;
constexpr int kEndBlockShort = -204;
constexpr int kSharpHeaderShort = -205;
constexpr int kSharpPayloadShort = -206;
constexpr int kUnknownElement = -301;

// The checksum packets carry a 16-bit length of 8 at 4..5 and are always 16
// bytes; their 32-bit "length" would be read as half a megabyte and more.
bool isChecksumPacket(uint16_t code) {
  return code == 0x0031 || code == 0x0032;
}

}  // namespace

// --- TFile ---------------------------------------------------------------

TFile::~TFile() {
  Close();
}

bool TFile::Open(const char* path, unsigned int write) {
  Close();
  mCloseFailed = false;
  if (path == nullptr) return false;
  mFile = std::fopen(path, write != 0 ? "wb" : "rb");
  if (mFile == nullptr) return false;
  if (!mBuffer) mBuffer.reset(new (std::nothrow) char[kStreamBuffer]);
  if (mBuffer) std::setvbuf(mFile, mBuffer.get(), _IOFBF, kStreamBuffer);
  return true;
}

std::size_t TFile::Read(void* data, std::size_t size) {
  return mFile == nullptr || size == 0 ? 0 : std::fread(data, 1, size, mFile);
}

std::size_t TFile::Write(const void* data, std::size_t size) {
  return mFile == nullptr || size == 0 ? 0 : std::fwrite(data, 1, size, mFile);
}

long TFile::Seek(long offset, unsigned int whence) {
  if (mFile == nullptr || std::fseek(mFile, offset, static_cast<int>(whence)) != 0) return -1;
  return std::ftell(mFile);
}

long TFile::GetPosition() {
  return mFile == nullptr ? -1 : std::ftell(mFile);
}

long TFile::GetLength() {
  if (mFile == nullptr) return -1;
  const long at = std::ftell(mFile);
  if (at < 0 || std::fseek(mFile, 0, SEEK_END) != 0) return -1;
  const long length = std::ftell(mFile);
  std::fseek(mFile, at, SEEK_SET);
  return length;
}

void TFile::Close() {
  if (mFile == nullptr) return;
  // The last buffered bytes reach the file only here: a full disk, a quota or
  // a file-size limit shows in the flush or the close.
  const bool flushed = std::fflush(mFile) == 0 && std::ferror(mFile) == 0;
  const bool closed = std::fclose(mFile) == 0;
  mFile = nullptr;
  if (!flushed || !closed) mCloseFailed = true;
}

bool TFile::HasError() const {
  return mCloseFailed || (mFile != nullptr && std::ferror(mFile) != 0);
}

// --- TByteArray ----------------------------------------------------------

TByteArray::TByteArray() : mData(new uint8_t[kInitialCapacity]), mCapacity(kInitialCapacity) {}

void TByteArray::Clear() {
  std::memset(mData.get(), 0, mSize);
}

bool TByteArray::Reserve(std::size_t n) {
  if (n <= mCapacity) return true;
  std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[n]);
  if (!grown) return false;
  std::memcpy(grown.get(), mData.get(), mSize);
  mData = std::move(grown);
  mCapacity = n;
  return true;
}

bool TByteArray::Copy(const TByteArray& other) {
  if (&other == this) return true;
  if (!Reserve(other.mSize)) return false;
  std::memcpy(mData.get(), other.mData.get(), other.mSize);
  mSize = other.mSize;
  return true;
}

void TByteArray::Copy(std::size_t n, const uint8_t* data) {
  SetSize(n);
  if (mSize != 0 && data != nullptr) std::memmove(mData.get(), data, mSize);
}

uint8_t* TByteArray::operator[](int i) {
  return i >= 0 && static_cast<std::size_t>(i) < mSize ? mData.get() + i : mData.get();
}

bool TByteArray::within(long i, std::size_t width) const {
  return i >= 0 && static_cast<std::size_t>(i) <= mSize && mSize - static_cast<std::size_t>(i) >= width;
}

uint32_t TByteArray::GetByte(long i) const {
  return within(i, 1) ? mData[static_cast<std::size_t>(i)] : 0;
}
uint32_t TByteArray::GetWord(long i) const {
  return within(i, 2) ? qvr::load_be16(mData.get() + i) : 0;
}
uint32_t TByteArray::GetDWord(long i) const {
  return within(i, 4) ? qvr::load_be32(mData.get() + i) : 0;
}

void TByteArray::SetByte(long i, uint32_t v) {
  if (within(i, 1)) mData[static_cast<std::size_t>(i)] = static_cast<uint8_t>(v);
}
void TByteArray::SetWord(long i, uint32_t v) {
  if (within(i, 2)) qvr::store_be16(mData.get() + i, static_cast<uint16_t>(v));
}
void TByteArray::SetDWord(long i, uint32_t v) {
  if (within(i, 4)) qvr::store_be32(mData.get() + i, v);
}

// --- CZepCmd -------------------------------------------------------------

int CZepCmd::Open(const char* path, int8_t write) {
  mHeader.RemoveAll();
  mPayload.RemoveAll();
  if (!mFile.Open(path, write != 0 ? 1u : 0u)) return kOpenFailed;
  mFileLength = write != 0 ? -1 : mFile.GetLength();
  return 0;
}

int CZepCmd::Close() {
  const bool open = mFile.IsOpen();
  mFile.Close();
  mHeader.RemoveAll();
  mPayload.RemoveAll();
  return open && mFile.HasError() ? -1 : 0;
}

int CZepCmd::Reset() {
  mFile.Seek(0, SEEK_SET);
  mHeader.RemoveAll();
  mPayload.RemoveAll();
  return 0;
}

int CZepCmd::ReadBuff(TByteArray* bytes, int n) {
  if (bytes == nullptr || n <= 0) return 0;
  const std::size_t want = std::min(static_cast<std::size_t>(n), bytes->GetCapacity());
  const std::size_t got = mFile.Read(bytes->GetData(), want);
  bytes->SetSize(got);
  return static_cast<int>(got);
}

int CZepCmd::ReReadBuff(TByteArray* bytes, int n) {
  if (bytes == nullptr || n < 0) return 0;
  const std::size_t want = static_cast<std::size_t>(n);
  const std::size_t have = bytes->GetSize();
  if (want > have) {
    if (!bytes->Reserve(want)) return static_cast<int>(have);
    const std::size_t got = mFile.Read(bytes->GetData() + have, want - have);
    bytes->SetSize(have + got);
  } else if (want < have) {
    mFile.Seek(-static_cast<long>(have - want), SEEK_CUR);
    bytes->SetSize(want);
  }
  return static_cast<int>(bytes->GetSize());
}

int CZepCmd::ReadCommand() {
  mHeader.RemoveAll();
  mPayload.RemoveAll();
  FILE* f = mFile.mFile;
  if (f == nullptr) return 0;
  const int first = std::getc(f);
  if (first == EOF) return 0;
  mHeader.GetData()[0] = static_cast<uint8_t>(first);
  mHeader.SetSize(1);

  if (first == '#') {
    if (ReReadBuff(&mHeader, 8) < 8) return kSharpHeaderShort;
    const uint16_t code = static_cast<uint16_t>(mHeader.GetWord(2));
    // The length is rounded up in 64 bits (0xFFFFFFFF must not wrap to 0) and
    // checked against the bytes the file still holds before anything is
    // allocated: a 32-bit field is never taken on trust.
    const uint64_t length = isChecksumPacket(code) ? 8 : (uint64_t{mHeader.GetDWord(4)} + 3) & ~uint64_t{3};
    const long at = mFile.GetPosition();
    const long end = mFileLength;
    if (at < 0 || end < at || length > static_cast<uint64_t>(end - at)) return kSharpPayloadShort;
    if (length > kLargestElement) return kSharpPayloadShort;
    if (!payloadWanted(code)) {
      if (length != 0 && mFile.Seek(static_cast<long>(length), SEEK_CUR) < 0) return kSharpPayloadShort;
    } else if (length != 0) {
      if (!mPayload.Reserve(length)) return kSharpPayloadShort;
      if (ReadBuff(&mPayload, static_cast<int>(length)) < static_cast<int>(length)) return kSharpPayloadShort;
    }
    return static_cast<int>(8 + length);
  }

  if (first == 0x1B) {
    if (ReReadBuff(&mHeader, 5) < 5) return kEscapeHeaderShort;
    const int got = ReadBuff(&mPayload, 11);
    if (mHeader.GetByte(4) == '@') {
      if (got < 11) return kStartBlockShort;
      // Only a block of length 12 has the 16 zero bytes of the 32-byte form;
      // a block of length 11 is the 16-byte form, and what follows it is the
      // next element.
      if (mPayload.GetByte(0) == 12 && ReReadBuff(&mPayload, 27) < 27) return kStartBlockTailShort;
    } else if (got < 11) {
      return kEndBlockShort;
    }
    return static_cast<int>(5 + mPayload.GetSize());
  }

  if (first == 0) {
    // A run longer than the header comes back as several zero elements.
    uint8_t* zeros = mHeader.GetData();
    const std::size_t capacity = mHeader.GetCapacity();
    std::size_t n = 1;
    while (n < capacity) {
      const int c = getc_unlocked(f);
      if (c == EOF) break;
      if (c != 0) {
        std::ungetc(c, f);
        break;
      }
      zeros[n++] = 0;
    }
    mHeader.SetSize(n);
    return static_cast<int>(n);
  }
  return kUnknownElement;
}

int CZepCmd::WriteCommand() {
  return WriteCommand(this);
}

int CZepCmd::WriteCommand(CZepCmd* other) {
  if (other == nullptr) return -1;
  const std::size_t h = other->mHeader.GetSize();
  const std::size_t p = other->mPayload.GetSize();
  if (mFile.Write(other->mHeader.GetData(), h) != h) return -1;
  if (mFile.Write(other->mPayload.GetData(), p) != p) return -1;
  return 0;
}

int CZepCmd::WriteBuff(TByteArray* bytes) {
  if (bytes == nullptr) return 0;
  return static_cast<int>(mFile.Write(bytes->GetData(), bytes->GetSize()));
}

void CZepCmd::CopyCommand(CZepCmd* other) {
  if (other == nullptr || other == this) return;
  // The buffers only grow on a large element; when they can't, the copy is
  // left empty rather than cut short.
  if (!mHeader.Copy(other->mHeader)) mHeader.RemoveAll();
  if (!mPayload.Copy(other->mPayload)) mPayload.RemoveAll();
}

int CZepCmd::writeShortCommand(uint16_t code, const uint8_t payload[8]) {
  uint8_t frame[8] = {'#', '#', 0, 0, 0, 0, 0, 8};
  qvr::store_be16(frame + 2, code);
  mHeader.Copy(8, frame);
  mPayload.Copy(8, payload);
  return WriteCommand();
}

int CZepCmd::WriteCommand_Compress(int type) {
  const uint8_t payload[8] = {static_cast<uint8_t>(type)};
  return writeShortCommand(0x000B, payload);
}

int CZepCmd::WriteCommand_LineNo(int line) {
  uint8_t payload[8] = {};
  qvr::store_be16(payload, static_cast<uint16_t>(line));
  return writeShortCommand(0x0056, payload);
}

int CZepCmd::WriteLastNULL() {
  const long length = mFile.GetPosition();
  if (length < 0) return -1;
  const std::size_t rest = static_cast<std::size_t>(length % 2048);
  const std::size_t n = std::min<std::size_t>(rest != 0 ? 4096 - rest : 2048, mHeader.GetCapacity());
  mHeader.SetSize(n);
  mHeader.Clear();
  mPayload.RemoveAll();
  return WriteCommand();
}
