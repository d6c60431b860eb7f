// The film demuxer over arbitrary bytes: the WebM probe and its frame reader, and the raw frame
// reader when the probe refuses the input.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "video/film_demuxer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::rewind(file);
    SFilmProbeResult probe;
    std::unique_ptr<IFilmDemuxer> demuxer = ProbeWebm(file, probe);
    if (!demuxer && probe.kind == EFilmProbe::NotWebm) demuxer = MakeRawFrameReader(file, (size & 1) != 0);
    std::vector<std::uint8_t> frame;
    for (int i = 0; demuxer && i < 10000 && demuxer->ReadFrame(frame); ++i) {
    }
    demuxer.reset();
    std::fclose(file);
    return 0;
}
