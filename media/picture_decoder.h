// TPictureDecoder: the decode-ahead worker of textures. The main thread hands it the bytes of a
// picture that a coming view will load (read from the data packs or the loose file, exactly as
// the texture's own load reads them); one worker thread decodes them, and the texture's load
// takes the decoded image instead of decoding in the frame. Only decoding moves off the main
// thread: reading, texture creation and upload stay on it, one texture a frame while the view
// switch runs (the manager's update makes it and this decoder holds it until the view change is
// over), so the frame of the change finds its textures made. The worker runs while it has work
// and ends when it has none; the owner (the resource manager) joins it when it goes.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/critical_section.h"
#include "foundation/safe_pointer.h"
#include "platform/d3dx9_textures.h"
#include "platform/win32_types.h"

class TTexture;

class TPictureDecoder {
public:
    TPictureDecoder() = default;
    // Drops the work not begun and waits for the worker.
    ~TPictureDecoder();
    TPictureDecoder(const TPictureDecoder&) = delete;
    TPictureDecoder& operator=(const TPictureDecoder&) = delete;

    // Queues the bytes of the picture read from path (the mapped file path a texture loads
    // from) for decoding; key is the texture's name in the asset maps. A path already queued,
    // decoding or decoded is not queued again.
    void Request(const std::string& key, const std::string& path, std::vector<unsigned char> bytes);
    bool IsRequested(const std::string& path);
    // The decoded image of path, handed over and forgotten: waits while the worker decodes it;
    // one still queued is taken out and decoded here. False when path was not requested or does
    // not decode; the caller then loads as it would without the decoder.
    bool Take(const std::string& path, D3DXDecodedImage& image);
    // The texture name of one decoded picture not offered before, for making its texture ahead;
    // false when none is ready.
    bool NextReady(std::string& key);
    // Keeps a texture made ahead referenced until DropUntaken.
    void Hold(const TSafePointer<TTexture*>& texture);
    // Forgets the images nobody took, the work not begun and the textures held.
    void DropUntaken();

private:
    struct SJob {
        std::string key;
        std::string path;
        std::vector<unsigned char> bytes;
    };
    struct SResult {
        std::string key;
        bool offered = false;
        bool decoded = false;
        D3DXDecodedImage image;
    };
    static unsigned WorkerMain(void* self);
    void Work();
    static SResult Decode(const std::vector<unsigned char>& bytes);
    void JoinIfEnded();

    TCriticalSection lock_;  // guards everything below
    std::deque<SJob> queue_;
    std::string decoding_;  // the path the worker decodes now, empty when none
    std::map<std::string, SResult> done_;
    std::vector<TSafePointer<TTexture*>> held_;  // main thread only
    HANDLE worker_ = nullptr;
    bool running_ = false;  // the worker has not yet left its loop
};
