// The film model on a real device, in both decoding modes (forced): frames reach the "video"
// texture in order and at the film's rate, the tail of the queue is shown, a stop and a missing
// film end the film, and a film deleted while its worker runs is joined first.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "animation/animator.h"
#include "foundation/xml_node.h"
#include "platform/win32_thread.h"
#include "tests/media/texture_fixture.h"
#include "tests/support/film_writer.h"
#include "video/video_decoder.h"
#include "video/video_model.h"

using namespace testing_support;

namespace {

constexpr int kW = 64, kH = 48, kFrames = 10;

class VideoModelTest : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        std::filesystem::create_directories(dir_.Path() / "assets" / "video");
        Video::SetFilmFolderForTesting((dir_.Path() / "assets" / "video").string() + "/");
        SWebmOptions options;
        options.width = kW;
        options.height = kH;
        ASSERT_TRUE(WriteBytes(dir_.Path() / "assets" / "video" / "intro.webm",
                               WebmBytes(EncodeFrames(kW, kH, GreyRamp(kFrames)), options)));
        ClearNativePathCache();
    }
    void TearDown() override {
        Video::SetFilmFolderForTesting("");
        TextureTest::TearDown();
    }

    // The film set up and started in the given mode.
    std::unique_ptr<Video> StartFilm(const std::string& name, bool threaded) {
        auto video = std::make_unique<Video>(&animator_, "video");
        video->Setup(name);
        video->SetThreadedForTesting(threaded);
        video->Start();
        return video;
    }

    // Updates with dt 0 until the decoder is ready or the film has finished (bounded).
    static void WaitUntilPlaying(Video& video) {
        for (int i = 0; i < 2000; ++i) {
            video.Update(0.0f);
            TVideoDecoder* decoder = video.GetDecoder();
            if (video.IsFinished() || (decoder != nullptr && decoder->IsReady())) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The grey level shown at the texture's centre, -1 while it is still transparent.
    static int ShownGrey(Video& video) {
        TTexture* texture = video.GetTexture().Get();
        if (texture == nullptr) return -2;
        const std::vector<DWORD> texels = TexturePixels(texture);
        if (texels.empty()) return -2;
        const DWORD texel = texels[static_cast<std::size_t>(kH / 2) * texture->GetWidth() + kW / 2];
        return (texel >> 24) == 0 ? -1 : static_cast<int>(texel & 0xFF);
    }

    CAnimator animator_;
};

TEST_F(VideoModelTest, FramesReachTheTextureInOrderIncludingTheTailInBothModes) {
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "worker thread" : "main thread");
        std::unique_ptr<Video> video = StartFilm("intro", threaded);
        WaitUntilPlaying(*video);
        ASSERT_FALSE(video->IsFinished());
        EXPECT_EQ(video->GetDecoder()->GetSlotCount(), threaded ? 15 : 3);
        EXPECT_EQ(video->GetFilmWidth(), kW);
        EXPECT_EQ(ShownGrey(*video), -1);  // cleared, nothing shown before the first period
        std::vector<int> shown;
        for (int step = 0; step < 200 && !video->IsFinished(); ++step) {
            video->Update(1.0f / 24.0f + 0.0001f);
            const int grey = ShownGrey(*video);
            if (shown.empty() || grey != shown.back()) shown.push_back(grey);
            if (threaded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(video->IsFinished());
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(kFrames));
        for (int i = 0; i < kFrames; ++i) EXPECT_NEAR(shown[i], 40 + 10 * i, 3) << "frame " << i;
    }
}

TEST_F(VideoModelTest, HiddenFramesTakeNoSlotAndNoFrameTime) {
    // Made with look-ahead and alternate reference frames on: compressed frames that decode to
    // no picture stand among the pictures. Each picture is a drifting texture (which the encoder
    // finds worth a reference frame) around a centre block of the picture's own grey.
    constexpr int kPictures = 20;
    std::vector<SI420Picture> pictures;
    for (int i = 0; i < kPictures; ++i) {
        SI420Picture picture{std::vector<std::uint8_t>(kW * kH), std::vector<std::uint8_t>(kW * kH / 4, 128),
                             std::vector<std::uint8_t>(kW * kH / 4, 128)};
        for (int r = 0; r < kH; ++r)
            for (int c = 0; c < kW; ++c) {
                const bool centre = std::abs(r - kH / 2) < 8 && std::abs(c - kW / 2) < 8;
                const std::uint32_t noise = ((static_cast<std::uint32_t>(c + i) * 37u + r * 91u) * 2654435761u) >> 13;
                picture.y[r * kW + c] = static_cast<std::uint8_t>(centre ? 40 + 10 * i : noise & 0xFF);
            }
        pictures.push_back(std::move(picture));
    }
    const std::vector<std::string> frames = EncodePictures(kW, kH, pictures, 24, false, false, true);
    ASSERT_GT(frames.size(), static_cast<std::size_t>(kPictures));
    SWebmOptions options;
    options.width = kW;
    options.height = kH;
    ASSERT_TRUE(WriteBytes(dir_.Path() / "assets" / "video" / "hidden.webm", WebmBytes(frames, options)));
    ClearNativePathCache();
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "worker thread" : "main thread");
        std::unique_ptr<Video> video = StartFilm("hidden", threaded);
        WaitUntilPlaying(*video);
        ASSERT_FALSE(video->IsFinished());
        // One period a step: each step shows the next picture, none transparent, none repeated.
        for (int i = 0; i < kPictures; ++i) {
            for (int wait = 0; threaded && wait < 2000 && !video->GetDecoder()->HasQueuedFrames(); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            video->Update(1.0f / 24.0f + 0.0001f);
            EXPECT_NEAR(ShownGrey(*video), 40 + 10 * i, 3) << "step " << i;
        }
    }
}

TEST_F(VideoModelTest, FrameRateFromTheListAndWholePeriodsOfGameTime) {
    Write("assets/video/framerate.xml",
          "<FRAMERATES><VIDEO name=\"intro\" rate=\"30\"/><VIDEO name=\"other\" rate=\"5\"/>"
          "<VIDEO name=\"intro\" rate=\"12.9\"/></FRAMERATES>");
    std::unique_ptr<Video> video = StartFilm("intro", false);
    EXPECT_EQ(video->GetFrameRate(), 12);
    WaitUntilPlaying(*video);
    video->Update(0.05f);  // less than one period of 1/12 s
    EXPECT_EQ(ShownGrey(*video), -1);
    video->Update(0.05f);  // 0.1 s: one frame
    EXPECT_NEAR(ShownGrey(*video), 40, 3);
    video->Update(0.17f);  // 0.1833 s after the first frame: two periods, the first skipped
    EXPECT_NEAR(ShownGrey(*video), 60, 3);
    EXPECT_EQ(StartFilm("unlisted", false)->GetFrameRate(), 24);
}

TEST_F(VideoModelTest, StopAndMissingFilmsEndTheFilmInBothModes) {
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "worker thread" : "main thread");
        std::unique_ptr<Video> missing = StartFilm("absent", threaded);
        WaitUntilPlaying(*missing);
        EXPECT_TRUE(missing->IsFinished());

        std::unique_ptr<Video> stopped = StartFilm("intro", threaded);
        WaitUntilPlaying(*stopped);
        stopped->Update(0.05f);
        stopped->Stop();
        for (int i = 0; i < 2000 && !stopped->IsFinished(); ++i) {
            stopped->Update(0.05f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(stopped->IsFinished());

        // Stopped before its texture exists: it still ends.
        auto early = std::make_unique<Video>(&animator_, "video");
        early->Setup("intro");
        early->SetThreadedForTesting(threaded);
        early->Start();
        early->Stop();
        WaitUntilPlaying(*early);
        for (int i = 0; i < 2000 && !early->IsFinished(); ++i) {
            early->Update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(early->IsFinished());
    }
}

TEST_F(VideoModelTest, DeletingAPlayingFilmJoinsItsWorkerFirst) {
    const int before = RunningThreadCountForTesting();
    for (int round = 0; round < 5; ++round) {
        std::unique_ptr<Video> video = StartFilm("intro", true);
        WaitUntilPlaying(*video);
        video->Update(0.05f);
        ASSERT_TRUE(video->IsThreaded());
        EXPECT_EQ(RunningThreadCountForTesting(), before + 1);  // frames are still queued
        video.reset();  // stops, joins, then frees the decoder (a sanitizer run sees any race)
        EXPECT_EQ(RunningThreadCountForTesting(), before) << "the worker outlived its film";
    }
}

TEST_F(VideoModelTest, AnimatorFilmsDecodeOnTheMainThreadUnlessNoThreadIsFalse) {
    for (const char* noThread : {"", "true", "false"}) {
        SCOPED_TRACE(noThread);
        TXmlNode node("MODEL");
        node.SetAttribute("path", "intro");
        if (*noThread) node.SetAttribute("no_thread", noThread);
        node.Finalize();
        Video video(&animator_, "video");
        video.LoadXml(node);
        const bool expectThread = std::string(noThread) == "false" && TResourceManager::IsMultiProcessor();
        EXPECT_EQ(video.IsThreaded(), expectThread);
        WaitUntilPlaying(video);
        ASSERT_NE(video.GetDecoder(), nullptr);
        EXPECT_EQ(video.GetDecoder()->GetSlotCount(), expectThread ? 15 : 3);
    }
}

}  // namespace
