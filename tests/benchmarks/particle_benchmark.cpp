// A scene of 10 particle systems of 500 live particles each, updated and drawn for one second
// of frames (60), then presented with one pixel read back so that each frame is really drawn.
// Two ways of drawing the same particles: the system's own Render, which keeps one vertex
// buffer per system and only writes it, against a fresh vertex buffer made every frame for
// every system (the straightforward form). Rounds alternate in one process; the report gives
// the time per frame of each, their ratio (the median of the rounds' ratios) and the C++
// allocations per frame (operator new) of each.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <lodepng.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ambient/particle_system.h"
#include "animation/animator.h"
#include "foundation/renderer.h"
#include "foundation/vertex_buffer.h"
#include "foundation/xml_node.h"
#include "media/resource_manager.h"
#include "media/texture.h"
#include "platform/d3d9_test_hooks.h"
#include "tests/benchmarks/allocation_counter.h"
#include "tests/benchmarks/benchmark_device.h"
#include "tests/benchmarks/median.h"
#include "platform/win32_files.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 768;
constexpr int kSystems = 10;
// With 10 systems this makes up to 5,000 particles a frame; at six vertices apiece the
// fresh-buffer path writes up to 30,000 vertices.
constexpr int kParticles = 500;
constexpr int kFrames = 60;
// One round is one benchmark iteration and holds both ways of drawing, so 11 rounds come to 11 * 2
// * 60 = 1,320 frames.
constexpr int kRounds = 11;

// Owns the device, the animator and the models under test. If the device does not start, the
// constructor leaves before it creates anything else, so Ready() must be checked before Frame() is
// called.
class ParticleScene {
public:
    explicit ParticleScene(const std::filesystem::path& folder) : device_("particles", kWidth, kHeight) {
        if (!device_.Ready()) return;
        renderer_ = GetRenderer();
        // The relative paths below, from the texture file to the asset names in the models,
        // resolve against this folder, so the directory changes before the resource manager exists
        // and before anything is written.
        std::filesystem::current_path(folder);
        ClearNativePathCache();
        CreateResourceManager();
        // A soft 16 x 16 spark.
        std::vector<unsigned char> rgba;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Alpha falls by 30 for each step of horizontal plus vertical distance from (8,
                // 8): 255 at the centre, 15 at distance 8. From distance 9 the result is negative
                // and is held at 0; without that, the corner's 255 - 480 = -225 would wrap to 31
                // in the cast.
                const int d = std::abs(x - 8) + std::abs(y - 8);
                rgba.insert(rgba.end(), {255, 200, 80, static_cast<unsigned char>(std::max(0, 255 - 30 * d))});
            }
        std::filesystem::create_directories("assets/images");
        // The picture has to be on disk before the models that name it are loaded.
        lodepng::encode("assets/images/spark.png", rgba, 16, 16);
        // The systems differ only in their horizontal place: sources start at x = 100 to 1,090 and
        // targets at x = 120 to 1,110, which spreads them over the 1,280 pixel width.
        for (int i = 0; i < kSystems; ++i) {
            TXmlNode model("MODEL");
            model.SetAttribute("type", "part_system");
            TXmlNode* emitter = model.AddChild("EMITTER");
            emitter->SetAttribute("type", "simple");
            emitter->SetAttributeInt("count", kParticles);
            emitter->SetAttribute("instant_emit", "true");
            emitter->SetAttribute("init_time", "0.5");
            TXmlNode* source = emitter->AddChild("SOURCE");
            source->SetAttribute("type", "rect");
            source->SetAttributeInt("x", 100 + 110 * i);
            source->SetAttributeInt("y", 600);
            source->SetAttributeInt("right", 40);
            source->SetAttributeInt("bottom", 20);
            TXmlNode* dest = emitter->AddChild("DEST");
            dest->SetAttribute("type", "circle");
            dest->SetAttributeInt("x", 120 + 110 * i);
            dest->SetAttributeInt("y", 100);
            dest->SetAttributeInt("r", 200);
            TXmlNode* creator = emitter->AddChild("CREATOR");
            TXmlNode* life = creator->AddChild("LIFETIME");
            life->SetAttribute("val", "3");
            life->SetAttribute("dif", "1");
            TXmlNode* vel = creator->AddChild("VEL");
            vel->SetAttribute("val", "120");
            vel->SetAttribute("dif", "40");
            TXmlNode* angle = creator->AddChild("ANGLE");
            angle->SetAttribute("spin", "2");
            TXmlNode* color = creator->AddChild("COLOR");
            // Two colour keys: alpha goes from 255 at t = 0 to 0 at t = 1, while green drops from
            // 220 to 80 and blue from 120 to 0.
            TXmlNode* a = color->AddChild("VAL");
            a->SetAttribute("t", "0");
            a->SetAttribute("a", "255");
            a->SetAttribute("r", "255");
            a->SetAttribute("g", "220");
            a->SetAttribute("b", "120");
            TXmlNode* b = color->AddChild("VAL");
            b->SetAttribute("t", "1");
            b->SetAttribute("a", "0");
            b->SetAttribute("r", "255");
            b->SetAttribute("g", "80");
            b->SetAttribute("b", "0");
            TXmlNode* particle = model.AddChild("PARTICLE");
            particle->SetAttribute("geometry", "sprite");
            particle->SetAttribute("texture", "images/spark");
            particle->SetAttribute("render", "add");
            model.Finalize();
            // The animator takes ownership; the returned pointer is kept so that Frame() can step
            // and draw the systems one by one, without going through the animator.
            auto* system = animator_.AddModel(std::make_unique<CParticleSystem>(&animator_, "ps" + std::to_string(i)));
            system->LoadXml(model);
            // This step runs outside the timed rounds, so whatever the first update has to set up
            // is not charged to either way of drawing.
            system->Update(0.01f);
            systems_.push_back(system);
        }
        testing_support::SetPixelProjection(kWidth, kHeight);
        renderer_->DisableClipping();
    }
    // Members are destroyed only after this body has run, so the models are cleared by hand to go
    // before the resource manager. A null renderer_ means the constructor left early and no
    // resource manager was created.
    ~ParticleScene() {
        animator_.Clear();
        if (renderer_ != nullptr) DestroyResourceManager();
    }
    bool Ready() const { return device_.Ready() && systems_.size() == kSystems; }
    std::size_t LiveCount() const {
        std::size_t n = 0;
        for (CParticleSystem* s : systems_) n += s->GetLive().size();
        return n;
    }

    // One frame: every system steps, then draws, by its own Render (kept buffer) or into a
    // buffer made for this frame.
    void Frame(bool freshBuffers) {
        // Only the colour target is cleared, to opaque black.
        device_.Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        // All systems step before the first one draws. The step is 1/60 s, so the 60 frames of a
        // round's half move the particles on by one second, however long the frames really take.
        for (CParticleSystem* s : systems_) s->Update(1.0f / kFrames);
        for (CParticleSystem* s : systems_) {
            if (!freshBuffers) {
                s->Render();
                continue;
            }
            const int n = static_cast<int>(s->GetLive().size());
            // An empty system has nothing to draw, and going on would ask for a vertex buffer of
            // size 0.
            if (n == 0) continue;
            // Two separate triangles per particle, six vertices: 500 particles need 3,000 vertices
            // and 1,000 triangles. The buffer is released at the end of this loop pass, so its
            // creation and its release both count in the frame's time.
            auto buffer = std::make_unique<TVertexBuffer>(6 * n);
            int i = 0;
            // The particle's first vertex is 6 * i: 0, 6, 12 and so on. The same Write call fills
            // the buffer for all particles, so i must advance once per particle or quads would
            // overwrite each other.
            for (const auto& p : s->GetLive()) s->GetParticleDesc()->Write(*p, buffer->GetVertices(), 6 * i++, s);
            renderer_->SetBlend(s->IsAdditive() ? 1 : 0);
            renderer_->SetFilter(1);
            TTexture* texture = s->GetParticleDesc()->GetTexture().Get();
            texture->Bind();
            buffer->Draw(0, 0, 2 * n);
            // The blend mode outlives the draw call, so it goes back to 0 here and does not carry
            // over to whatever is drawn next.
            if (s->IsAdditive()) renderer_->SetBlend(0);
        }
        device_.PresentAndReadPixel(640, 400);
    }

private:
    // Declared first and therefore destroyed last, after the animator that held the models drawn
    // on it.
    BenchmarkDevice device_;
    TRenderer* renderer_ = nullptr;
    CAnimator animator_;
    std::vector<CParticleSystem*> systems_;  // models of the animator
};

// Averages per frame over one run of kFrames frames, not totals.
struct SRound {
    double ms = 0.0;
    double allocations = 0.0;
};

// The allocation counter is read before the clock starts and again after it stops, so reading it
// is not timed. Both results are divided as doubles and keep their fractions: 90 allocations in 60
// frames give 1.5.
SRound Second(ParticleScene& scene, bool freshBuffers) {
    const std::int64_t before = AllocationCount();
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) scene.Frame(freshBuffers);
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(end - start).count() / kFrames,
            static_cast<double>(AllocationCount() - before) / kFrames};
}

// Both ways share one scene, which keeps moving: a round draws one second of particle time with
// the kept buffers and the following second with fresh ones. Pairing the two neighbouring runs in
// one ratio keeps slow drift of the machine's speed out of the comparison.
void KeptBufferAgainstFreshBuffers(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velmora_particle_benchmark";
    std::filesystem::create_directories(folder);
    ParticleScene scene(folder);
    if (!scene.Ready()) {
        state.SkipWithError("no device");
        return;
    }
    std::vector<double> kept, fresh, ratios, keptAllocs, freshAllocs;
    for (auto _ : state) {
        const SRound a = Second(scene, false);
        const SRound b = Second(scene, true);
        kept.push_back(a.ms);
        fresh.push_back(b.ms);
        // Above 1 means fresh buffers are slower: 3 ms against 2 ms gives 1.5. The median of these
        // ratios can differ from the ratio of the two medians.
        ratios.push_back(b.ms / a.ms);
        keptAllocs.push_back(a.allocations);
        freshAllocs.push_back(b.allocations);
    }
    // Counted after the last round; it shows whether the scene still held about kSystems *
    // kParticles particles, since a thinner scene would make the times look better.
    state.counters["live"] = static_cast<double>(scene.LiveCount());
    state.counters["kept_ms_per_frame"] = Median(kept);
    state.counters["fresh_ms_per_frame"] = Median(fresh);
    state.counters["fresh_over_kept"] = Median(ratios);
    state.counters["kept_allocs_per_frame"] = Median(keptAllocs);
    state.counters["fresh_allocs_per_frame"] = Median(freshAllocs);
}

// The iteration count is fixed because the vectors gather one entry per iteration. The library's
// own time for an iteration covers both ways, 120 frames, so the per-frame figures are to be read
// from the counters.
BENCHMARK(KeptBufferAgainstFreshBuffers)->Iterations(kRounds)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksOnVideo(argc, argv); }
