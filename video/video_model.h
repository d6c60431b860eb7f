// Video: the film model (type "video" in animator files): a sprite model whose sprite draws the
// dynamic texture "video" into which decoded frames are copied. It owns the film's decoder and
// its sound track. The picture advances by game time, whole frame periods at a time; the sound
// track plays freely beside it.
#pragma once

#include <memory>
#include <string>

#include "animation/sprite_models.h"
#include "platform/win32_types.h"

class TSoundChannel;
class TVideoDecoder;

class Video : public CSpriteAnimModel {
    ENGINE_TYPE(Video, CSpriteAnimModel)
    Video(CAnimator* animator, const std::string& id);
    ~Video() override;

    // The film window's set-up: position (640, 384), scale 1.3, SetPath, threaded when the
    // machine has more than one processor.
    void Setup(const std::string& path);
    // Position and scale as in Setup, then the sprite attributes; "path" names the film; the
    // worker decodes only with no_thread="false" on a multi-processor machine; then Start.
    void LoadXml(TXmlNode& node) override;
    // Frame rate from "framerate.xml" of the film folder (24 when the film is not listed; the
    // last matching entry wins), the sound track "sounds/<path>.ogg", then Update(0).
    void SetPath(const std::string& path);
    // Creates the decoder for the film file and, when threaded, starts its worker; Update(0).
    virtual void Start();
    // Stops the sound track and asks the decoder to stop.
    virtual void Stop();
    void Update(float dt) override;
    // Sound only: the picture follows game time, which stops by itself while the game pauses.
    void Pause();
    void Resume();
    // True without a decoder, or once the decoder has finished (the sound track is then stopped).
    bool IsFinished();

    TVideoDecoder* GetDecoder() const { return decoder_.get(); }
    std::string GetPath() const { return path_; }
    int GetFrameRate() const { return frameRate_; }
    bool IsThreaded() const { return threaded_; }
    // The film's picture width, 0 before the film is open.
    int GetFilmWidth() const;
    TSoundChannel* GetAudioTrack() const { return audio_.get(); }

    // Stops the decoder, waits for its worker to end and only then deletes it.
    void ReleaseDecoder();

    // The film folder, with its trailing separator: "assets/video/" beside the executable.
    static std::string FilmFolder();
    // Tests: the film folder in place of the one beside the executable (empty restores it), and
    // the decoding mode forced whatever the processor count.
    static void SetFilmFolderForTesting(const std::string& folder);
    void SetThreadedForTesting(bool threaded) { threaded_ = threaded; }

private:
    std::string path_;
    std::unique_ptr<TSoundChannel> audio_;
    int frameRate_ = 24;
    bool threaded_ = false;
    std::unique_ptr<TVideoDecoder> decoder_;
    HANDLE worker_ = nullptr;
    bool decoderReleased_ = false;
    bool textureAttached_ = false;
    bool finished_ = false;
    bool openedUnthreaded_ = false;
    bool preparedUnthreaded_ = false;
    bool audioStarted_ = false;
    float accumulator_ = 0.0f;
};
