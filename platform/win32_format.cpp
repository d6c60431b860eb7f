/*
 * Formats text into the caller's buffer in one pass over the format string. Plain characters are
 * copied, and each "%" field is read as flags, width, size prefix and letter, then turned into
 * text in small arrays on the stack. Output goes through SOutput::Put, which enforces the length
 * limit, and the terminator is written last. wvsprintfA does the work; wsprintfA only gathers its
 * arguments. The buffer's size is not passed in, so the caller must provide room for the longest
 * possible result, up to 1024 bytes.
 */
#include "platform/win32_format.h"

#include <cstdint>

namespace {

constexpr int kLimit = 1024;  // bytes including the terminator

// length stays at or below kLimit - 1, so there is always a place left for the terminator at
// buffer[length].
struct SOutput {
    char* buffer;
    int length = 0;

    void Put(char c) {
        // Characters past the limit are dropped without an error; parsing goes on, and the
        // returned length counts only what was stored.
        if (length < kLimit - 1) buffer[length++] = c;
    }
};

// width is a minimum: longer text is written whole. "42" with width 5 and fill '0' gives "00042";
// with left it is followed by three spaces, since zeros after a number would change its value.
void PutPadded(SOutput& out, const char* text, int size, int width, bool left, char fill) {
    if (!left)
        for (int i = size; i < width; ++i) out.Put(fill);
    for (int i = 0; i < size; ++i) out.Put(text[i]);
    if (left)
        for (int i = size; i < width; ++i) out.Put(' ');
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
void PutWide(SOutput& out, const char16_t* text) {
    for (std::size_t i = 0; text[i] != 0; ++i) {
        std::uint32_t code = text[i];
        // Reading text[i + 1] stays within the string: text[i] is not the terminator, so the next
        // unit is the terminator at worst, and that fails the range test.
        if (code >= 0xD800 && code <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out.Put(static_cast<char>(code));
        } else if (code < 0x800) {
            out.Put(static_cast<char>(0xC0 | (code >> 6)));
            out.Put(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.Put(static_cast<char>(0xE0 | (code >> 12)));
            out.Put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.Put(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.Put(static_cast<char>(0xF0 | (code >> 18)));
            out.Put(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.Put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.Put(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
}

}  // namespace

int wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments) {
    if (buffer == nullptr) return 0;
    SOutput out{buffer};
    // A null format acts as an empty one, so the buffer still gets its terminator.
    if (format == nullptr) format = "";
    for (const char* p = format; *p != 0; ++p) {
        if (*p != '%') {
            out.Put(*p);
            continue;
        }
        ++p;
        bool left = false;
        char fill = ' ';
        // Flags may come in any order and may repeat. A zero is taken as a flag only here, before
        // the first width digit, so "%010d" has fill '0' and width 10.
        for (;; ++p) {
            if (*p == '-') left = true;
            else if (*p == '0') fill = '0';
            else break;
        }
        int width = 0;
        while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        bool wide64 = false;
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            wide64 = true;
            p += 3;
        } else if (*p == 'l' || *p == 'h') {
            // The prefix is skipped without effect, since the conversions below read a 32-bit int
            // either way. A 64-bit value, such as a Linux long, needs "I64" instead.
            ++p;
        }
        // "-" wins over "0" in whichever order they came, so the zero-filled sign case below
        // happens only with right alignment.
        if (left) fill = ' ';
        // Holds the digits in reverse order. The longest results are 20 characters: 2^64 - 1, or
        // the 19 digits of -2^63 with its sign.
        char digits[24];
        int size = 0;
        switch (*p) {
            case 0:
                // The format ended inside a field. Stepping back lets the loop's own ++p land on
                // the terminator again instead of running past it.
                --p;
                break;
            case '%':
                out.Put('%');
                break;
            case 'c': {
                // A char passed through "..." arrives as an int, so it must be fetched as one.
                const char c = static_cast<char>(va_arg(arguments, int));
                PutPadded(out, &c, 1, width, left, ' ');
                break;
            }
            case 's': {
                const char* text = va_arg(arguments, const char*);
                if (text == nullptr) text = "(null)";
                int length = 0;
                while (text[length] != 0) ++length;
                PutPadded(out, text, length, width, left, ' ');
                break;
            }
            case 'S': {
                const char16_t* text = va_arg(arguments, const char16_t*);
                if (text == nullptr) PutPadded(out, "(null)", 6, width, left, ' ');
                else PutWide(out, text);
                break;
            }
            case 'd':
            case 'i': {
                const std::int64_t value =
                    wide64 ? va_arg(arguments, std::int64_t) : static_cast<std::int64_t>(va_arg(arguments, int));
                // Negated as unsigned because the positive form of -2^63 does not fit in int64_t.
                std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
                // The test comes after the body so that zero still gives one digit.
                do {
                    digits[size++] = static_cast<char>('0' + magnitude % 10);
                    magnitude /= 10;
                } while (magnitude != 0);
                if (value < 0) {
                    // With zero fill the sign must come before the zeros: -42 in "%06d" puts "-"
                    // and then pads to width 5, giving "-00042". With spaces the sign joins the
                    // digits, giving "   -42".
                    if (fill == '0') {
                        out.Put('-');
                        --width;
                    } else {
                        digits[size++] = '-';
                    }
                }
                char text[24];
                for (int i = 0; i < size; ++i) text[i] = digits[size - 1 - i];
                PutPadded(out, text, size, width, left, fill);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                // Without "I64" the value is read as an unsigned int before it is widened, so -1
                // prints as ffffffff and not as sixteen digits.
                std::uint64_t value = wide64 ? va_arg(arguments, std::uint64_t)
                                             : static_cast<std::uint64_t>(va_arg(arguments, unsigned int));
                const unsigned base = *p == 'u' ? 10 : 16;
                const char* alphabet = *p == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
                do {
                    digits[size++] = alphabet[value % base];
                    value /= base;
                } while (value != 0);
                char text[24];
                for (int i = 0; i < size; ++i) text[i] = digits[size - 1 - i];
                PutPadded(out, text, size, width, left, fill);
                break;
            }
            default:
                // A letter that is not known here is printed without its "%", and no argument is
                // taken for it: "%5q" gives "q".
                out.Put(*p);
                break;
        }
    }
    buffer[out.length] = 0;
    // Counts bytes, without the terminator.
    return out.length;
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = wvsprintfA(buffer, format, arguments);
    va_end(arguments);
    return length;
}
