// The film demuxer: hands out the compressed frames of a film's picture track one at a time.
// Two back ends: WebM through libwebm's callback parser (the first video track, one frame per
// laced frame of its blocks), and raw frame records (a 32-bit little-endian size, then that many
// bytes; IVF records carry a 12-byte header whose first 4 bytes are the size).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class IFilmDemuxer {
public:
    virtual ~IFilmDemuxer() = default;
    // The next compressed frame of the picture track into `frame`; false at the end of the data
    // or when the data cannot be read further (messages go to stderr).
    virtual bool ReadFrame(std::vector<std::uint8_t>& frame) = 0;
};

// Four-character code of a VP8 track: 'V', 'P', '8', 0 read as a little-endian 32-bit value.
constexpr std::uint32_t kFourccVp8 = 0x00385056;

enum class EFilmProbe {
    NotWebm,     // no WebM container (or one whose tracks cannot be read): read as raw frames
    Vp8,         // a WebM file whose first video track is VP8
    Unplayable,  // a WebM file whose first video track is not VP8, or without a video track
};

struct SFilmProbeResult {
    EFilmProbe kind = EFilmProbe::NotWebm;
    int width = 0;
    int height = 0;
    std::uint64_t trackNumber = 0;
};

// Probes `file` (read from its start) as WebM. On Vp8 the demuxer reads the rest of the file
// from where the probe stopped; otherwise it is null and the file is rewound to its start. The
// file stays the caller's: it must outlive the demuxer.
std::unique_ptr<IFilmDemuxer> ProbeWebm(std::FILE* file, SFilmProbeResult& result);

// Raw frame records over `file`, read from its current position; ivf selects the 12-byte header.
std::unique_ptr<IFilmDemuxer> MakeRawFrameReader(std::FILE* file, bool ivf);

// The little-endian 32-bit value of 4 bytes.
std::uint32_t ReadU32LE(const std::uint8_t* bytes);
