// TVideoDecoder: one film's decode context, its queue of decoded frames (the frame slots) and the
// lock through which the main thread and the decode thread hand frames to each other. In
// threaded mode the worker (VideoDecodeThreadProc) opens, fills and closes; the main thread
// creates the "video" texture, takes frames and asks for the stop. In main-thread mode the main
// thread does everything through the Unthreaded calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/critical_section.h"
#include "foundation/safe_pointer.h"

class TTexture;
struct SVideoContext;

struct SFrameSlot {
    // Frame size bytes: B, G, R, A pixels with rows pitch bytes apart.
    std::unique_ptr<std::uint8_t[]> buffer;
    // False: a decoded frame not yet shown. True: the decoding side may fill it.
    bool consumed = false;
    // The order of filling: a number that only grows, so frames filled in the same millisecond
    // keep their order.
    std::uint64_t sequence = 0;
    // GetTimeMs when the slot was last filled; 0 for the slots filled when the queue is made.
    std::uint32_t stamp = 0;
};

class TVideoDecoder {
public:
    static constexpr int kThreadedSlots = 15;
    static constexpr int kUnthreadedSlots = 3;

    explicit TVideoDecoder(const std::string& path = "");
    ~TVideoDecoder();
    TVideoDecoder(const TVideoDecoder&) = delete;
    TVideoDecoder& operator=(const TVideoDecoder&) = delete;

    // Opens the decode context and learns the picture size; false when the film cannot be played.
    bool Open();
    // The "video" texture, made on the first call once the picture size is known: its row pitch
    // and the frame size are published once, and the texture is cleared to transparent black.
    TSafePointer<TTexture*> GetTexture();
    // count slots, each filled with one picture (a slot whose decode finds no frame holds none).
    // A compressed frame that gives no picture of its own fills no slot.
    void AllocateSlots(int count);
    void SetReady();
    // Decodes a picture into every consumed slot while frames remain; true when a slot was
    // filled.
    bool RefillSlots();
    // Takes the oldest decoded frame: copies it to destination when one is given and pitch *
    // height is the frame size, and marks it consumed either way.
    void ConsumeFrame(std::uint8_t* destination, int pitch);
    void RequestStop();
    // Releases the context and the slots; finished from then on. Runs once.
    void Close();

    // Flag readers for the polling side: false (0) while the lock is busy.
    bool IsStopRequested() const;
    bool IsReady() const;
    bool IsFinished() const;
    int GetFrameSize() const;
    bool HasMoreFrames() const { return moreFrames_.load(); }
    // True while decoded frames wait to be shown.
    bool HasQueuedFrames() const;

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetSlotCount() const { return static_cast<int>(slots_.size()); }
    const std::string& GetPath() const { return path_; }

    // Main-thread decoding.
    bool OpenUnthreaded() { return Open(); }
    void PrepareUnthreaded();
    // Refills the slots; closes on a stop, and once no frame remains and the queue is empty.
    void PumpUnthreaded();

    // The worker's view of the flags (no busy check: only the worker polls them that way).
    bool StopRequestedNow() const { return stopRequested_.load(); }
    int FrameSizeNow() const { return frameSize_.load(); }

    void SetStateForTesting(bool ready, bool moreFrames) {
        ready_ = ready;
        moreFrames_ = moreFrames;
    }

private:
    mutable TCriticalSection lock_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> moreFrames_{true};
    std::atomic<bool> ready_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int> frameSize_{0};
    std::string path_;
    SVideoContext* context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int pitch_ = 0;
    std::uint64_t nextSequence_ = 0;
    std::vector<SFrameSlot> slots_;
    TSafePointer<TTexture*> texture_;
};

// The worker thread's body: open, wait for the texture, fill the slots until no frame remains
// (and the queue has been shown) or a stop is asked, then close. Returns 1.
unsigned VideoDecodeThreadProc(void* decoder);
