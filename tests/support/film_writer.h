// Makes small films for tests: solid-colour frames encoded with libvpx (VP8, or VP9 for the
// failure case), written as a minimal WebM file by our own EBML writer or as raw frame records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// One solid colour per frame, in I420 terms.
struct SFilmColour {
    std::uint8_t y = 128, u = 128, v = 128;
};

// The compressed frames of the colours at width x height (every frame a key frame when
// allKeyFrames, else only the first); empty when the encoder refuses.
std::vector<std::string> EncodeFrames(int width, int height, const std::vector<SFilmColour>& colours,
                                      bool vp9 = false, bool allKeyFrames = false);

// `count` grey frames of rising brightness: Y = 40 + 10 * index, U = V = 128.
std::vector<SFilmColour> GreyRamp(int count);

struct SWebmOptions {
    std::string codec = "V_VP8";
    bool audioFirst = false;  // an audio track (number 1) before the video track, with blocks
    int width = 0, height = 0;
    int framesPerCluster = 4;
};
// A WebM file of the frames: EBML header, Segment, Info, Tracks, Clusters of SimpleBlocks.
std::string WebmBytes(const std::vector<std::string>& frames, const SWebmOptions& options);

// Raw frame records: a 32-bit little-endian size, then the frame.
std::string RawBytes(const std::vector<std::string>& frames);

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace testing_support
