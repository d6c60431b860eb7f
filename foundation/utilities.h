// Small services that every subsystem uses: the millisecond clock, bounded formatting, string
// helpers, number parsing that ignores the locale, and the frame lock.
#pragma once

#include <cstdint>
#include <string>

// Milliseconds of a monotonic clock since process start. Every timer of the engine reads it.
std::uint32_t GetTimeMs();

// The localised text of an id from the application's string table ("" without one).
std::string GetText(const std::string& id);
// GetText for an id that data names: one the table lacks is named in the error log once
// (TStringTable::GetNamedString).
std::string GetNamedText(const std::string& id);

// printf-style formatting into a buffer of 1024 bytes. On success the destination receives the
// text and a copy is returned. A result of 1024 characters or more, or an encoding error, is a
// failure: the destination keeps its text and "" is returned.
std::string FormatString(std::string& destination, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Replaces the first occurrence of needle in text, searching from the start; nothing when
// absent (or when the needle is empty).
void ReplaceFirst(std::u16string& text, const std::u16string& needle,
                  const std::u16string& replacement);

// The text, or "" for a null pointer.
std::u16string MakeWideString(const char16_t* text);

float AbsF(float value);

// The float written with "%8.5f": the form of every saved float of the entity, visual and
// panel save forms.
std::string FormatFloat(float value);
// atof of the text (the "C" locale), as a float.
float StringToFloat(const std::string& text);
// Truncation toward zero that stays defined for values outside the int range (a zero scale or a
// damaged file gives infinities and huge values): NaN becomes 0, the rest is clamped.
std::int32_t TruncToInt(float value);
// Reads up to count numbers separated by white space, as "%f %f ..." does: the values before the
// first text that is no number are written, the rest keep what they held. Answers how many were
// read.
int ReadFloats(const std::string& text, float* out, int count);
// atof of the text truncated toward zero: "2.9" gives 2, a text that is no number gives 0, and
// a value outside the int range (or not a number) gives -2147483648.
std::int32_t StringToInt(const std::string& text);

// Cosine and sine rounded to single precision.
float CosF2(float angle);
float SinF2(float angle);

// Splits a "/"-separated path into file name without extension, folder (with its trailing
// "/"), and extension (the text after the leftmost "." from the second character on). The
// name is emptied first, the folder always written, the extension only when a dot was found.
// The first character of the path is never examined.
void SplitFilePath(const std::string& path, std::string& name, std::string& folder,
                   std::string& extension);

// True when a "/"- or "\"-separated path has a ".." component.
bool HasParentFolderStep(const std::string& path);
// True when a name from data would leave the game folder: a ".." component, or an absolute
// path ("/" or "\" first, or a drive letter).
bool ClimbsOutOfGameFolder(const std::string& path);

// The one way from a name in data to the path a loader opens: folder (the engine's own, such
// as "assets/sounds/", or empty) followed by the name. A name that would leave the game folder
// (ClimbsOutOfGameFolder: "..", "/" or "\" first, a drive), holds a NUL or is longer than
// MAX_PATH gives "": nothing is to be opened, and the error log gets one line naming it (once
// per name, whatever the folder). Separators are left as they are; the file layer turns "\" into "/" and finds the
// file case-insensitively.
std::string MapFilePath(const std::string& folder, const std::string& name);
// MapFilePath("", path): every loader passes the path it opens through this.
std::string MapFilePath(const std::string& path);

// The frame lock: held for one tick, one pass of the input filter and the engine shutdown.
// Re-entrant for the thread that holds it.
void EnterFrameLock();
void LeaveFrameLock();
bool IsFrameLockBusy();
