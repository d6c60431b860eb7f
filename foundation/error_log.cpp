#include "foundation/error_log.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace {

std::mutex& LogLock() {
    static std::mutex lock;
    return lock;
}

std::set<std::string>& WrittenLines() {
    static std::set<std::string> lines;
    return lines;
}

constexpr std::size_t kMaxLoggedNameChars = 160;

}  // namespace

void LogErrorOnce(const std::string& line) {
    std::lock_guard<std::mutex> guard(LogLock());
    if (!WrittenLines().insert(line).second) return;
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string QuoteLoggedName(const std::string& name) {
    std::string quoted = "\"";
    for (std::size_t i = 0; i < name.size() && i < kMaxLoggedNameChars; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        quoted += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    if (name.size() > kMaxLoggedNameChars) quoted += "...";
    return quoted + "\"";
}

void ForgetLoggedErrors() {
    std::lock_guard<std::mutex> guard(LogLock());
    WrittenLines().clear();
}
