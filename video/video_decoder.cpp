#include "video/video_decoder.h"

#include <cstring>

#include "foundation/renderer.h"
#include "foundation/utilities.h"
#include "media/texture.h"
#include "platform/win32_system.h"
#include "video/decode_driver.h"

namespace {

// Decodes the next frame that gives a picture into the slot's buffer; false at the end of the
// film. A compressed frame that gives no picture of its own leaves the buffer as it was, so the
// decode goes on into the same buffer: such a frame takes no slot and no frame time.
bool DecodePicture(SVideoContext* context, std::uint8_t* buffer, int pitch) {
    int decoded = VideoDecodeFrame(context, buffer, pitch);
    while (decoded == VIDEO_FRAME_HIDDEN) decoded = VideoDecodeFrame(context, buffer, pitch);
    return decoded != VIDEO_FRAME_END;
}

}  // namespace

TVideoDecoder::TVideoDecoder(const std::string& path) : path_(path) {}

TVideoDecoder::~TVideoDecoder() {
    // A decoder deleted without its close (a main-thread film) still releases its context.
    VideoClose(context_);
}

bool TVideoDecoder::Open() {
    int width = 0, height = 0;
    SVideoContext* context = VideoOpen(path_.c_str(), &width, &height);
    TLockGuard guard(lock_);
    context_ = context;
    width_ = width;
    height_ = height;
    return context_ != nullptr;
}

TSafePointer<TTexture*> TVideoDecoder::GetTexture() {
    if (texture_.IsValid()) return texture_;
    int width = 0, height = 0;
    {
        TLockGuard guard(lock_);
        if (context_ == nullptr) return texture_;
        width = width_;
        height = height_;
    }
    texture_ = CreateTexture(width, height, 2, "video");
    TTexture* texture = texture_.Get();
    if (texture == nullptr) return texture_;
    int pitch = 0;
    if (texture->Lock(pitch, true) != nullptr) texture->Unlock();
    if (frameSize_.load() == 0 && pitch > 0) {
        TLockGuard guard(lock_);
        pitch_ = pitch;
        frameSize_ = pitch * height;
    }
    if (TRenderer* renderer = GetRenderer()) {
        if (renderer->BeginRenderToTexture(texture_)) renderer->EndRenderToTexture();
    }
    return texture_;
}

void TVideoDecoder::AllocateSlots(int count) {
    const int frameSize = frameSize_.load();
    std::vector<SFrameSlot> slots(static_cast<std::size_t>(count));
    bool more = true;
    for (SFrameSlot& slot : slots) {
        slot.buffer.reset(new std::uint8_t[static_cast<std::size_t>(frameSize)]());
        // A film shorter than the queue leaves the remaining slots empty (consumed).
        more = more && DecodePicture(context_, slot.buffer.get(), pitch_);
        slot.consumed = !more;
        slot.sequence = nextSequence_++;
    }
    TLockGuard guard(lock_);
    slots_ = std::move(slots);
    if (!more) moreFrames_ = false;
}

void TVideoDecoder::SetReady() {
    TLockGuard guard(lock_);
    ready_ = true;
}

bool TVideoDecoder::RefillSlots() {
    if (!ready_.load() || !moreFrames_.load() || stopRequested_.load()) return false;
    bool filled = false;
    for (SFrameSlot& slot : slots_) {
        {
            TLockGuard guard(lock_);
            if (!slot.consumed) continue;
        }
        // The main thread never reads a consumed slot, so the decode runs outside the lock.
        const bool decoded = DecodePicture(context_, slot.buffer.get(), pitch_);
        TLockGuard guard(lock_);
        if (!decoded) {
            moreFrames_ = false;
            break;
        }
        slot.stamp = GetTimeMs();
        slot.sequence = nextSequence_++;
        slot.consumed = false;
        filled = true;
    }
    return filled;
}

void TVideoDecoder::ConsumeFrame(std::uint8_t* destination, int pitch) {
    TLockGuard guard(lock_);
    // Frames still queued after the last decode are shown too; only a stop drops them.
    if (!ready_.load() || stopRequested_.load()) return;
    SFrameSlot* oldest = nullptr;
    for (SFrameSlot& slot : slots_) {
        if (!slot.consumed && (oldest == nullptr || slot.sequence < oldest->sequence)) oldest = &slot;
    }
    if (oldest == nullptr) return;
    const int frameSize = frameSize_.load();
    if (destination != nullptr && pitch * height_ == frameSize)
        std::memcpy(destination, oldest->buffer.get(), static_cast<std::size_t>(frameSize));
    oldest->consumed = true;
}

bool TVideoDecoder::HasQueuedFrames() const {
    TLockGuard guard(lock_);
    for (const SFrameSlot& slot : slots_) {
        if (!slot.consumed) return true;
    }
    return false;
}

void TVideoDecoder::RequestStop() {
    TLockGuard guard(lock_);
    stopRequested_ = true;
}

void TVideoDecoder::Close() {
    TLockGuard guard(lock_);
    if (finished_.load()) return;
    VideoClose(context_);
    context_ = nullptr;
    slots_.clear();
    finished_ = true;
}

bool TVideoDecoder::IsStopRequested() const { return !lock_.IsBusy() && stopRequested_.load(); }
bool TVideoDecoder::IsReady() const { return !lock_.IsBusy() && ready_.load(); }
bool TVideoDecoder::IsFinished() const { return !lock_.IsBusy() && finished_.load(); }
int TVideoDecoder::GetFrameSize() const { return lock_.IsBusy() ? 0 : frameSize_.load(); }

void TVideoDecoder::PrepareUnthreaded() {
    AllocateSlots(kUnthreadedSlots);
    SetReady();
}

void TVideoDecoder::PumpUnthreaded() {
    if (finished_.load()) return;
    if (moreFrames_.load()) {
        RefillSlots();
        if (stopRequested_.load()) Close();
    } else if (stopRequested_.load() || !HasQueuedFrames()) {
        Close();
    }
}

unsigned VideoDecodeThreadProc(void* argument) {
    auto* decoder = static_cast<TVideoDecoder*>(argument);
    if (!decoder->Open()) {
        decoder->Close();
        return 1;
    }
    // The main thread publishes the frame size when it makes the texture.
    while (decoder->FrameSizeNow() == 0) {
        if (decoder->StopRequestedNow()) {
            decoder->Close();
            return 1;
        }
        Sleep(1);
    }
    decoder->AllocateSlots(TVideoDecoder::kThreadedSlots);
    decoder->SetReady();
    // Fill while frames remain, then wait until the queue has been shown; pause briefly when
    // there is nothing to do so that a film does not keep a core busy.
    while (!decoder->StopRequestedNow()) {
        if (!decoder->HasMoreFrames() && !decoder->HasQueuedFrames()) break;
        if (!decoder->RefillSlots()) Sleep(1);
    }
    decoder->Close();
    return 1;
}
