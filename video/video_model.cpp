/*
 * Plays a film on a sprite by moving decoded frames into its texture at the film's frame rate.
 * Start makes the decoder, and Update then attaches the texture, starts the sound and turns
 * elapsed time into frames taken from the decoder's queue. Decoding runs either on a worker thread
 * or inside Update. The worker uses the decoder through a plain pointer, so the decoder may be
 * deleted only after the worker has ended.
 */
#include "video/video_model.h"

#include <cstdio>

#include "foundation/error_log.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/sound.h"
#include "media/sprite.h"
#include "media/texture.h"
#include "platform/win32_files.h"
#include "platform/win32_system.h"
#include "platform/win32_thread.h"
#include "video/video_decoder.h"

namespace {

std::string& FilmFolderOverride() {
    static std::string folder;
    return folder;
}

constexpr const char* kFrameRateFile = "assets/video/framerate.xml";

}  // namespace

Video::Video(CAnimator* animator, const std::string& id) : CSpriteAnimModel(animator, id, true, false) {}

Video::~Video() {
    if (!decoderReleased_) ReleaseDecoder();
}

std::string Video::FilmFolder() {
    if (!FilmFolderOverride().empty()) return FilmFolderOverride();
    char module[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
    // The cut keeps the separator: "C:\Game\play.exe" gives "C:\Game\assets/video/". If the module
    // name cannot be read, length is 0 and the folder is relative to the working directory.
    std::string folder(module, length);
    const std::size_t cut = folder.find_last_of("\\/:");
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
    return folder + "assets/video/";
}

void Video::SetFilmFolderForTesting(const std::string& folder) { FilmFolderOverride() = folder; }

void Video::Setup(const std::string& path) {
    GetPos().SetValue(TVec2(640.0f, 384.0f));
    GetScale().Set(1.3f);
    SetPath(path);
    threaded_ = TResourceManager::IsMultiProcessor();
}

void Video::LoadXml(TXmlNode& node) {
    GetPos().SetValue(TVec2(640.0f, 384.0f));
    GetScale().Set(1.3f);
    CSpriteAnimModel::LoadXml(node);
    const std::string path = node.GetAttribute("path");
    if (!path.empty()) SetPath(path);
    // Must be set before Start, which reads it to decide whether to launch the worker.
    threaded_ = node.GetAttribute("no_thread") == "false" && TResourceManager::IsMultiProcessor();
    Start();
}

void Video::SetPath(const std::string& path) {
    frameRate_ = 24;
    TXmlNode root;
    root.Load(kFrameRateFile);
    TXmlNode* document = nullptr;
    while (root.NextChild(document)) {
        TXmlNode* element = nullptr;
        while (document->NextChild(element)) {
            if (element->IsName("VIDEO") && element->GetAttribute("name") == path)
                frameRate_ = StringToInt(element->GetAttribute("rate"));
        }
    }
    path_ = path;
    // The old track goes first, so without a main map the film is silent instead of keeping the
    // previous film's sound.
    audio_.reset();
    if (TResourceManager* resources = TResourceManager::Get()) {
        if (TAssetMap* map = resources->GetMainMap()) audio_.reset(map->GetSound(path));
    }
    Update(0.0f);
}

void Video::Start() {
    // A second start replaces the film: the first decoder goes through the ordinary release.
    if (decoder_) ReleaseDecoder();
    textureAttached_ = finished_ = openedUnthreaded_ = preparedUnthreaded_ = audioStarted_ = false;
    accumulator_ = 0.0f;
    // A film name that MapFilePath refuses opens nothing: without a decoder the film counts as
    // finished, and its window ends it as if it had played.
    // A film that is not there is named in the error log once.
    std::string file = MapFilePath(FilmFolder(), path_);
    if (file.empty()) return;
    file += ".webm";
    if (std::FILE* probe = OpenFileUtf8(file, "rb")) {
        std::fclose(probe);
    } else {
        LogErrorOnce("The film " + QuoteLoggedName(path_) + " cannot be read (" + file + "); it is skipped");
        return;
    }
    decoder_ = std::make_unique<TVideoDecoder>(file);
    decoderReleased_ = false;
    if (threaded_) {
        worker_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &VideoDecodeThreadProc, decoder_.get(), 0, nullptr));
        // Without a worker the film decodes on the main thread instead.
        if (worker_ == nullptr) threaded_ = false;
    }
    // On the main thread this opens the film and fills the first slots at once; with zero time
    // added, no frame is taken yet.
    Update(0.0f);
}

void Video::Stop() {
    if (audio_) audio_->Stop();
    if (decoder_) decoder_->RequestStop();
}

void Video::Pause() {
    if (audio_) audio_->Pause();
}

void Video::Resume() {
    if (audio_) audio_->Resume();
}

// Both flags are needed: finished_ is set by Update, and the decoder answers false while its lock
// is busy, so the end may be reported a call late.
bool Video::IsFinished() {
    if (!decoder_) return true;
    if (finished_ && decoder_->IsFinished()) {
        if (audio_) audio_->Stop();
        return true;
    }
    return false;
}

int Video::GetFilmWidth() const { return decoder_ ? decoder_->GetWidth() : 0; }

void Video::ReleaseDecoder() {
    decoderReleased_ = true;
    if (!decoder_) return;
    // The stop request comes before the wait, since the worker leaves its loop on it and closes
    // the decoder itself. Without a worker the close happens here.
    decoder_->RequestStop();
    if (worker_ != nullptr) {
        WaitForSingleObject(worker_, INFINITE);
        CloseHandle(worker_);
        worker_ = nullptr;
    } else {
        decoder_->Close();
    }
    decoder_.reset();
}

void Video::Update(float dt) {
    CSpriteAnimModel::Update(dt);
    if (!decoder_ || finished_) return;
    TSprite* sprite = GetSprite();

    if (!textureAttached_) {
        if (!threaded_) {
            if (!openedUnthreaded_) {
                openedUnthreaded_ = true;
                // A film that cannot be opened finishes at once, so the window can go on.
                if (!decoder_->OpenUnthreaded()) decoder_->Close();
            }
            // A stop before the texture exists ends the film too.
            if (decoder_->IsStopRequested()) decoder_->Close();
        }
        // In threaded mode this stays invalid until the worker has opened the film. Creating the
        // texture publishes the frame size the worker waits for, so Update repeats this step until
        // it succeeds.
        TSafePointer<TTexture*> texture = decoder_->GetTexture();
        if (sprite != nullptr) sprite->SetTexture(texture);
        // The slots are sized from the frame size and pitch published by GetTexture, so they
        // cannot be filled earlier.
        if (!threaded_ && texture.IsValid() && !preparedUnthreaded_) {
            preparedUnthreaded_ = true;
            decoder_->PrepareUnthreaded();
        }
        if (!texture.IsValid()) {
            if (decoder_->IsFinished()) finished_ = true;
            return;
        }
        textureAttached_ = true;
    }

    // The sound track starts once, with the first frames.
    if (!audioStarted_ && decoder_->IsReady()) {
        audioStarted_ = true;
        if (audio_ && !audio_->IsPlaying()) audio_->Play();
    }

    if (!threaded_) decoder_->PumpUnthreaded();

    accumulator_ += dt;
    const float period = 1.0f / static_cast<float>(frameRate_);
    const float frames = accumulator_ / period;
    // At 24 frames a second, 0.1 s is 2.4 periods: n is 2, one frame is skipped, one is shown, and
    // about 0.017 s stays for the next update. The cap of 1000 keeps the conversion to int in
    // range; time beyond it also stays in the accumulator.
    const int n = frames >= 1.0f ? static_cast<int>(frames < 1000.0f ? frames : 1000.0f) : 0;
    if (n > 0) {
        accumulator_ -= static_cast<float>(n) * period;
        // Frames beyond the queue are gone already; skipping more than it holds changes nothing.
        const int skips = n - 1 < TVideoDecoder::kThreadedSlots ? n - 1 : TVideoDecoder::kThreadedSlots;
        for (int i = 0; i < skips; ++i) decoder_->ConsumeFrame(nullptr, -1);
        if (sprite != nullptr) {
            if (!sprite->GetTexture().IsValid()) sprite->SetTexture(decoder_->GetTexture());
            TTexture* texture = sprite->GetTexture().Get();
            int pitch = 0;
            void* bits = texture != nullptr ? texture->Lock(pitch, true) : nullptr;
            // With null bits the frame is still consumed, so the film keeps its pace when the
            // texture cannot be locked.
            decoder_->ConsumeFrame(static_cast<std::uint8_t*>(bits), pitch);
            if (bits != nullptr) texture->Unlock();
        }
    }

    if (decoder_->IsFinished()) finished_ = true;
}
