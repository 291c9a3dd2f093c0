// The job stream writer: one writer per output stream turns the page
// description into commands of the job format and hands every byte to the
// sink's write callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pipeline/base/layer_info.h"
#include "qvr7m_jobdata.h"
#include "qvr7m_option.h"

struct _SENDCMD_PARAM;

extern "C" {

// Returns a new writer for stream 0..4 that sends through cb(…, user, …), *err
// = 0; the caller frees it with CloseZESendCmd. On failure the all-ones
// pointer and *err < 0.
_SENDCMD_PARAM* OpenZESendCmd(void* user, SENDDATA_CALLBACK cb, int8_t checksumMode, int8_t secondChecksumFlag,
                              int stream, int* err);

// Frees the writer. Returns 0, or -458 for an invalid handle.
int CloseZESendCmd(_SENDCMD_PARAM* writer);

// Returns every byte this writer has sent, padding included; 0 for an invalid handle.
uint32_t GetZESendSize(_SENDCMD_PARAM* writer);

// Stores 1 in *out while the current layer has sent no raster command yet.
// Returns 0, or -463 for an invalid handle.
int ZEGetWhetherBeforePrint(_SENDCMD_PARAM* writer, int8_t* out);

// Adds a checksummed command to the writer's counters (and sends its checksum
// packet in checksum mode 1). Returns 0, -444 (packet not sent) or -445 (bad mode).
int ZEChksum(_SENDCMD_PARAM* writer, const uint8_t* bytes, int n);

// Stream 0: lead-in zeros, job start block, header commands and, unless the
// preview mode is 1, the layer's graphics start and compression command.
// Streams 1..4: the layer's graphics start and compression command only.
// Returns 0 or the last negative result of its steps (every step is tried).
int ZESendFirstCmd(_SENDCMD_PARAM* writer, LAYER_INFO layer, PRINT_INFO print, OUTPUT_INFO out, uint8_t layerCount,
                   uint8_t printedLayerTotal);

// Sends n zero bytes on the writer's stream. Returns 0 or -416.
int ZESendNULLCmd(_SENDCMD_PARAM* writer, int n);

// Line command of raster line `line`. Returns 0, -439 (invalid handle) or -440.
int ZESendLineNoCmd(_SENDCMD_PARAM* writer, int line);

// Raster command of plane `plane` (0..9) holding length bytes of data between
// the margins leftBytes and rightBytes (bytes of the plane's line). Returns 0,
// -408 (invalid handle), -409 (no such plane) or -410 (send failed).
int ZESendRasterCmd(_SENDCMD_PARAM* writer, const uint8_t* data, int length, int plane, int leftBytes, int rightBytes,
                    BINARIZATION_TYPE method, int8_t lineFlag);

// Compression command for the raster commands that follow. Returns 0, -402,
// -428/-429 (send failed) or -460 (unknown type).
int ZESendCompressionCmd(_SENDCMD_PARAM* writer, COMPRESSION_TYPE type);

// Graphics end of the current layer. Returns 0, -413 or -474.
int ZESendEndGraphicCmd(_SENDCMD_PARAM* writer);

// Asks the sink to append this writer's side stream to the output. Returns
// the sink's result, or -483 for an invalid handle.
int ZESendTempFileData(_SENDCMD_PARAM* writer);

// Layout header for `layers` bodies, on stream 0. Returns 0, -430 or -477.
int ZESendJobLayoutCmd(_SENDCMD_PARAM* writer, int layers);

// Layout body of this writer's last layer, on stream 0. Returns 0, -482 or -483.
int ZESendJobLayoutCmd_BODY(_SENDCMD_PARAM* writer);

// Dot-count commands on stream 0 from the 30 layer totals (3 × plane + size)
// and the 10 plane ink amounts. Return 0, -430 (null counts or invalid
// handle) or -477 (send failed).
int ZESendDotNumCmd(_SENDCMD_PARAM* writer, const uint32_t counts[30], const float amounts[10], int8_t lineFlag);
int ZESendDotNum2Cmd(_SENDCMD_PARAM* writer, const uint32_t counts[30], const float amounts[10], PRINT_SUBMODE mode,
                     int8_t lineFlag);
int ZESendDotNum3Cmd(_SENDCMD_PARAM* writer, const uint32_t counts[30], const float amounts[10], PRINT_SUBMODE mode,
                     int8_t lineFlag);

// Takes the finished PNG from the preview builder, frees it and sends the
// preview command on stream 0; *commandSize := bytes of the command. In the
// trailer the PNG is fitted into the room the end block's u16 allows. Returns
// 0, -489 (invalid handle or no PNG), -490 (send failed) or -472 (cannot fit).
int ZESendPreviewCmd(_SENDCMD_PARAM* writer, void* previewBuilder, uint32_t* commandSize);

// Job end block with the job time and the trailer size, on stream 0. Returns
// 0, -459, -470 (send failed) or -471 (trailer size beyond 16 bits, nothing sent).
int ZESendEndJobCmd(_SENDCMD_PARAM* writer, int layers, PRINT_SUBMODE mode, uint32_t previewSize);

// Final zero fill for a job of totalSize bytes: up to a multiple of 2048,
// then 2048 more. Returns 0, -446 or -416.
int ZESendLastNULL(_SENDCMD_PARAM* writer, int totalSize);

// Job checksum packet over this writer's and other's (may be null) word
// checksums, on stream 0. Returns 0, -456 or -457.
int ZESendJobChkSumCmd(_SENDCMD_PARAM* writer, _SENDCMD_PARAM* other);
}

namespace qvr {

// Seconds since 1970 for the job time. Tests install a fixed clock so that
// two runs of the same job are byte-identical.
using JobClock = uint32_t (*)();
// Installs clock (null: the system clock) and returns the previous one.
JobClock setJobClock(JobClock clock);

// Returns how many leading bytes of a name of `length` bytes fit in maxBytes
// without splitting a UTF-8 character.
std::size_t utf8CutLength(const char* name, std::size_t length, std::size_t maxBytes);

// Fills the 16-byte graphics-start payload of a layer; stream is the writer's
// stream and setupMode the model's SetupMode value.
void graphicsStartPayload(const LAYER_INFO& layer, const PRINT_INFO& print, const OUTPUT_INFO& out, int stream,
                          int setupMode, uint8_t payload[16]);

// Sends png (n bytes, not taken over) as the preview command; the core of
// ZESendPreviewCmd. Returns the same codes.
int sendPreviewPng(_SENDCMD_PARAM* writer, const uint8_t* png, std::size_t n, uint32_t* commandSize);

}  // namespace qvr
