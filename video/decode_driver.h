// The frame decode driver: turns one film file into a sequence of 32-bit pictures. It opens the
// file, reads a WebM container or else raw VP8 frame records (film_demuxer.h), decodes each
// compressed frame with libvpx's VP8 decoder and converts the I420 picture into B, G, R, A bytes
// in the caller's buffer with the caller's row stride. No global state: one context per film,
// used by one thread at a time. Diagnostics go to stderr.
#pragma once

#include <cstdint>

struct SVideoContext;

// Opens the film at path (a native path) and reports its picture size; null on any failure
// (file missing, a WebM file whose first video track is not VP8 or that has none, decoder
// refused). A raw film has no size in its container: it reports the size of its first key frame
// and starts from its beginning.
SVideoContext* VideoOpen(const char* path, int* width, int* height);

// What VideoDecodeFrame gives: the end (0), a picture, or a compressed frame that gave no picture
// of its own (an alternate reference frame, which encoders that look ahead make).
enum EVideoFrame : int { VIDEO_FRAME_END = 0, VIDEO_FRAME_PICTURE = 1, VIDEO_FRAME_HIDDEN = 2 };

// Decodes the next frame into buffer (rows stride bytes apart, at least height rows of
// width * 4 bytes). Non-zero while the film goes on: VIDEO_FRAME_PICTURE when a picture was
// written, VIDEO_FRAME_HIDDEN when the compressed frame gave none (the buffer is then left as it
// was); VIDEO_FRAME_END at the end of the data or when decoding failed. After the end the context
// is exhausted: every further call answers VIDEO_FRAME_END at once.
int VideoDecodeFrame(SVideoContext* context, std::uint8_t* buffer, int stride);

// Releases the decoder, the demuxer, the file and the context; null does nothing.
void VideoClose(SVideoContext* context);

// The time spent in the decoder's decode calls so far, in microseconds; 0 for null.
std::uint32_t VideoDecodeTimeUs(const SVideoContext* context);

// One I420 picture to B, G, R, 255 with integer arithmetic:
// R = Y + ((V' * 175) >> 7), G = Y - ((V' * 89 + U' * 43) >> 7), B = Y + ((U' * 222) >> 7),
// U' = U - 128, V' = V - 128, each clamped to 0..255; chroma at (row / 2, column / 2).
// Sixteen pixels at a time in SSE2 lanes where the machine has them.
void ConvertI420ToBgra(const std::uint8_t* y, int yStride, const std::uint8_t* u, int uStride,
                       const std::uint8_t* v, int vStride, int width, int height,
                       std::uint8_t* destination, int destinationStride);
// The same formula one pixel at a time: the form for other machines and the reference the
// vector form must match byte for byte.
void ConvertI420ToBgraScalar(const std::uint8_t* y, int yStride, const std::uint8_t* u, int uStride,
                             const std::uint8_t* v, int vStride, int width, int height,
                             std::uint8_t* destination, int destinationStride);
