// Makes small films: pictures encoded with libvpx (VP8, or VP9 for the failure case), written as a
// minimal WebM file by our own EBML writer or as raw frame records. The tests use solid-colour
// frames; the demo's film maker (tools/film_maker) encodes its drawn pictures through the same
// code.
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

// One picture in I420: a width x height luma plane and two chroma planes of
// ((width + 1) / 2) x ((height + 1) / 2) samples, rows without padding.
struct SI420Picture {
    std::vector<std::uint8_t> y, u, v;
};

// The compressed frames of the pictures at width x height, timed at framesPerSecond (every frame
// a key frame when allKeyFrames, else only the first); empty when the encoder refuses or a
// picture's planes are not of the size above. With altRef the encoder looks ahead (lag) and
// makes alternate reference frames, as ordinary VP8 encoders do: compressed frames that decode
// to no picture of their own, each stored as a frame of its own among the others.
std::vector<std::string> EncodePictures(int width, int height, const std::vector<SI420Picture>& pictures,
                                        int framesPerSecond = 24, bool vp9 = false, bool allKeyFrames = false,
                                        bool altRef = false);

// The same for one solid colour per frame.
std::vector<std::string> EncodeFrames(int width, int height, const std::vector<SFilmColour>& colours,
                                      bool vp9 = false, bool allKeyFrames = false, bool altRef = false);

// `count` grey frames of rising brightness: Y = 40 + 10 * index, U = V = 128.
std::vector<SFilmColour> GreyRamp(int count);

struct SWebmOptions {
    std::string codec = "V_VP8";
    bool audioFirst = false;  // an audio track (number 1) before the video track, with blocks
    int width = 0, height = 0;
    int framesPerCluster = 4;
    int framesPerSecond = 24;  // the blocks' time codes
};
// A WebM file of the frames: EBML header, Segment, Info, Tracks, Clusters of SimpleBlocks.
std::string WebmBytes(const std::vector<std::string>& frames, const SWebmOptions& options);

// Raw frame records: a 32-bit little-endian size, then the frame.
std::string RawBytes(const std::vector<std::string>& frames);

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace testing_support
