// TApngReader: every frame of an animated PNG file, decoded at once to 8-bit RGBA.
//
// The file is read whole and its chunks are walked here (IHDR, PLTE, tRNS, acTL, fcTL, IDAT,
// fdAT, IEND; every chunk length is checked against the file and every CRC is verified). Each
// frame is then decoded as a plain PNG of its own: a PNG built in memory from the image header
// with the frame's size, the image's palette and transparency chunks, and the frame's data as
// IDAT chunks. Frames of any colour type and bit depth come out as 8-bit RGBA.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One frame: its pixels, rows of width × 4 bytes (R, G, B, A) with the top row first, and the
// rectangle of the image it covers.
struct TApngFrame {
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
    int xOffset = 0;
    int yOffset = 0;
    // Milliseconds this frame stays: numerator / denominator seconds, truncated; a denominator of
    // 0 counts as 100. Never below 1 (so a frame loop always ends) and at most 32767.
    int16_t delay = 1;
};

class TApngReader {
public:
    // Stores the path, playing and looping true, elapsed and delay 0, then opens the file;
    // IsOpen tells whether that succeeded.
    explicit TApngReader(const std::string& path);
    TApngReader(const TApngReader&) = delete;
    TApngReader& operator=(const TApngReader&) = delete;

    // Reads the file (through OpenFileUtf8: "\" separators, case-insensitive lookup) and decodes
    // every frame; the next frame handed out is the first. False, with no frames, when the file
    // cannot be read, is not a PNG, has a chunk that runs past the end of the file or a wrong CRC,
    // has no IEND, has no acTL (a plain PNG) or an acTL frame count of 0, has fewer frames than
    // its acTL counts, has a frame rectangle outside the image, a frame without data, or a frame
    // that does not decode. Frames beyond the acTL count are ignored.
    bool Open();
    bool IsOpen() const { return !frames_.empty(); }

    // The frame at the current position, then the position moves on. After the last frame the
    // next pass starts again at the second (0, 1, ..., n-1, 1, ..., n-1, 1, ...). A file of one
    // frame is a still picture: its frame comes back every time. Null when nothing is open.
    // The frame stays owned by the reader.
    TApngFrame* NextFrame();

    // Number of frames; 1 for a still picture, 0 when nothing is open.
    int GetFrameCount() const { return static_cast<int>(frames_.size()); }
    // Frame by position, without moving the position; null outside 0 .. count - 1.
    const TApngFrame* GetFrame(int index) const;
    // The image's size from its header (every frame lies inside it).
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    const std::string& GetPath() const { return path_; }

    // Playback state kept for the texture that shows the frames.
    int GetElapsed() const { return elapsed_; }
    void SetElapsed(int milliseconds) { elapsed_ = milliseconds; }
    int16_t GetDelay() const { return delay_; }
    void SetDelay(int16_t milliseconds) { delay_ = milliseconds; }
    bool IsPlaying() const { return playing_; }
    bool IsLooping() const { return looping_; }

private:
    int elapsed_ = 0;
    int16_t delay_ = 0;
    int index_ = 0;
    std::vector<TApngFrame> frames_;
    std::string path_;
    bool playing_ = true;
    bool looping_ = true;
    int width_ = 0;
    int height_ = 0;
};
