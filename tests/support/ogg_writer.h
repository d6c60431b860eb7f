// Writes small OGG Vorbis files for tests, so that sound fixtures are generated at test time
// instead of being stored.
#pragma once

#include <filesystem>
#include <vector>

namespace testing_support {

// Encodes interleavedSamples (channels values per frame, -1..1) at `rate` frames per second
// into an OGG Vorbis file at path (high quality VBR). false when the encoder refuses the
// format or the file cannot be written.
bool WriteOggFile(const std::filesystem::path& path, int rate, int channels,
                  const std::vector<float>& interleavedSamples);

// Decodes the whole file into `samples` (interleaved, the file's own channels) with its rate and
// channel count: the reference that mixer output is compared with. false when it is no OGG.
struct SOggContents {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
};
bool ReadOggFile(const std::filesystem::path& path, SOggContents& contents);

// `frames` frames of a sine of `hertz` at `amplitude`, the same value in every channel.
std::vector<float> SineSamples(int rate, int channels, int frames, double hertz,
                               double amplitude);

// `frames` frames of a constant `value` in every channel (a DC level survives the encoder
// almost exactly, which makes volumes easy to check).
std::vector<float> ConstantSamples(int channels, int frames, float value);

}  // namespace testing_support
