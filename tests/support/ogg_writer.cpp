/*
 * Encodes interleaved float samples into an OGG Vorbis file, decodes such a file back into floats,
 * and makes plain test signals to feed the encoder. Encoding is a chain: samples enter the Vorbis
 * analysis state, blocks come out, blocks become packets, packets go into the Ogg stream, and full
 * pages go to disk. Both directions use the same layout, where channel c of frame f sits at f *
 * channels + c.
 */
#include "tests/support/ogg_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

namespace testing_support {

namespace {

bool WritePage(std::FILE* file, const ogg_page& page) {
    return std::fwrite(page.header, 1, page.header_len, file) ==
               static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, page.body_len, file) == static_cast<size_t>(page.body_len);
}

}  // namespace

bool WriteOggFile(const std::filesystem::path& path, int rate, int channels,
                  const std::vector<float>& interleavedSamples) {
    // Zero channels must stop here, because the frame count below is a division by channels.
    if (rate <= 0 || channels <= 0) return false;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.9f) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    bool ok = true;
    ogg_packet header, headerComment, headerCode;
    // A Vorbis stream opens with these three packets in this order. Flushing them before any audio
    // is queued makes the audio start on a page of its own.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) ok = ok && WritePage(file, page);

    // Samples that do not fill a last frame are dropped: 5 samples in stereo give 2 frames.
    const size_t frames = interleavedSamples.size() / static_cast<size_t>(channels);
    const size_t chunk = 1024;
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        // 2500 frames go in as 1024, 1024 and 452, and then a count of 0 signals the end. Empty
        // input starts at 0.
        const size_t count = std::min(chunk, frames - done);
        if (count > 0) {
            // The encoder's buffer has one array per channel, so the samples are separated here.
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t f = 0; f < count; ++f)
                for (int c = 0; c < channels; ++c)
                    buffer[c][f] = interleavedSamples[(done + f) * channels + c];
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            done += count;
        } else {
            vorbis_analysis_wrote(&dsp, 0);  // end of stream
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (!eos && ogg_stream_pageout(&stream, &page) != 0) {
                    ok = ok && WritePage(file, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // The last page is rarely full, so it has to be forced out. Setting eos afterwards ends
        // the loop even if no page carried the flag.
        if (count == 0 && !eos) {
            // Everything is flushed once the end-of-stream page has been written.
            while (ogg_stream_flush(&stream, &page) != 0) {
                ok = ok && WritePage(file, page);
                if (ogg_page_eos(&page)) eos = true;
            }
            eos = true;
        }
    }

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // The file is closed before ok is looked at, so it is closed after a failed write too, and an
    // error in writing buffered data still counts.
    ok = (std::fclose(file) == 0) && ok;
    return ok;
}

bool ReadOggFile(const std::filesystem::path& path, SOggContents& contents) {
    OggVorbis_File file;
    if (ov_fopen(path.string().c_str(), &file) != 0) return false;
    const vorbis_info* info = ov_info(&file, -1);
    contents.rate = static_cast<int>(info->rate);
    contents.channels = info->channels;
    contents.samples.clear();
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        const long got = ov_read_float(&file, &pcm, 4096, &section);
        // A hole is a gap in the data that decoding can continue after; 0 is the end of the file.
        if (got == OV_HOLE) continue;
        if (got <= 0) break;
        for (long i = 0; i < got; ++i)
            for (int c = 0; c < contents.channels; ++c) contents.samples.push_back(pcm[c][i]);
    }
    ov_clear(&file);
    return true;
}

std::vector<float> SineSamples(int rate, int channels, int frames, double hertz,
                               double amplitude) {
    std::vector<float> samples(static_cast<size_t>(frames) * channels);
    // Radians per frame: 1000 Hz at a rate of 8000 gives a step of pi / 4, so frame 2 is the peak.
    const double step = 2.0 * 3.14159265358979323846 * hertz / rate;
    for (int f = 0; f < frames; ++f) {
        const float value = static_cast<float>(amplitude * std::sin(step * f));
        for (int c = 0; c < channels; ++c) samples[static_cast<size_t>(f) * channels + c] = value;
    }
    return samples;
}

std::vector<float> ConstantSamples(int channels, int frames, float value) {
    return std::vector<float>(static_cast<size_t>(frames) * channels, value);
}

}  // namespace testing_support
