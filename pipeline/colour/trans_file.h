// Trans files: a page's opacity map, one byte per pixel (0xFF full ink, 0 none).
// A trans-mode-1 job writes one instead of job data; a trans-mode-2 job reads it
// band by band and scales its ink planes by it.
//
// File layout (multi-byte fields big-endian), framed like job commands:
//   header 16 bytes   "##" 0x0000, u32 8, u16 row width, u8 resolution code, u8 page size, 4 zero bytes
//   line command      "##" 0x0056, u32 8, u16 line number, 6 zero bytes
//   row command       "##" 0x0057, u32 4 + n, u16 left, u16 right, n data bytes, zero padding to 4
// Rows that are 0xFF throughout are not stored. left/right count the 0xFF bytes
// cut from both ends; the n data bytes are the middle, raw (n = middle length)
// or PackBits-coded (n shorter). A file written by a trans-mode-1 job may end
// with the 8-byte layout header "##" 0x0054, u32 0 that the page end adds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvr {

// Codes of the trans-file reader (-851..-860) and writer (-871..-876).
inline constexpr int kTransOpenFailed = -851;      // file can't be opened
inline constexpr int kTransBadHeader = -852;       // no 16-byte header starting with "##"
inline constexpr int kTransNoMemory = -853;        // reader buffers can't be allocated
inline constexpr int kTransBadLine = -855;         // short or foreign element where a line command belongs
inline constexpr int kTransBadRowHead = -856;      // short or foreign row command head
inline constexpr int kTransBadRowLength = -857;    // length below 4, margins wider than the row, data too long
inline constexpr int kTransShortRow = -858;        // row data cut short
inline constexpr int kTransBadCoding = -859;       // PackBits runs that don't give the row exactly; invalid handle
inline constexpr int kTransWidthMismatch = -860;   // band width is not the file's row width
inline constexpr int kTransBadWriter = -871;       // the job's main stream writer is the invalid handle
inline constexpr int kTransBadRowWidth = -872;     // row width can't be stored in the header (0..65535)
inline constexpr int kTransWriterNoMemory = -873;  // writer buffers can't be allocated
inline constexpr int kTransCloseInvalid = -874;    // close of an invalid writer handle
inline constexpr int kTransWriteWidth = -875;      // band width is not the writer's row width
inline constexpr int kTransWriteInvalid = -876;    // invalid writer handle

// Where a trans-file writer sends its bytes: the write callback of the job-data
// sink and its user pointer (the same type as SENDDATA_CALLBACK). Everything
// goes to stream 0 with the padding flag set.
using TransSendCallback = int (*)(const uint8_t* data, int length, void* user, int8_t pad, int stream, int8_t flush);
struct TransOutput {
  TransSendCallback send = nullptr;
  void* user = nullptr;
};

struct TransWriter;
struct TransReader;

// Opens a writer and sends the 16-byte header. mainWriter is the job's stream
// writer 0 as the pipeline holds it: null gives a writer that writes nothing,
// the all-ones pointer gives *err = -871 and the all-ones handle; otherwise
// out is used. The caller owns the handle (closeTransWriter).
TransWriter* openTransWriter(const void* mainWriter, const TransOutput& out, int rowWidth, int resolutionCode,
                             unsigned pageSize, int* err);
// Frees the writer; -874 for a null or all-ones handle, else 0.
// The handle is invalid afterwards.
int closeTransWriter(TransWriter* writer);
// Writes rows of pixels as opacity rows; pixels may be null (blank rows).
// Pixel i of row r starts at pixels + r * rowStride + i * bytesPerPixel with R,
// G, B first; the caller keeps the pixels. Returns 0, -876 or -875.
int writeTransRows(TransWriter* writer, const uint8_t* pixels, int width, int rows, size_t rowStride, int bytesPerPixel,
                   int firstLine);

// Opens a trans file for reading and checks its header; null and *err set to
// -851/-852/-853 on failure. The caller owns the handle (closeTransReader).
TransReader* openTransReader(const char* path, int* err);
// Closes the file and frees the reader; always 0 (also for invalid handles).
int closeTransReader(TransReader* reader);
// Fills rows x width mask bytes for page lines firstLine.. (forward only): the
// stored row, or 0xFF for lines the file does not hold. Returns 0 or a reader
// code; after a reading failure every later call returns that failure again.
int readTransRows(TransReader* reader, int width, int firstLine, int rows, uint8_t* mask);
// Row width from the file header.
int transReaderRowWidth(const TransReader* reader);

// Scales one line of 16-bit ink planes by one mask row from pixel x0 on:
// colour planes [0, colourCount) by about m/255, white planes
// [colourCount, inkCount) by wConvTable[m]/65535. Null planes are skipped.
void applyTransMask(uint16_t* const* planes, int colourCount, int inkCount, const uint8_t* mask, int width, int x0);

// PackBits coding of the line sender. out must hold packBitsBound(m) bytes.
// Returns the coded length, or -1 when the coding reached m bytes and is
// discarded (the middle is then stored raw).
int packBitsEncode(const uint8_t* src, int m, uint8_t* out);
// With on (the default) the coder finds runs with vector compares where the
// processor has them, else byte by byte; both give the same bytes. Meant for
// tests that compare the two.
void usePackBitsVectorScan(bool on);
// Room a PackBits coding of m bytes may take before it is discarded.
inline size_t packBitsBound(size_t m) {
  return m + m / 128 + 4;
}
// Decodes exactly n coded bytes into exactly m bytes at out; false on any run
// that would overrun either side or when the bytes don't give m bytes.
bool packBitsDecode(const uint8_t* in, size_t n, uint8_t* out, size_t m);

}  // namespace qvr

// Flat interface of the pipeline (not exported from the shared library).
extern "C" {
int CloseZEMakeTransFileParam(void* handle);
// header[1] = width, header[2] = rows; rgb rows are 3 * width bytes, packed.
int ZEMakeTransFile(void* handle, const uint8_t* rgb, const uint32_t header[4], int firstLine);
void* OpenZEApplyTransFileParam(const char* path, int* err);
int CloseZEApplyTransFileParam(void* handle);
int ZEGetTransFile(void* handle, int width, int firstLine, int rows, uint8_t* mask);
int ZEApplyTransFileCMYKW(uint16_t** planes, int colourCount, int inkCount, const uint8_t* mask, int width, int x0);
int ZEApplyTransFileCMYK(uint16_t** planes, int colourCount, const uint8_t* mask, int width, int x0);
}
