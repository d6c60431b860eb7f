#include "video/film_demuxer.h"

#include <webm/callback.h>
#include <webm/reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

#include <algorithm>
#include <deque>
#include <string>

namespace {

// Frames larger than this are refused: no film frame comes near it, and a damaged size field
// must not make the reader allocate without bound.
constexpr std::uint64_t kMaxFrameBytes = 268435456;  // 256 MiB
constexpr std::uint32_t kRawSizeWarning = 262144;    // 256 KiB

// A libwebm reader over a stdio stream that it does not own.
class TStreamReader : public webm::Reader {
public:
    explicit TStreamReader(std::FILE* file) : file_(file) {}

    webm::Status Read(std::size_t count, std::uint8_t* buffer, std::uint64_t* actual) override {
        const std::size_t got = std::fread(buffer, 1, count, file_);
        position_ += got;
        *actual = got;
        if (got == count) return webm::Status(webm::Status::kOkCompleted);
        if (got > 0) return webm::Status(webm::Status::kOkPartial);
        return webm::Status(std::ferror(file_) ? webm::Status::kInvalidElementValue : webm::Status::kEndOfFile);
    }

    // Skips by reading, so that the end of the file is found where it is rather than past it.
    webm::Status Skip(std::uint64_t count, std::uint64_t* actual) override {
        std::uint8_t scratch[65536];
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof scratch));
        std::uint64_t got = 0;
        webm::Status status = Read(chunk, scratch, &got);
        *actual = got;
        if (status.code == webm::Status::kOkCompleted && got < count) return webm::Status(webm::Status::kOkPartial);
        return status;
    }

    std::uint64_t Position() const override { return position_; }

private:
    std::FILE* file_;
    std::uint64_t position_ = 0;
};

// Receives the parser's events: collects the track entries while probing, then queues the
// frames of the picture track. The parser is paused (kWouldBlock) at the first cluster while
// probing and after every block that queued a frame, so the file is read as the film plays.
class TWebmEvents : public webm::Callback {
public:
    std::uint64_t fileSize = 0;
    bool probing = true;
    bool sawEbml = false;
    bool sawSegment = false;
    bool failed = false;
    std::vector<webm::TrackEntry> tracks;
    std::uint64_t videoTrack = 0;
    std::deque<std::vector<std::uint8_t>> frames;

    webm::Status OnElementBegin(const webm::ElementMetadata& metadata, webm::Action* action) override {
        // Anything that does not open with an EBML header is not WebM: stop at once instead of
        // walking the whole file as unknown elements.
        if (!sawAnyElement_) {
            sawAnyElement_ = true;
            if (metadata.id != webm::Id::kEbml) return webm::Status(webm::Status::kInvalidElementId);
        }
        // The parser allocates what an element claims: an element that claims more than the file
        // holds is refused. The segment and its clusters are streamed, so a cut film keeps the
        // frames that arrived.
        if (metadata.id != webm::Id::kSegment && metadata.id != webm::Id::kCluster &&
            metadata.size != webm::kUnknownElementSize && metadata.position != webm::kUnknownElementPosition &&
            (metadata.size > fileSize || metadata.position + metadata.header_size + metadata.size > fileSize))
            return webm::Status(webm::Status::kElementOverflow);
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnEbml(const webm::ElementMetadata&, const webm::Ebml&) override {
        sawEbml = true;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSegmentBegin(const webm::ElementMetadata&, webm::Action* action) override {
        sawSegment = true;
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& entry) override {
        if (probing) tracks.push_back(entry);
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnClusterBegin(const webm::ElementMetadata&, const webm::Cluster&, webm::Action* action) override {
        *action = webm::Action::kRead;
        if (probing && !pausedAtCluster_) {
            pausedAtCluster_ = true;
            return webm::Status(webm::Status::kWouldBlock);
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& block,
                                    webm::Action* action) override {
        return BlockBegin(block, action);
    }
    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& block, webm::Action* action) override {
        return BlockBegin(block, action);
    }
    webm::Status OnSimpleBlockEnd(const webm::ElementMetadata&, const webm::SimpleBlock&) override { return BlockEnd(); }
    webm::Status OnBlockEnd(const webm::ElementMetadata&, const webm::Block&) override { return BlockEnd(); }

    webm::Status OnFrame(const webm::FrameMetadata& metadata, webm::Reader* reader, std::uint64_t* remaining) override {
        if (!inVideoBlock_) return Callback::OnFrame(metadata, reader, remaining);
        if (!readingFrame_) {
            if (*remaining > kMaxFrameBytes) return webm::Status(webm::Status::kNotEnoughMemory);
            readingFrame_ = true;
            partial_.clear();
        }
        // Read in pieces, so a size field larger than the file allocates only what is there.
        while (*remaining > 0) {
            const std::size_t offset = partial_.size();
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(*remaining, 1 << 20));
            partial_.resize(offset + chunk);
            std::uint64_t got = 0;
            webm::Status status = reader->Read(chunk, partial_.data() + offset, &got);
            partial_.resize(offset + got);
            *remaining -= got;
            if (status.code != webm::Status::kOkCompleted && status.code != webm::Status::kOkPartial) return status;
        }
        readingFrame_ = false;
        frames.push_back(std::move(partial_));
        partial_.clear();
        return webm::Status(webm::Status::kOkCompleted);
    }

private:
    webm::Status BlockBegin(const webm::Block& block, webm::Action* action) {
        inVideoBlock_ = !probing && block.track_number == videoTrack;
        *action = inVideoBlock_ ? webm::Action::kRead : webm::Action::kSkip;
        return webm::Status(webm::Status::kOkCompleted);
    }

    // Pauses once after a block that queued frames; the resumed parse calls this again.
    webm::Status BlockEnd() {
        inVideoBlock_ = false;
        if (!frames.empty() && !pausedAtBlockEnd_) {
            pausedAtBlockEnd_ = true;
            return webm::Status(webm::Status::kWouldBlock);
        }
        pausedAtBlockEnd_ = false;
        return webm::Status(webm::Status::kOkCompleted);
    }

    bool sawAnyElement_ = false;
    bool pausedAtCluster_ = false;
    bool pausedAtBlockEnd_ = false;
    bool inVideoBlock_ = false;
    bool readingFrame_ = false;
    std::vector<std::uint8_t> partial_;
};

class TWebmDemuxer : public IFilmDemuxer {
public:
    explicit TWebmDemuxer(std::FILE* file) : reader_(file) {
        // The file's size bounds what any element may claim.
        if (std::fseek(file, 0, SEEK_END) == 0) {
            const long size = std::ftell(file);
            events_.fileSize = size > 0 ? static_cast<std::uint64_t>(size) : 0;
        }
        std::rewind(file);
    }

    // Parses up to the first cluster (or the end) and judges the tracks.
    SFilmProbeResult Probe() {
        SFilmProbeResult result;
        const webm::Status status = parser_.Feed(&events_, &reader_);
        const bool stoppedCleanly = status.code == webm::Status::kOkCompleted || status.code == webm::Status::kWouldBlock;
        if (!events_.sawEbml || !events_.sawSegment) return result;
        for (const webm::TrackEntry& entry : events_.tracks) {
            if (!entry.track_type.is_present()) return result;
            if (entry.track_type.value() != webm::TrackType::kVideo) continue;
            if (entry.codec_id.value() != "V_VP8") {
                result.kind = EFilmProbe::Unplayable;
                return result;
            }
            if (!entry.video.is_present()) return result;
            const std::uint64_t width = entry.video.value().pixel_width.value();
            const std::uint64_t height = entry.video.value().pixel_height.value();
            if (width == 0 || height == 0 || width > 16384 || height > 16384) return result;
            result.kind = EFilmProbe::Vp8;
            result.width = static_cast<int>(width);
            result.height = static_cast<int>(height);
            result.trackNumber = entry.track_number.value();
            events_.videoTrack = result.trackNumber;
            events_.probing = false;
            return result;
        }
        // Tracks read to the end without a picture track: a WebM film without a picture.
        if (stoppedCleanly) result.kind = EFilmProbe::Unplayable;
        return result;
    }

    bool ReadFrame(std::vector<std::uint8_t>& frame) override {
        while (events_.frames.empty()) {
            if (ended_) return false;
            const webm::Status status = parser_.Feed(&events_, &reader_);
            if (status.code != webm::Status::kWouldBlock) ended_ = true;
        }
        frame = std::move(events_.frames.front());
        events_.frames.pop_front();
        return true;
    }

private:
    TStreamReader reader_;
    webm::WebmParser parser_;
    TWebmEvents events_;
    bool ended_ = false;
};

class TRawFrameReader : public IFilmDemuxer {
public:
    TRawFrameReader(std::FILE* file, bool ivf) : file_(file), ivf_(ivf) {}

    bool ReadFrame(std::vector<std::uint8_t>& frame) override {
        std::uint8_t header[12];
        const std::size_t headerSize = ivf_ ? 12 : 4;
        if (std::fread(header, 1, headerSize, file_) != headerSize) {
            if (!std::feof(file_)) std::fprintf(stderr, "Failed to read frame size\n");
            return false;
        }
        const std::uint32_t size = ReadU32LE(header);
        if (size > kMaxFrameBytes) {
            std::fprintf(stderr, "Error: Read invalid frame size (%u)\n", size);
            return false;
        }
        if (!ivf_ && size > kRawSizeWarning)
            std::fprintf(stderr, "Warning: Read invalid frame size (%u) - not a raw file?\n", size);
        if (size == 0) return false;
        // Read in pieces, so a size larger than the file allocates only what is there.
        frame.clear();
        std::size_t remaining = size;
        while (remaining > 0) {
            const std::size_t offset = frame.size();
            const std::size_t chunk = std::min<std::size_t>(remaining, 1 << 20);
            frame.resize(offset + chunk);
            const std::size_t got = std::fread(frame.data() + offset, 1, chunk, file_);
            frame.resize(offset + got);
            remaining -= got;
            if (got < chunk) {
                std::fprintf(stderr, "Failed to read full frame\n");
                return false;
            }
        }
        return true;
    }

private:
    std::FILE* file_;
    bool ivf_;
};

}  // namespace

std::uint32_t ReadU32LE(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::unique_ptr<IFilmDemuxer> ProbeWebm(std::FILE* file, SFilmProbeResult& result) {
    auto demuxer = std::make_unique<TWebmDemuxer>(file);
    result = demuxer->Probe();
    if (result.kind == EFilmProbe::Vp8) return demuxer;
    std::clearerr(file);
    std::rewind(file);
    return nullptr;
}

std::unique_ptr<IFilmDemuxer> MakeRawFrameReader(std::FILE* file, bool ivf) {
    return std::make_unique<TRawFrameReader>(file, ivf);
}
