/*
 * Writes each distinct line to standard error once and remembers it for replay. A set decides
 * whether a line is new and a vector keeps the order of writing; the two are filled, emptied and
 * replayed under one mutex, so they stay in step.
 */
#include "foundation/error_log.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

namespace {

std::mutex& LogLock() {
    // Built on first use, so a line logged during another file's static initialisation still finds
    // a constructed mutex.
    static std::mutex lock;
    return lock;
}

std::set<std::string>& WrittenLines() {
    static std::set<std::string> lines;
    return lines;
}

// The lines of WrittenLines in the order they were written.
std::vector<std::string>& LinesInOrder() {
    static std::vector<std::string> lines;
    return lines;
}

void WriteLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

constexpr std::size_t kMaxLoggedNameChars = 160;

}  // namespace

void LogErrorOnce(const std::string& line) {
    std::lock_guard<std::mutex> guard(LogLock());
    if (!WrittenLines().insert(line).second) return;
    LinesInOrder().push_back(line);
    WriteLine(line);
}

std::string QuoteLoggedName(const std::string& name) {
    std::string quoted = "\"";
    for (std::size_t i = 0; i < name.size() && i < kMaxLoggedNameChars; ++i) {
        // Without the unsigned cast, bytes from 0x80 up could be negative, fall below 0x20 and
        // turn UTF-8 letters into "?".
        const unsigned char c = static_cast<unsigned char>(name[i]);
        quoted += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    if (name.size() > kMaxLoggedNameChars) quoted += "...";
    return quoted + "\"";
}

void ForgetLoggedErrors() {
    std::lock_guard<std::mutex> guard(LogLock());
    WrittenLines().clear();
    LinesInOrder().clear();
}

void RepeatLoggedErrors() {
    std::lock_guard<std::mutex> guard(LogLock());
    for (const std::string& line : LinesInOrder()) WriteLine(line);
}
