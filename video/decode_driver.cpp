#include "video/decode_driver.h"

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/win32_files.h"
#include "video/film_demuxer.h"

namespace {

// Whole films are read from memory after the first fill of this stream buffer.
constexpr std::size_t kStreamBufferBytes = 30000096;

enum EInputKind { kInputRaw = 0, kInputIvf = 1, kInputWebm = 2 };

struct SDecoderInterface {
    const char* name;
    vpx_codec_iface_t* (*iface)();
    std::uint32_t fourcc;
    std::uint32_t mask;
};
const SDecoderInterface kInterfaces[] = {{"vp8", &vpx_codec_vp8_dx, kFourccVp8, 0x00FFFFFF}};

struct SFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::uint8_t ClampToByte(int value) { return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// The microseconds since a start of the steady clock; a span that does not fit counts as one second.
std::uint32_t ElapsedMicroseconds(std::chrono::steady_clock::time_point started) {
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    return span < 0 || span > 0xFFFFFFFFLL ? 1000000u : static_cast<std::uint32_t>(span);
}

}  // namespace

struct SVideoContext {
    vpx_codec_ctx_t decoder{};
    bool decoderLive = false;
    int kind = kInputRaw;
    // The stream buffer is declared before the file, so the file is closed before its buffer goes.
    std::unique_ptr<char[]> streamBuffer;
    std::unique_ptr<std::FILE, SFileCloser> file;
    std::unique_ptr<IFilmDemuxer> demuxer;
    std::vector<std::uint8_t> frame;
    std::uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    bool exhausted = false;
    std::uint32_t decodeTimeUs = 0;  // the sum of the decode calls' durations

    // Everything a finished or failed film holds, released once.
    void Release() {
        if (decoderLive) {
            if (vpx_codec_destroy(&decoder) != VPX_CODEC_OK)
                std::fprintf(stderr, "Failed to destroy decoder: %s\n", vpx_codec_error(&decoder));
            decoderLive = false;
        }
        demuxer.reset();
        file.reset();
        frame = {};
        exhausted = true;
    }
    ~SVideoContext() { Release(); }
};

void ConvertI420ToBgraScalar(const std::uint8_t* y, int yStride, const std::uint8_t* u, int uStride,
                             const std::uint8_t* v, int vStride, int width, int height,
                             std::uint8_t* destination, int destinationStride) {
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* yRow = y + static_cast<std::ptrdiff_t>(yStride) * r;
        const std::uint8_t* uRow = u + static_cast<std::ptrdiff_t>(uStride) * (r / 2);
        const std::uint8_t* vRow = v + static_cast<std::ptrdiff_t>(vStride) * (r / 2);
        std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(destinationStride) * r;
        for (int c = 0; c < width; ++c) {
            const int luma = yRow[c];
            const int uu = uRow[c / 2] - 128;
            const int vv = vRow[c / 2] - 128;
            out[4 * c + 0] = ClampToByte(luma + ((uu * 222) >> 7));
            out[4 * c + 1] = ClampToByte(luma - ((vv * 89 + uu * 43) >> 7));
            out[4 * c + 2] = ClampToByte(luma + ((vv * 175) >> 7));
            out[4 * c + 3] = 255;
        }
    }
}

#if defined(__SSE2__)
namespace {

// Sixteen pixels of one row from column c (even): the formula in 16-bit lanes. Every product and
// sum fits 16 bits (|V' * 175| <= 22400, |U' * 222| <= 28416, |V' * 89 + U' * 43| <= 16896), the
// shift is arithmetic as in the scalar form, and the saturating pack is the clamp to 0..255.
inline void ConvertSixteen(const std::uint8_t* yRow, const std::uint8_t* uRow, const std::uint8_t* vRow,
                           std::uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yRow));
    // Each chroma sample serves two neighbouring columns.
    const __m128i uPairs = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(uRow)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(uRow)));
    const __m128i vPairs = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(vRow)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(vRow)));
    __m128i bgra[4];
    for (int half = 0; half < 2; ++half) {
        const __m128i y16 = half == 0 ? _mm_unpacklo_epi8(luma, zero) : _mm_unpackhi_epi8(luma, zero);
        const __m128i u16 = _mm_sub_epi16(half == 0 ? _mm_unpacklo_epi8(uPairs, zero) : _mm_unpackhi_epi8(uPairs, zero), bias);
        const __m128i v16 = _mm_sub_epi16(half == 0 ? _mm_unpacklo_epi8(vPairs, zero) : _mm_unpackhi_epi8(vPairs, zero), bias);
        const __m128i r = _mm_add_epi16(y16, _mm_srai_epi16(_mm_mullo_epi16(v16, _mm_set1_epi16(175)), 7));
        const __m128i g = _mm_sub_epi16(
            y16, _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(v16, _mm_set1_epi16(89)),
                                              _mm_mullo_epi16(u16, _mm_set1_epi16(43))),
                                7));
        const __m128i b = _mm_add_epi16(y16, _mm_srai_epi16(_mm_mullo_epi16(u16, _mm_set1_epi16(222)), 7));
        // B, G, R, 255 bytes: B and G interleaved, R and 255 interleaved, then the two pairs.
        const __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b, zero), _mm_packus_epi16(g, zero));
        const __m128i ra = _mm_unpacklo_epi8(_mm_packus_epi16(r, zero), _mm_set1_epi8(static_cast<char>(255)));
        bgra[2 * half] = _mm_unpacklo_epi16(bg, ra);
        bgra[2 * half + 1] = _mm_unpackhi_epi16(bg, ra);
    }
    for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), bgra[i]);
}

}  // namespace
#endif

void ConvertI420ToBgra(const std::uint8_t* y, int yStride, const std::uint8_t* u, int uStride,
                       const std::uint8_t* v, int vStride, int width, int height,
                       std::uint8_t* destination, int destinationStride) {
#if defined(__SSE2__)
    // Whole groups of sixteen columns in vector lanes; the columns after the last group (and
    // pictures narrower than sixteen) by the scalar form, which gives the same bytes.
    const int vectorWidth = width > 0 ? width / 16 * 16 : 0;
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* yRow = y + static_cast<std::ptrdiff_t>(yStride) * r;
        const std::uint8_t* uRow = u + static_cast<std::ptrdiff_t>(uStride) * (r / 2);
        const std::uint8_t* vRow = v + static_cast<std::ptrdiff_t>(vStride) * (r / 2);
        std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(destinationStride) * r;
        for (int c = 0; c < vectorWidth; c += 16) ConvertSixteen(yRow + c, uRow + c / 2, vRow + c / 2, out + 4 * c);
        if (vectorWidth < width)
            ConvertI420ToBgraScalar(yRow + vectorWidth, yStride, uRow + vectorWidth / 2, uStride, vRow + vectorWidth / 2,
                                    vStride, width - vectorWidth, 1, out + 4 * vectorWidth, destinationStride);
    }
#else
    ConvertI420ToBgraScalar(y, yStride, u, uStride, v, vStride, width, height, destination, destinationStride);
#endif
}

SVideoContext* VideoOpen(const char* path, int* width, int* height) {
    auto context = std::make_unique<SVideoContext>();
    const std::string name = path == nullptr ? "" : path;
    context->file.reset(OpenFileUtf8(name, "rb"));
    if (!context->file) {
        std::fprintf(stderr, "Failed to open file '%s'\n", name == "-" ? "stdin" : name.c_str());
        return nullptr;
    }
    context->streamBuffer.reset(new (std::nothrow) char[kStreamBufferBytes]);
    if (!context->streamBuffer ||
        std::setvbuf(context->file.get(), context->streamBuffer.get(), _IOFBF, kStreamBufferBytes) != 0)
        return nullptr;

    SFilmProbeResult probe;
    context->demuxer = ProbeWebm(context->file.get(), probe);
    if (probe.kind == EFilmProbe::Unplayable) return nullptr;
    if (probe.kind == EFilmProbe::Vp8) {
        context->kind = kInputWebm;
        context->fourcc = kFourccVp8;
        context->width = probe.width;
        context->height = probe.height;
    } else {
        context->kind = kInputRaw;
        context->demuxer = MakeRawFrameReader(context->file.get(), false);
    }

    // Raw frames carry no container: the VP8 interface is the one the film is played with, and the
    // picture size comes from the first frame's key-frame header.
    const SDecoderInterface& chosen = kInterfaces[0];
    if (context->kind == kInputRaw) {
        std::vector<std::uint8_t> first;
        vpx_codec_stream_info_t info{};
        info.sz = sizeof info;
        if (!context->demuxer->ReadFrame(first) ||
            vpx_codec_peek_stream_info(chosen.iface(), first.data(), static_cast<unsigned>(first.size()), &info) !=
                VPX_CODEC_OK ||
            !info.is_kf || info.w == 0 || info.h == 0 || info.w > 16384 || info.h > 16384)
            return nullptr;
        context->width = static_cast<int>(info.w);
        context->height = static_cast<int>(info.h);
        std::rewind(context->file.get());
    } else if ((context->fourcc & chosen.mask) != chosen.fourcc) {
        return nullptr;
    }

    if (vpx_codec_dec_init(&context->decoder, chosen.iface(), nullptr, 0) != VPX_CODEC_OK) {
        std::fprintf(stderr, "Failed to initialize decoder: %s\n", vpx_codec_error(&context->decoder));
        return nullptr;
    }
    context->decoderLive = true;
    if (width != nullptr) *width = context->width;
    if (height != nullptr) *height = context->height;
    return context.release();
}

int VideoDecodeFrame(SVideoContext* context, std::uint8_t* buffer, int stride) {
    if (context == nullptr || context->exhausted) return 0;
    if (!context->demuxer->ReadFrame(context->frame)) {
        context->Release();
        return 0;
    }
    const auto started = std::chrono::steady_clock::now();
    const vpx_codec_err_t decoded = vpx_codec_decode(&context->decoder, context->frame.data(),
                                                     static_cast<unsigned>(context->frame.size()), nullptr, 0);
    context->decodeTimeUs += ElapsedMicroseconds(started);
    if (decoded != VPX_CODEC_OK) {
        std::fprintf(stderr, "Failed to decode frame: %s\n", vpx_codec_error(&context->decoder));
        if (const char* detail = vpx_codec_error_detail(&context->decoder))
            std::fprintf(stderr, "  Additional information: %s\n", detail);
        context->Release();
        return 0;
    }
    vpx_codec_iter_t iterator = nullptr;
    vpx_image_t* image = vpx_codec_get_frame(&context->decoder, &iterator);
    if (image == nullptr) return VIDEO_FRAME_HIDDEN;
    if (buffer == nullptr || image->fmt != VPX_IMG_FMT_I420) return VIDEO_FRAME_PICTURE;
    // A picture larger than the size the film announced is cut to it, so the buffer the caller
    // sized from that announcement is never overrun.
    const int w = static_cast<int>(image->d_w) < context->width ? static_cast<int>(image->d_w) : context->width;
    const int h = static_cast<int>(image->d_h) < context->height ? static_cast<int>(image->d_h) : context->height;
    ConvertI420ToBgra(image->planes[VPX_PLANE_Y], image->stride[VPX_PLANE_Y], image->planes[VPX_PLANE_U],
                      image->stride[VPX_PLANE_U], image->planes[VPX_PLANE_V], image->stride[VPX_PLANE_V], w, h,
                      buffer, stride);
    return 1;
}

void VideoClose(SVideoContext* context) { delete context; }

std::uint32_t VideoDecodeTimeUs(const SVideoContext* context) { return context != nullptr ? context->decodeTimeUs : 0; }
