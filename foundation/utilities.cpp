/*
 * Gives the engine free functions for text lookup, formatting, number parsing, path checks and one
 * process-wide lock. Bad input is answered with a fixed value, an empty string or a count, so
 * callers have to look at the result. A file name passes through RefusalOf, which relies on
 * ClimbsOutOfGameFolder and HasParentFolderStep, before MapFilePath joins it to a folder. The
 * frame lock is the only state kept here, and each EnterFrameLock needs its LeaveFrameLock.
 */
#include "foundation/utilities.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "foundation/critical_section.h"
#include "foundation/error_log.h"
#include "foundation/string_table.h"
#include "platform/crt.h"

std::uint32_t GetTimeMs() { return ProcessClockMs(); }

std::string GetText(const std::string& id) {
    const TStringTable* table = GetCurrentStringTable();
    return table != nullptr ? table->GetString(id) : "";
}

std::string GetNamedText(const std::string& id) {
    const TStringTable* table = GetCurrentStringTable();
    return table != nullptr ? table->GetNamedString(id) : "";
}

std::string FormatString(std::string& destination, const char* format, ...) {
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // vsnprintf answers the length the whole text needs without its NUL, so 1023 fits and 1024 is
    // refused. As the text is built in the buffer first, an argument may point into destination.
    if (length < 0 || length >= static_cast<int>(sizeof buffer)) return "";
    destination.assign(buffer, static_cast<std::size_t>(length));
    return destination;
}

void ReplaceFirst(std::u16string& text, const std::u16string& needle,
                  const std::u16string& replacement) {
    // find would report an empty needle at position 0, and the replacement would be put in front
    // of the text.
    if (needle.empty()) return;
    const std::size_t at = text.find(needle);
    if (at != std::u16string::npos) text.replace(at, needle.size(), replacement);
}

std::u16string MakeWideString(const char16_t* text) {
    return text == nullptr ? std::u16string() : std::u16string(text);
}

float AbsF(float value) { return std::fabs(value); }

float StringToFloat(const std::string& text) { return static_cast<float>(CrtAtof(text.c_str())); }

std::int32_t TruncToInt(float value) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    constexpr float kMax = 2147483520.0f;  // the largest float below 2^31
    if (value >= kMax) return std::numeric_limits<std::int32_t>::max();
    if (value <= -kMax) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// For "1.5 +2 x" and a count of 3 this writes 1.5 and 2 and answers 2, leaving out[2] as it was.
int ReadFloats(const std::string& text, float* out, int count) {
    const char* p = text.c_str();
    const char* end = p + text.size();
    for (int i = 0; i < count; ++i) {
        while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
        // from_chars does not accept a leading "+", so it is stepped over here.
        if (p < end && *p == '+') ++p;
        float value = 0.0f;
        const auto result = std::from_chars(p, end, value, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range) {
            // Too large or too small for a float: infinity or 0 with its sign, as strtof gives.
            value = StringToFloat(std::string(p, result.ptr));
        } else if (result.ec != std::errc()) {
            return i;
        }
        p = result.ptr;
        out[i] = value;
    }
    return count;
}

std::int32_t StringToInt(const std::string& text) {
    // The fraction goes before the range test, so 2147483647.9 still gives 2147483647. The negated
    // test also catches NaN.
    const double value = std::trunc(CrtAtof(text.c_str()));
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

float CosF2(float angle) { return static_cast<float>(std::cos(angle)); }

float SinF2(float angle) { return static_cast<float>(std::sin(angle)); }

void SplitFilePath(const std::string& path, std::string& name, std::string& folder,
                   std::string& extension) {
    name.clear();
    folder.clear();
    // Runs from the end, so each further dot to the left makes the extension longer. "a/b.c.d"
    // gives first "d", then "c.d", and at the slash the name "b" and the folder "a/". Without a
    // slash, name and folder stay empty.
    for (std::size_t i = path.size(); i-- > 1;) {
        const char c = path[i];
        if (c == '.') {
            extension = path.substr(i + 1);
        } else if (c == '/' && name.empty()) {
            const std::size_t dot = path.find('.', i + 1);
            name = path.substr(i + 1, dot == std::string::npos ? std::string::npos : dot - i - 1);
            folder = path.substr(0, i + 1);
        }
    }
}

bool HasParentFolderStep(const std::string& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        // Compares the whole component, so "a/../b" is found and "a..b" is not.
        if (path.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

bool ClimbsOutOfGameFolder(const std::string& path) {
    if (path.empty()) return false;
    if (path[0] == '/' || path[0] == '\\') return true;
    if (path.size() > 1 && path[1] == ':') return true;
    return HasParentFolderStep(path);
}

namespace {

constexpr std::size_t kMaxPathChars = 260;  // MAX_PATH: no file of a data set has a longer name

// Why a name from data may not become a path, or null when it may.
const char* RefusalOf(const std::string& name) {
    // Code that takes a C string would stop at the NUL and open a different name from the one
    // checked here.
    if (name.find('\0') != std::string::npos) return "it holds a NUL character";
    if (name.size() >= kMaxPathChars) return "it is longer than a path may be";
    if (ClimbsOutOfGameFolder(name)) return "it leaves the game folder";
    return nullptr;
}

}  // namespace

std::string MapFilePath(const std::string& folder, const std::string& name) {
    // Only the name is checked, so text from data has to come in as name and not as folder.
    if (const char* refusal = RefusalOf(name)) {
        LogErrorOnce("The file name " + QuoteLoggedName(name) + " was not opened: " + refusal);
        return "";
    }
    return folder + name;
}

std::string MapFilePath(const std::string& path) { return MapFilePath("", path); }

namespace {
TCriticalSection& FrameLock() {
    // Created on first use, so the lock exists even for a caller that runs during static
    // initialisation.
    static TCriticalSection lock;
    return lock;
}
}  // namespace

void EnterFrameLock() { FrameLock().Enter(); }

void LeaveFrameLock() { FrameLock().Leave(); }

bool IsFrameLockBusy() { return FrameLock().IsBusy(); }

std::string FormatFloat(float value) {
    char buffer[64];
    // The width pads short values, so 1.5 gives " 1.50000". The largest float needs 46 characters
    // with its sign, which fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%8.5f", static_cast<double>(value));
    return buffer;
}
