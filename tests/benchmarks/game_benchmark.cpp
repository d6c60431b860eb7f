// The game on the demo data set, started in this process as its entry point does, with the
// frames on the real clock once it is in the hall (1280 x 768, headless OpenGL):
// - pacing: a view (the hall, the garden) for a while with the main loop's frames as fast as
//   they come (a device without the retrace wait and no pacing), against the same view paced as
//   the main loop paces without the retrace wait; CPU cores used (process CPU time over wall
//   time) and frames per second of each, rounds alternating;
// - view change: the longest frame from a click on the hall's window until the garden has been
//   at rest for half a second (and back through the gate), against the median frame of the view
//   before the click.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/frame_pacer.h"
#include "app/shell.h"
#include "foundation/renderer.h"
#include "platform/crt.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "tests/benchmarks/median.h"
#include "tests/support/demo_entry.h"
#include "tests/support/game_driver.h"
#include "tests/support/main_loop.h"
#include "tests/support/test_environment.h"
#include "ui/window_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWindowX = 770, kWindowY = 255;  // the hall's window onto the garden
constexpr int kGateX = 130, kGateY = 420;      // the garden's gate back into the hall

using demo_testing::ActiveViewName;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The game from the logo into the hall on the test clock, as a first player, the way the demo's
// tests go in (the opening film and the tutorial skipped). Then the real clock.
class Game {
public:
    bool Enter() {
        std::string failed = demo_testing::StartTheDemo(game_);
        if (failed.empty()) failed = demo_testing::EnterTheGame(game_, "bench");
        SetProcessClockForTesting({});
        if (failed.empty() && ActiveViewName() != "hall") failed = "the game is not in the hall";
        if (!failed.empty()) std::fprintf(stderr, "%s\n", failed.c_str());
        return failed.empty();
    }

    // One frame of the main loop: the queued messages, then the tick; paced when asked.
    double Frame(TFramePacer* pacer) {
        const auto start = Clock::now();
        if (pacer != nullptr) pacer->BeginFrame();
        testing_support::DispatchMessages();
        RunFrame();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (pacer != nullptr) pacer->EndFrame(false, 60);
        return ms;
    }

    void Click(int x, int y) {
        int wx = 0, wy = 0;
        testing_support::GameToWindow(x, y, wx, wy);
        testing_support::PushMouseMotion(wx, wy);
        Frame(nullptr);
        testing_support::PushMouseButton(wx, wy, true);
        Frame(nullptr);
        testing_support::PushMouseButton(wx, wy, false);
    }

    testing_support::GameDriver game_;
};

Game* TheGame() {
    static Game* game = [] {
        auto* g = new Game;  // lives for the program: the engine is stopped by the driver at exit
        if (!g->Enter()) {
            delete g;
            return static_cast<Game*>(nullptr);
        }
        return g;
    }();
    return game;
}

struct Rate {
    double cores, fps;
};

Rate Measure(Game& game, bool paced, double seconds) {
    TFramePacer pacer;
    const double cpu = ProcessCpuSeconds();
    const auto start = Clock::now();
    int frames = 0;
    double wall = 0.0;
    while ((wall = std::chrono::duration<double>(Clock::now() - start).count()) < seconds) {
        game.Frame(paced ? &pacer : nullptr);
        ++frames;
    }
    return Rate{(ProcessCpuSeconds() - cpu) / wall, frames / wall};
}

bool GoTo(Game& game, const std::string& view) {
    if (ActiveViewName() == view) return true;
    game.Click(view == "garden" ? kWindowX : kGateX, view == "garden" ? kWindowY : kGateY);
    const auto start = Clock::now();
    while (ActiveViewName() != view && Clock::now() - start < std::chrono::seconds(10)) game.Frame(nullptr);
    for (int i = 0; i < 60; ++i) game.Frame(nullptr);
    return ActiveViewName() == view;
}

void Pacing(benchmark::State& state) {
    const std::string view = state.range(0) == 0 ? "hall" : "garden";
    Game* game = TheGame();
    if (game == nullptr || !GoTo(*game, view)) {
        state.SkipWithError("the game did not reach the view");
        return;
    }
    std::vector<double> freeCores, freeFps, pacedCores, pacedFps;
    for (auto _ : state) {
        const Rate free = Measure(*game, false, 1.0);
        const Rate paced = Measure(*game, true, 1.0);
        freeCores.push_back(free.cores), freeFps.push_back(free.fps);
        pacedCores.push_back(paced.cores), pacedFps.push_back(paced.fps);
    }
    state.counters["unpaced_cores"] = Median(freeCores);
    state.counters["unpaced_fps"] = Median(freeFps);
    state.counters["paced_cores"] = Median(pacedCores);
    state.counters["paced_fps"] = Median(pacedFps);
    state.counters["cores_ratio"] = Median(pacedCores) / std::max(1e-9, Median(freeCores));
    state.SetLabel(view + (GetRenderer()->PresentWaitsForRetrace() ? ", Present waits for the retrace" : ", no retrace wait"));
}

// Rounds alternate hall -> garden and garden -> hall.
void ViewChange(benchmark::State& state) {
    Game* game = TheGame();
    if (game == nullptr || !GoTo(*game, "hall")) {
        state.SkipWithError("the game did not reach the hall");
        return;
    }
    std::vector<double> longest, normal;
    for (auto _ : state) {
        const std::string target = ActiveViewName() == "hall" ? "garden" : "hall";
        std::vector<double> before;
        for (int i = 0; i < 30; ++i) before.push_back(game->Frame(nullptr));
        const auto clickStart = Clock::now();
        game->Click(target == "garden" ? kWindowX : kGateX, target == "garden" ? kWindowY : kGateY);
        double worst = 0.0;
        while (ActiveViewName() != target && Clock::now() - clickStart < std::chrono::seconds(10))
            worst = std::max(worst, game->Frame(nullptr));
        const auto arrived = Clock::now();
        while (Clock::now() - arrived < std::chrono::milliseconds(500)) worst = std::max(worst, game->Frame(nullptr));
        longest.push_back(worst);
        normal.push_back(Median(before));
    }
    state.counters["longest_frame_ms"] = *std::max_element(longest.begin(), longest.end());
    state.counters["median_longest_ms"] = Median(longest);
    state.counters["normal_frame_ms"] = Median(normal);
    state.counters["ratio"] = Median(longest) / std::max(1e-9, Median(normal));
}

BENCHMARK(Pacing)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ViewChange)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing_support::DataHome();  // a private user-data folder, never the real one
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Game* game = TheGame()) game->game_.Stop();
    std::filesystem::remove_all(testing_support::DataHome());
    return 0;
}
