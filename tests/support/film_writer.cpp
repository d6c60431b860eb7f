/*
 * I420 planes go into libvpx and come out as one string per compressed frame; WebmBytes or
 * RawBytes then packs those strings into a file image that WriteBytes puts on disk. EncodeFrames
 * only fills flat planes and leaves the work to EncodePictures. The EBML helpers return finished
 * strings, so a WebM file is built from the inside out: a parent is wrapped once its body is
 * complete, because its size is written ahead of the body. Nothing is kept between calls, and a
 * failed encoding shows as an empty list of frames.
 */
#include "tests/support/film_writer.h"

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace testing_support {

namespace {

// An EBML ID carries its own length in its leading bits, so only the significant bytes are
// written, high byte first: 0x4286 gives 42 86 and 0xA3 a single byte. After the first nonzero
// byte, zero bytes are kept as part of the ID.
void PutId(std::string& out, std::uint32_t id) {
    bool started = false;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<char>((id >> shift) & 0xFF);
        if (byte != 0 || started) {
            out += byte;
            started = true;
        }
    }
}

// An element with an 8-byte size field.
std::string Element(std::uint32_t id, const std::string& body) {
    std::string out;
    PutId(out, id);
    // The leading 01 announces a size field of eight bytes, leaving seven for the value, hence the
    // first shift of 48. A body of 5 bytes gives 01 00 00 00 00 00 00 05.
    out += '\x01';
    const std::uint64_t size = body.size();
    for (int shift = 48; shift >= 0; shift -= 8) out += static_cast<char>((size >> shift) & 0xFF);
    return out + body;
}

// The value takes eight big-endian bytes however small it is, as EBML permits leading zeros. With
// a one-byte ID the element is 1 + 8 + 8 = 17 bytes long.
std::string Uint(std::uint32_t id, std::uint64_t value) {
    std::string body;
    for (int shift = 56; shift >= 0; shift -= 8) body += static_cast<char>((value >> shift) & 0xFF);
    return Element(id, body);
}

std::string Text(std::uint32_t id, const std::string& text) { return Element(id, text); }

std::string Float(std::uint32_t id, double value) {
    std::uint64_t bits = 0;
    // Copies the bit pattern of the double, so the shifts below can write it big-endian whatever
    // the byte order of the machine.
    std::memcpy(&bits, &value, sizeof bits);
    std::string body;
    for (int shift = 56; shift >= 0; shift -= 8) body += static_cast<char>((bits >> shift) & 0xFF);
    return Element(id, body);
}

std::string SimpleBlock(int track, int timecode, bool key, const std::string& frame) {
    std::string body;
    // The track number is an EBML variable-length number; the 0x80 bit marks it as one byte long,
    // so track 2 becomes 0x82. This form holds track numbers up to 126.
    body += static_cast<char>(0x80 | track);
    // The block's time is a signed 16-bit offset from its cluster's time, so it must not pass
    // 32767.
    body += static_cast<char>((timecode >> 8) & 0xFF);
    body += static_cast<char>(timecode & 0xFF);
    // The top bit marks a key frame. The lacing bits stay zero, which makes the rest of the block
    // one single frame.
    body += static_cast<char>(key ? 0x80 : 0x00);
    return Element(0xA3, body + frame);
}

}  // namespace

std::vector<SFilmColour> GreyRamp(int count) {
    std::vector<SFilmColour> colours;
    // The brightness fits its byte for counts up to 22, where the last frame has 40 + 10 * 21 =
    // 250.
    for (int i = 0; i < count; ++i) colours.push_back({static_cast<std::uint8_t>(40 + 10 * i), 128, 128});
    return colours;
}

std::vector<std::string> EncodePictures(int width, int height, const std::vector<SI420Picture>& pictures,
                                        int framesPerSecond, bool vp9, bool allKeyFrames, bool altRef) {
    std::vector<std::string> frames;
    // Odd sizes round up, so a picture 5 samples wide has chroma rows of 3.
    const int chromaW = (width + 1) / 2, chromaH = (height + 1) / 2;
    const std::size_t lumaSize = static_cast<std::size_t>(width) * height;
    const std::size_t chromaSize = static_cast<std::size_t>(chromaW) * chromaH;
    // copyPlane reads width times height bytes without a check of its own, so every plane is
    // measured before the encoder is set up.
    for (const SI420Picture& picture : pictures)
        if (picture.y.size() != lumaSize || picture.u.size() != chromaSize || picture.v.size() != chromaSize)
            return frames;
    vpx_codec_iface_t* iface = vp9 ? vpx_codec_vp9_cx() : vpx_codec_vp8_cx();
    vpx_codec_enc_cfg_t config;
    if (framesPerSecond <= 0 || vpx_codec_enc_config_default(iface, &config, 0) != VPX_CODEC_OK) return frames;
    config.g_w = static_cast<unsigned>(width);
    config.g_h = static_cast<unsigned>(height);
    // One tick is one picture, which lets the encode call use the picture's index as its time and
    // 1 as its duration.
    config.g_timebase = {1, framesPerSecond};
    config.g_lag_in_frames = 0;
    // A low quantizer range keeps the decoded colours close to the source.
    config.rc_min_quantizer = 0;
    config.rc_max_quantizer = 4;
    config.rc_target_bitrate = 2000;
    auto copyPlane = [](std::uint8_t* to, int stride, const std::vector<std::uint8_t>& from, int w, int h) {
        // Copied row by row because the image's stride may be wider than the picture, while the
        // source rows have no padding.
        for (int r = 0; r < h; ++r) std::memcpy(to + stride * r, from.data() + static_cast<std::size_t>(w) * r, w);
    };
    // One encoding pass over the pictures; the first of two passes gathers its statistics into
    // stats instead of frames.
    std::string stats;
    auto encode = [&](vpx_enc_pass pass) {
        vpx_codec_enc_cfg_t passConfig = config;
        passConfig.g_pass = pass;
        if (altRef) {
            // VP8 makes alternate reference frames only with look-ahead, in two passes.
            passConfig.g_lag_in_frames = 16;
            // Empty in the first pass, filled by the time of the last. The encoder gets a pointer
            // into the string, so stats must outlive the codec and stay unchanged during the last
            // pass.
            passConfig.rc_twopass_stats_in = {stats.data(), stats.size()};
        }
        vpx_codec_ctx_t codec;
        if (vpx_codec_enc_init(&codec, iface, &passConfig, 0) != VPX_CODEC_OK) return false;
        if (vp9) vpx_codec_control(&codec, VP8E_SET_CPUUSED, 8);
        if (altRef) vpx_codec_control(&codec, VP8E_SET_ENABLEAUTOALTREF, 1);
        vpx_image_t image;
        vpx_img_alloc(&image, VPX_IMG_FMT_I420, static_cast<unsigned>(width), static_cast<unsigned>(height), 1);
        auto collect = [&] {
            // A null iterator starts at the first waiting packet. The packets' memory belongs to
            // the codec and lasts only until its next call, so the bytes are copied out here.
            vpx_codec_iter_t iterator = nullptr;
            while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&codec, &iterator)) {
                if (packet->kind == VPX_CODEC_CX_FRAME_PKT)
                    frames.emplace_back(static_cast<const char*>(packet->data.frame.buf), packet->data.frame.sz);
                else if (packet->kind == VPX_CODEC_STATS_PKT)
                    stats.append(static_cast<const char*>(packet->data.twopass_stats.buf), packet->data.twopass_stats.sz);
            }
        };
        bool encoded = true;
        for (std::size_t i = 0; i < pictures.size() && encoded; ++i) {
            copyPlane(image.planes[0], image.stride[0], pictures[i].y, width, height);
            copyPlane(image.planes[1], image.stride[1], pictures[i].u, chromaW, chromaH);
            copyPlane(image.planes[2], image.stride[2], pictures[i].v, chromaW, chromaH);
            const vpx_enc_frame_flags_t flags = (allKeyFrames || i == 0) ? VPX_EFLAG_FORCE_KF : 0;
            encoded = vpx_codec_encode(&codec, &image, static_cast<vpx_codec_pts_t>(i), 1, flags, VPX_DL_GOOD_QUALITY) ==
                      VPX_CODEC_OK;
            collect();
        }
        // Flushed until the look-ahead has given out every frame.
        for (int flush = 0; encoded && flush < 64; ++flush) {
            // The first pass adds to stats and the others to frames, so the sum shows progress in
            // either case. A flush that leaves it unchanged means the encoder is drained.
            const std::size_t before = frames.size() + stats.size();
            vpx_codec_encode(&codec, nullptr, 0, 1, 0, VPX_DL_GOOD_QUALITY);
            collect();
            if (frames.size() + stats.size() == before) break;
        }
        // A failed encode only ends the loops, so the image and codec are released on that way out
        // too.
        vpx_img_free(&image);
        vpx_codec_destroy(&codec);
        return encoded;
    };
    // The last pass reads what the first one gathered, so the order matters, and a failed first
    // pass skips it.
    const bool encoded = altRef ? encode(VPX_RC_FIRST_PASS) && encode(VPX_RC_LAST_PASS) : encode(VPX_RC_ONE_PASS);
    // Drops frames gathered before a failure, so a caller never receives part of a film.
    if (!encoded) frames.clear();
    return frames;
}

std::vector<std::string> EncodeFrames(int width, int height, const std::vector<SFilmColour>& colours, bool vp9,
                                      bool allKeyFrames, bool altRef) {
    const std::size_t lumaSize = static_cast<std::size_t>(width) * height;
    const std::size_t chromaSize = static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2);
    std::vector<SI420Picture> pictures;
    for (const SFilmColour& colour : colours)
        pictures.push_back({std::vector<std::uint8_t>(lumaSize, colour.y), std::vector<std::uint8_t>(chromaSize, colour.u),
                            std::vector<std::uint8_t>(chromaSize, colour.v)});
    return EncodePictures(width, height, pictures, 24, vp9, allKeyFrames, altRef);
}

std::string WebmBytes(const std::vector<std::string>& frames, const SWebmOptions& options) {
    std::string header = Uint(0x4286, 1) + Uint(0x42F7, 1) + Uint(0x42F2, 4) + Uint(0x42F3, 8) +
                         Text(0x4282, "webm") + Uint(0x4287, 2) + Uint(0x4285, 2);
    std::string out = Element(0x1A45DFA3, header);
    // The time unit is 1000000 nanoseconds, so cluster and block times are in milliseconds.
    std::string info = Uint(0x2AD7B1, 1000000) + Text(0x4D80, "film_writer") + Text(0x5741, "film_writer");
    // The same number goes into the track entry and the picture blocks, since a reader matches
    // blocks to tracks by it.
    const int videoTrack = options.audioFirst ? 2 : 1;
    std::string video = Uint(0xD7, videoTrack) + Uint(0x73C5, videoTrack) + Uint(0x83, 1) +
                        Text(0x86, options.codec) +
                        Element(0xE0, Uint(0xB0, options.width) + Uint(0xBA, options.height));
    std::string tracks;
    if (options.audioFirst) {
        std::string audio = Uint(0xD7, 1) + Uint(0x73C5, 1) + Uint(0x83, 2) + Text(0x86, "A_VORBIS") +
                            Element(0xE1, Float(0xB5, 44100.0) + Uint(0x9F, 2));
        tracks += Element(0xAE, audio);
    }
    tracks += Element(0xAE, video);
    std::string segment = Element(0x1549A966, info) + Element(0x1654AE6B, tracks);
    // framesPerCluster is the step and must be positive. Ten frames at 4 per cluster give clusters
    // starting at 0, 4 and 8, the last holding two.
    for (std::size_t start = 0; start < frames.size(); start += options.framesPerCluster) {
        const int fps = options.framesPerSecond > 0 ? options.framesPerSecond : 24;
        // Whole milliseconds, rounded down here and again for each block: at 24 frames per second,
        // frame 5 lies in the cluster at 4000 / 24 = 166 with offset 1000 / 24 = 41, so it plays
        // at 207.
        std::string cluster = Uint(0xE7, start * 1000 / fps);
        for (std::size_t i = start; i < frames.size() && i < start + options.framesPerCluster; ++i) {
            const int timecode = static_cast<int>((i - start) * 1000 / fps);
            // Audio blocks of noise bytes around the picture, which the reader must pass over.
            if (options.audioFirst) cluster += SimpleBlock(1, timecode, true, std::string(37, '\x5A'));
            cluster += SimpleBlock(videoTrack, timecode, i == 0, frames[i]);
        }
        segment += Element(0x1F43B675, cluster);
    }
    return out + Element(0x18538067, segment);
}

std::string RawBytes(const std::vector<std::string>& frames) {
    std::string out;
    for (const std::string& frame : frames) {
        const auto size = static_cast<std::uint32_t>(frame.size());
        // Low byte first, unlike the EBML numbers: a frame of 300 bytes starts with 2C 01 00 00.
        for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((size >> shift) & 0xFF);
        out += frame;
    }
    return out;
}

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state and the write does nothing, so this one
    // check covers both.
    return static_cast<bool>(out);
}

}  // namespace testing_support
