/*
 * Moves a picture through three places guarded by one lock: Request puts its bytes in queue_, Work
 * names its path in decoding_ while it decodes, and the result waits in done_ until Take or
 * DropUntaken removes it. The decoding itself runs outside the lock, so the main thread can go on
 * requesting and taking meanwhile. Request starts the thread when there is none, and Work ends it
 * once the queue is empty.
 */
#include "media/picture_decoder.h"

#include <utility>

#include "media/texture.h"
#include "platform/win32_system.h"
#include "platform/win32_thread.h"

namespace {

// No atlas picture comes near this; larger ones are refused before anything is allocated, and
// the device's own limit is checked when the texture is made.
constexpr UINT kLargestSide = 8192;

}  // namespace

TPictureDecoder::~TPictureDecoder() {
    HANDLE worker = nullptr;
    {
        TLockGuard guard(lock_);
        queue_.clear();
        worker = worker_;
        worker_ = nullptr;
    }
    // Waited for outside the lock, which the worker needs to store its last result and to see the
    // empty queue.
    if (worker != nullptr) {
        WaitForSingleObject(worker, INFINITE);
        CloseHandle(worker);
    }
}

TPictureDecoder::SResult TPictureDecoder::Decode(const std::vector<unsigned char>& bytes) {
    SResult result;
    if (!bytes.empty() && bytes.size() <= 0xFFFFFFFFu)
        result.decoded = SUCCEEDED(D3DXDecodeImageInMemory(bytes.data(), static_cast<UINT>(bytes.size()), kLargestSide,
                                                           &result.image));
    return result;
}

// A worker that has left its loop is joined before another is started.
void TPictureDecoder::JoinIfEnded() {
    // Called with lock_ held. The wait cannot deadlock: running_ turns false in the worker's last
    // locked section, so it needs the lock no more.
    if (worker_ == nullptr || running_) return;
    WaitForSingleObject(worker_, INFINITE);
    CloseHandle(worker_);
    worker_ = nullptr;
}

void TPictureDecoder::Request(const std::string& key, const std::string& path, std::vector<unsigned char> bytes) {
    TLockGuard guard(lock_);
    if (path.empty() || decoding_ == path || done_.count(path) != 0) return;
    for (const SJob& job : queue_)
        if (job.path == path) return;
    queue_.push_back(SJob{key, path, std::move(bytes)});
    JoinIfEnded();
    if (worker_ != nullptr) return;
    running_ = true;
    worker_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &TPictureDecoder::WorkerMain, this, 0, nullptr));
    if (worker_ == nullptr) running_ = false;  // no thread: the pictures are decoded when taken
}

bool TPictureDecoder::IsRequested(const std::string& path) {
    TLockGuard guard(lock_);
    if (decoding_ == path || done_.count(path) != 0) return true;
    for (const SJob& job : queue_)
        if (job.path == path) return true;
    return false;
}

unsigned TPictureDecoder::WorkerMain(void* self) {
    static_cast<TPictureDecoder*>(self)->Work();
    return 0;
}

void TPictureDecoder::Work() {
    for (;;) {
        SJob job;
        {
            TLockGuard guard(lock_);
            if (queue_.empty()) {
                // Cleared in the same locked section that saw the queue empty, so a Request either
                // queues before this check or finds the worker ended and starts another.
                running_ = false;
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
            decoding_ = job.path;
        }
        SResult result = Decode(job.bytes);
        result.key = job.key;
        TLockGuard guard(lock_);
        // Stored before decoding_ is cleared, under one lock, so Take never finds the path in
        // neither place.
        done_[job.path] = std::move(result);
        decoding_.clear();
    }
}

// With A decoding and B and C queued, Take of C decodes C here and leaves B to the worker. On
// failure image is left as it was.
bool TPictureDecoder::Take(const std::string& path, D3DXDecodedImage& image) {
    for (;;) {
        std::vector<unsigned char> bytes;
        {
            TLockGuard guard(lock_);
            if (auto found = done_.find(path); found != done_.end()) {
                const bool decoded = found->second.decoded;
                if (decoded) image = std::move(found->second.image);
                done_.erase(found);
                return decoded;
            }
            if (decoding_ != path) {
                auto job = queue_.begin();
                while (job != queue_.end() && job->path != path) ++job;
                if (job == queue_.end()) return false;
                bytes = std::move(job->bytes);
                // Erased under the lock, so the worker cannot decode it too. A job with empty
                // bytes ends in false on the next turn.
                queue_.erase(job);
            }
        }
        if (!bytes.empty()) {
            // Not begun yet: decoded here rather than waiting for the pictures before it.
            SResult result = Decode(bytes);
            if (result.decoded) image = std::move(result.image);
            return result.decoded;
        }
        // The worker is on it: its decode is the shortest way to the picture.
        Sleep(1);
    }
}

bool TPictureDecoder::NextReady(std::string& key) {
    TLockGuard guard(lock_);
    // Goes in path order, not request order. The result stays in done_ for Take.
    for (auto& [path, result] : done_) {
        if (result.offered || !result.decoded) continue;
        result.offered = true;
        key = result.key;
        return true;
    }
    return false;
}

void TPictureDecoder::Hold(const TSafePointer<TTexture*>& texture) { held_.push_back(texture); }

void TPictureDecoder::DropUntaken() {
    {
        TLockGuard guard(lock_);
        queue_.clear();
        done_.clear();
    }
    held_.clear();
}
