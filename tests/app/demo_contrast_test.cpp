// The texts of the demo's screens are readable: measured from the pixels of each screen, every
// colour that makes up a good share of a text's ink has a contrast ratio of at least 4.5:1 with
// the background around it (relative luminance, as the web's accessibility guidelines define
// it). The name entry, the main menu, the options with their sliders and check boxes, the quit
// and delete questions, the mode dialog, the tutorial's note, the in-game menu and the hint
// button under the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "screens/hint_button.h"
#include "screens/quest_hud.h"
#include "tests/app/demo_fixture.h"

using namespace demo_testing;

namespace {

double Channel(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(std::uint32_t argb) {
    return 0.2126 * Channel((argb >> 16) & 0xFF) + 0.7152 * Channel((argb >> 8) & 0xFF) + 0.0722 * Channel(argb & 0xFF);
}

double Contrast(std::uint32_t a, std::uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int Distance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

struct SText {
    const char* what;
    int left, top, width, height;  // a box round the text, in screen pixels
};

// Calls visit with every pixel of the frame inside the text's box, row by row.
template <typename Visit>
void ForEachPixel(const std::vector<std::uint32_t>& frame, const SText& text, Visit visit) {
    for (int y = text.top; y < text.top + text.height; ++y)
        for (int x = text.left; x < text.left + text.width; ++x) visit(frame[static_cast<std::size_t>(y) * 1280 + x]);
}

// The worst contrast between the box's background (its most frequent colour) and any colour of
// its ink (pixels clearly apart from the background) that holds a fifth of the ink; colours are
// counted in bins of 32 levels a channel, so that the soft edges of the glyphs, spread over many
// bins, do not count. 0 when the box holds no ink.
double WorstContrast(const std::vector<std::uint32_t>& frame, const SText& text) {
    std::map<std::uint32_t, int> counts;
    const auto bin = [](std::uint32_t p) { return p & 0xE0E0E0u; };
    ForEachPixel(frame, text, [&](std::uint32_t p) { ++counts[bin(p)]; });
    const std::uint32_t backBin = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                      return a.second < b.second;
                                  })->first;
    // The background's own mean colour.
    std::uint64_t sum[3] = {0, 0, 0};
    int backCount = 0;
    std::map<std::uint32_t, std::vector<std::uint32_t>> ink;
    int inkCount = 0;
    ForEachPixel(frame, text, [&](std::uint32_t p) {
        if (bin(p) != backBin) return;
        sum[0] += (p >> 16) & 0xFF, sum[1] += (p >> 8) & 0xFF, sum[2] += p & 0xFF;
        ++backCount;
    });
    const std::uint32_t back = 0xFF000000u | static_cast<std::uint32_t>(sum[0] / backCount) << 16 |
                               static_cast<std::uint32_t>(sum[1] / backCount) << 8 | static_cast<std::uint32_t>(sum[2] / backCount);
    ForEachPixel(frame, text, [&](std::uint32_t p) {
        if (Distance(p, back) < 40) return;
        ink[bin(p)].push_back(p);
        ++inkCount;
    });
    if (inkCount < 20) return 0.0;
    double worst = 100.0;
    for (const auto& [key, pixels] : ink) {
        if (pixels.size() * 5 < static_cast<std::size_t>(inkCount)) continue;
        for (std::uint32_t p : pixels) worst = std::min(worst, Contrast(p, back));
    }
    return worst;
}

}  // namespace

class DemoContrastTest : public DemoGameTest {
protected:
    void ExpectReadable(const std::string& screen, const std::vector<SText>& texts) {
        game_.RunFrames(30);
        const std::vector<std::uint32_t> frame = game_.ReadFrame();
        for (const SText& text : texts)
            EXPECT_GE(WorstContrast(frame, text), 4.5) << screen << ": " << text.what;
    }
};

TEST_F(DemoContrastTest, TheTextsOfEveryScreenStandOutFromWhatLiesBehindThem) {
    ASSERT_TRUE(game_.RunUntil([] { return FindOpen<Logo>() == nullptr; }, 20000));
    game_.RunFrames(10);
    ExpectReadable("the name entry", {{"the caption", 550, 288, 180, 26}, {"\"OK\"", 505, 450, 48, 24}});
    game_.TypeText("Ann");
    game_.RunFrames(2);
    game_.Click(kEnterOkX, kEnterOkY);
    game_.RunFrames(30);
    ExpectReadable("the main menu", {{"\"Play\"", 600, 316, 80, 32},
                                     {"\"Options\"", 572, 396, 136, 34},
                                     {"\"Credits\"", 575, 476, 130, 34},
                                     {"\"Quit\"", 600, 556, 80, 34},
                                     {"the player's name", 582, 640, 116, 56}});

    // The options (600 x 460, centred): the caption, the sliders' captions, the check boxes'
    // captions and the tick of the full-screen box.
    game_.Click(640, 412);
    ExpectReadable("the options", {{"the caption", 560, 180, 160, 34},
                                   {"the effects slider's caption", 540, 236, 200, 28},
                                   {"the music slider's caption", 580, 316, 120, 28},
                                   {"\"Full screen\"", 505, 418, 100, 46},
                                   {"\"System cursor\"", 505, 478, 100, 46},
                                   {"the tick", 463, 427, 26, 26}});
    game_.PressKey(41, 27);
    game_.RunFrames(30);

    // The quit question (600 x 320, centred).
    game_.Click(kQuitX, kQuitY);
    ExpectReadable("the quit question", {{"the caption", 590, 250, 100, 32}, {"the question", 390, 320, 500, 110}});
    game_.PressKey(41, 27);
    game_.RunFrames(30);

    // The delete question, from the players' list.
    game_.Click(640, 668);
    game_.RunFrames(30);
    game_.Click(900, 618);
    ExpectReadable("the delete question", {{"the caption", 560, 250, 160, 32}, {"the question", 390, 320, 500, 110}});
    game_.PressKey(41, 27);
    game_.RunFrames(30);
    game_.PressKey(41, 27);
    game_.RunFrames(30);

    // The hint button, charged and under the pointer.
    game_.Click(kPlayX, kPlayY);
    game_.RunFrames(20);
    ExpectReadable("the mode dialog", {{"the caption", 530, 208, 220, 26},
                                       {"the expert's text", 332, 320, 290, 104},
                                       {"the casual text", 655, 320, 282, 104},
                                       {"\"Expert\"", 438, 516, 84, 24}});
    game_.Click(kCasualX, kCasualY);
    ASSERT_TRUE(game_.RunUntil([] { return ActiveView() != nullptr; }));
    SkipTheFilm();
    game_.RunFrames(40);
    ASSERT_NE(CTutorWindow::GetCurrent(), nullptr);
    ExpectReadable("the tutorial's note", {{"its text", 482, 36, 274, 24}, {"its skip", 664, 88, 190, 30}});
    game_.Click(kTutorSkipX, kTutorSkipY);
    ASSERT_TRUE(game_.RunUntil([] { return CTutorWindow::GetCurrent() == nullptr; }));
    game_.RunFrames(20);

    // The in-game menu.
    game_.Click(kMenuX, kMenuY);
    ExpectReadable("the in-game menu", {{"\"Resume\"", 590, 266, 100, 24}, {"\"Save and leave\"", 550, 466, 180, 24}});
    game_.PressKey(41, 27);
    game_.RunFrames(30);
    CHintButton* button = CQuest::GetCurrent()->GetHud()->GetHintButton();
    button->SetCharges(1.0f, button->GetSkipCharge());
    ASSERT_TRUE(game_.RunUntil([] { return CQuest::GetCurrent()->GetHud()->IsHintReady(); }));
    game_.MoveMouse(1205, 714);
    game_.RunFrames(20);
    ExpectReadable("the hovered hint button", {{"its caption", 1180, 704, 50, 24}});
}
