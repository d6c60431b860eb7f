/*
 * Runs each started function on a std::thread owned by a heap record, whose address serves as the
 * handle. A registry of live records tells thread handles from other handles, so waiting and
 * closing look a handle up there before using it as a record. The thread marks its record done
 * under the record's own mutex; a wait sleeps until that mark and then joins, while closing joins
 * or detaches depending on it.
 */
#include "platform/win32_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

struct ThreadObject {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    unsigned (*start)(void*) = nullptr;
    void* argument = nullptr;
};

std::mutex& Registry() {
    static std::mutex mutex;
    return mutex;
}
std::set<ThreadObject*>& Threads() {
    static std::set<ThreadObject*> threads;
    return threads;
}

std::atomic<int> runningThreads{0};

bool IsThread(HANDLE handle) {
    std::lock_guard<std::mutex> lock(Registry());
    return Threads().count(static_cast<ThreadObject*>(handle)) != 0;
}

}  // namespace

std::uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*), void* argument,
                              unsigned initFlag, unsigned* threadId) {
    if (security != nullptr || stackSize != 0 || initFlag != 0 || start == nullptr) return 0;
    auto* object = new ThreadObject();  // lives until CloseHandle, like a Windows handle
    object->start = start;
    object->argument = argument;
    {
        std::lock_guard<std::mutex> lock(Registry());
        Threads().insert(object);
    }
    // Counted before the thread exists, so the thread's own decrement cannot run first and take
    // the count below zero.
    ++runningThreads;
    object->thread = std::thread([object] {
        object->start(object->argument);
        --runningThreads;
        std::lock_guard<std::mutex> lock(object->mutex);
        object->done = true;
        object->ended.notify_all();
    });
    if (threadId != nullptr)
        *threadId = static_cast<unsigned>(std::hash<std::thread::id>()(object->thread.get_id()));
    return reinterpret_cast<std::uintptr_t>(object);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    if (!IsThread(handle)) return WAIT_FAILED;
    auto* object = static_cast<ThreadObject*>(handle);
    std::unique_lock<std::mutex> lock(object->mutex);
    if (milliseconds == INFINITE) {
        object->ended.wait(lock, [object] { return object->done; });
    } else if (!object->ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [object] { return object->done; })) {
        return WAIT_TIMEOUT;
    }
    lock.unlock();
    if (object->thread.joinable()) object->thread.join();
    return WAIT_OBJECT_0;
}

bool CloseThreadHandle(HANDLE handle) {
    {
        std::lock_guard<std::mutex> lock(Registry());
        // Erasing under the registry lock lets one close of a handle succeed; a second close finds
        // nothing and returns false.
        if (Threads().erase(static_cast<ThreadObject*>(handle)) == 0) return false;
    }
    auto* object = static_cast<ThreadObject*>(handle);
    if (object->thread.joinable()) {
        std::unique_lock<std::mutex> lock(object->mutex);
        if (object->done) {
            // The lock must let go before the record is deleted, because the mutex lives inside
            // the record.
            lock.unlock();
            object->thread.join();
            delete object;
        } else {
            // Still running: it goes on without a handle; its record is left to the process end.
            object->thread.detach();
        }
        return true;
    }
    // Not joinable here means an earlier wait has already joined the thread.
    delete object;
    return true;
}

int RunningThreadCountForTesting() { return runningThreads.load(); }
