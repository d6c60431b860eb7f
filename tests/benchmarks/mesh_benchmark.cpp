// A vertex-animated mesh of 4096 faces (a 32 x 64 grid of squares, 120 frames, interpolated)
// stepping and drawing for a second of frames (60 updates and draws of 1/60 s, then a present
// and one pixel read back, so each frame is really drawn), against the same triangles drawn from
// one vertex buffer filled by a plain copy of precomputed frames: what a user would otherwise
// write by hand. Reported per frame: the time (the benchmark's own), and the C++ allocations
// (operator new) counted over the second. A third benchmark puts the interpolating model against
// SDL2's renderer drawing the same lerped key frames through SDL_RenderGeometry (one vertex per
// grid point, the faces as indices), in alternating rounds: the main thread's CPU time per frame
// of each and their ratio.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <lodepng.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ambient/dynamic_object.h"
#include "animation/animator.h"
#include "foundation/renderer.h"
#include "foundation/vertex_buffer.h"
#include "foundation/xml_node.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/texture.h"
#include "platform/d3d9_test_hooks.h"
#include "tests/benchmarks/allocation_counter.h"
#include "tests/benchmarks/benchmark_device.h"
#include "tests/benchmarks/median.h"
#include "platform/win32_files.h"

namespace {

// The grid has one more point than squares each way: 33 x 65 = 2145 points for 32 x 64 = 2048
// squares. The descriptor, the hand-made frames and the SDL vertices are all sized from these
// constants, so a change here carries through all three.
constexpr int kColumns = 32, kRows = 64, kFrames = 120, kWidth = 1280, kHeight = 768;
// Two triangles to a square: 32 * 64 * 2 = 4096.
constexpr int kFaces = kColumns * kRows * 2;
// Both the number of frames drawn in one benchmark iteration and the divisor of the time step, so
// an iteration advances the animation by one second.
constexpr int kFramesPerSecond = 60;

// Appends raw values to a byte string in the machine's own byte order, with no padding and no
// field names. The order and width of the calls are therefore the whole format.
struct Writer {
    std::string s;
    void I32(std::int32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
    void I16(std::int16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
    void F32(float v) { s.append(reinterpret_cast<const char*>(&v), 4); }
    void U8(std::uint8_t v) { s.push_back(static_cast<char>(v)); }
    // The 16-bit length counts the closing zero byte: "wave" is written as 5, four letters and a
    // zero, and an empty string as 1 and a single zero.
    void Str(const std::string& t) {
        I16(static_cast<std::int16_t>(t.size() + 1));
        s += t;
        s.push_back('\0');
    }
};

// Grid vertex (column, row) of frame k: a wave running along the grid.
void GridPoint(int column, int row, int frame, float& x, float& y) {
    // The wave depends on the row and the frame but not on the column, so a whole row shifts
    // sideways together by at most 6 pixels. With columns 0 to 32, x stays within 194 to 846.
    x = 200.0f + column * 20.0f + 6.0f * static_cast<float>(std::sin(0.05 * frame + 0.3 * row));
    // Rows stand still, from y = 20 to 20 + 64 * 11 = 724, so the whole grid fits in the 1280 x
    // 768 picture.
    y = 20.0f + row * 11.0f;
}

// Builds the model's descriptor in memory, in the order its reader expects: header fields, the
// texture's name, the object with its vertices and faces, then the positions for each frame. The
// commas between the calls are sequence points, so the fields go out from left to right.
std::string GridDescriptor() {
    Writer w;
    const int vertices = (kColumns + 1) * (kRows + 1);
    w.I32(0), w.I32(kFrames - 1), w.I32(1), w.I32(1), w.I32(1);
    w.Str("wave"), w.I32(0), w.I32(kFrames - 1), w.U8(1), w.Str("");
    // This name must match the picture that Scene writes under its assets folder.
    w.I32(1), w.Str("images/grid.png"), w.I32(0);
    w.Str("grid"), w.I32(1), w.F32(520), w.F32(370), w.F32(0);
    w.I32(vertices);
    // Vertices go row by row, so point (column, row) has the index row * 33 + column. The face
    // indices and the per-frame positions below both depend on this order.
    for (int row = 0; row <= kRows; ++row)
        for (int column = 0; column <= kColumns; ++column) {
            float x, y;
            GridPoint(column, row, 0, x, y);
            // Texture coordinates are whole thousandths, rounded down: column 16 gives 1000 * 16 /
            // 32 = 500, column 1 gives 31, and the last column gives exactly 1000.
            w.F32(x), w.F32(y), w.I16(static_cast<std::int16_t>(1000 * column / kColumns)),
                w.I16(static_cast<std::int16_t>(1000 * row / kRows));
        }
    w.I32(kFaces);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            // a and b are the square's upper corners, c and d the ones below. The first square has
            // a = 0, b = 1, c = 33, d = 34 and is split along its a-d diagonal into 0, 1, 34 and
            // 0, 34, 33.
            const int a = row * (kColumns + 1) + column, b = a + 1, c = a + kColumns + 1, d = c + 1;
            w.I32(a), w.I32(b), w.I32(d), w.I32(a), w.I32(d), w.I32(c);
        }
    w.I32(kFrames), w.U8(1);
    // Each frame holds a full set of positions, not differences from the first one: 2145 points of
    // two floats, 17160 bytes a frame.
    for (int k = 0; k < kFrames; ++k)
        for (int row = 0; row <= kRows; ++row)
            for (int column = 0; column <= kColumns; ++column) {
                float x, y;
                GridPoint(column, row, k, x, y);
                w.F32(x), w.F32(y);
            }
    return w.s;
}

// The device on a hidden window, the resource manager in a fresh folder with the grid's texture.
class Scene {
public:
    // The device is a member, so it exists before this body runs. The working folder is changed
    // for the whole process, because the asset names used later are relative to it.
    Scene() : device_("mesh", kWidth, kHeight) {
        folder_ = std::filesystem::temp_directory_path() / ("velmora-mesh-bench-" + std::to_string(std::rand()));
        std::filesystem::create_directories(folder_ / "assets/images");
        std::filesystem::current_path(folder_);
        // Every byte is 255, an opaque white picture, so sampling it leaves the vertex colour as
        // it is.
        std::vector<unsigned char> rgba(64 * 64 * 4, 255), png;
        lodepng::encode(png, rgba, 64, 64);
        // The stream is a temporary, closed at the end of this statement, so the picture is
        // completely on disk before the resource manager is created.
        std::ofstream(folder_ / "assets/images/grid.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        ClearNativePathCache();
        CreateResourceManager();
    }
    // The resource manager goes first, while the device still exists: members are destroyed only
    // after this body. The process then leaves the folder before deleting it.
    ~Scene() {
        DestroyResourceManager();
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(folder_);
    }
    bool Ok() const { return device_.Ready(); }
    // The pixel read, (640, 384), lies inside the grid's area.
    void EndFrame() { device_.PresentAndReadPixel(kWidth / 2, kHeight / 2); }
    // Clears to opaque black and sets a projection in pixels, so the positions from GridPoint
    // serve directly as screen positions.
    void BeginFrame() {
        GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        testing_support::SetPixelProjection(kWidth, kHeight);
    }

private:
    BenchmarkDevice device_;
    std::filesystem::path folder_;
};

void MeshModel(benchmark::State& state) {
    Scene scene;
    if (!scene.Ok()) {
        state.SkipWithError("no device");
        return;
    }
    // The descriptor is built and loaded before the timed loop, so neither the time nor the
    // allocation count includes loading.
    const std::string bytes = GridDescriptor();
    CAnimator animator;
    auto* model = animator.AddModel(std::make_unique<CDynamicObject>(&animator, "grid"));
    // This call takes the bare descriptor. The file that MeshAgainstSdlGeometry writes has a
    // four-byte size in front of the same bytes.
    model->LoadDescriptor(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), "grid.dyn");
    std::int64_t frames = 0, counted = 0;
    for (auto _ : state) {
        // The counter is read only before and after the 60 frames, so the difference covers
        // everything in between: clear, update, draw, present and read-back.
        const std::int64_t before = AllocationCount();
        for (int i = 0; i < kFramesPerSecond; ++i) {
            scene.BeginFrame();
            model->Update(1.0f / kFramesPerSecond);
            model->Render();
            scene.EndFrame();
        }
        counted += AllocationCount() - before;
        frames += kFramesPerSecond;
    }
    state.counters["faces"] = kFaces;
    state.counters["allocs_per_frame"] = static_cast<double>(counted) / static_cast<double>(frames);
    state.counters["ms_per_frame"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same triangles from precomputed screen vertices copied into one buffer each frame.
void HandCopiedFrames(benchmark::State& state) {
    Scene scene;
    if (!scene.Ok()) {
        state.SkipWithError("no device");
        return;
    }
    TSafePointer<TTexture*> texture = GetAssetMap()->GetTexture("images/grid.png");
    // All 120 frames are expanded before the timing starts, 4096 * 3 = 12288 vertices each, so the
    // loop pays only for the copy and the draw.
    std::vector<std::vector<TVertex>> frames(kFrames);
    const TColor white(255, 255, 255, 255);
    for (int k = 0; k < kFrames; ++k)
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                // The two triangles of a square as six separate corners, since this buffer is
                // drawn without indices. They are the descriptor's triangles with the first two
                // corners of each swapped.
                int corners[6][2] = {{column + 1, row}, {column, row}, {column + 1, row + 1},
                                     {column + 1, row + 1}, {column, row}, {column, row + 1}};
                for (auto& corner : corners) {
                    float x, y;
                    GridPoint(corner[0], corner[1], k, x, y);
                    frames[k].emplace_back(x, y, 0.0f, white, static_cast<float>(corner[0]) / kColumns,
                                           static_cast<float>(corner[1]) / kRows);
                }
            }
    TVertexBuffer buffer(kFaces * 3);
    int frame = 0;
    std::int64_t drawn = 0, counted = 0;
    for (auto _ : state) {
        const std::int64_t before = AllocationCount();
        for (int i = 0; i < kFramesPerSecond; ++i) {
            scene.BeginFrame();
            // Each precomputed frame has exactly kFaces * 3 vertices, the buffer's size, so the
            // copy fills it without running over. Changing one count means changing the other.
            std::memcpy(buffer.GetVertices(), frames[frame].data(), sizeof(TVertex) * frames[frame].size());
            // One key frame per draw with no blending between them, going from 119 back to 0. The
            // counter lives outside the timed loop, so the next iteration carries on where this
            // one ended.
            frame = (frame + 1) % kFrames;
            GetRenderer()->SetFilter(1);
            GetRenderer()->SetBlend(0);
            texture.Get()->Bind();
            buffer.Draw(0, 0, kFaces);
            scene.EndFrame();
        }
        counted += AllocationCount() - before;
        drawn += kFramesPerSecond;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(counted) / static_cast<double>(drawn);
    state.counters["ms_per_frame"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Counts only the calling thread's processor time. Time spent asleep or waiting, and work done on
// other threads, is left out. Only the difference between two calls is of use.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// SDL2's renderer on its own hidden window: the grid's key frames as screen points, lerped per
// grid point each frame at the model's pace (33 ms frames, 1/60 s updates) and drawn as indexed
// geometry with the same white texture, blended and linearly filtered.
class SdlGeometry {
public:
    // Each step needs the one before it, and a failed window or renderer ends the constructor with
    // the later pointers still null. The texture comes last, which is why Ok needs to look only at
    // that.
    SdlGeometry() {
        window_ = SDL_CreateWindow("sdl", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
        if (window_ == nullptr) return;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ == nullptr) return;
        std::vector<std::uint32_t> white(64 * 64, 0xFFFFFFFFu);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 64, 64);
        SDL_UpdateTexture(texture_, nullptr, white.data(), 64 * 4);
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
        const int points = (kColumns + 1) * (kRows + 1);
        keys_.resize(static_cast<std::size_t>(kFrames));
        for (int k = 0; k < kFrames; ++k)
            for (int row = 0; row <= kRows; ++row)
                for (int column = 0; column <= kColumns; ++column) {
                    float x, y;
                    GridPoint(column, row, k, x, y);
                    keys_[static_cast<std::size_t>(k)].push_back(SDL_FPoint{x, y});
                }
        // Colour and texture coordinates never change, so they are set once here and Frame
        // rewrites only the positions.
        vertices_.resize(static_cast<std::size_t>(points));
        for (int row = 0; row <= kRows; ++row)
            for (int column = 0; column <= kColumns; ++column) {
                SDL_Vertex& v = vertices_[static_cast<std::size_t>(row * (kColumns + 1) + column)];
                v.color = SDL_Color{255, 255, 255, 255};
                v.tex_coord = SDL_FPoint{static_cast<float>(column) / kColumns, static_cast<float>(row) / kRows};
            }
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                // Same corner order as the hand-copied triangles, but as indices into shared
                // points: 12288 indices over 2145 vertices.
                const int a = row * (kColumns + 1) + column, b = a + 1, c = a + kColumns + 1, d = c + 1;
                for (int index : {b, a, d, d, a, c}) indices_.push_back(index);
            }
    }
    ~SdlGeometry() {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }
    bool Ok() const { return texture_ != nullptr; }
    void Frame() {
        constexpr float kDuration = 0.033f;
        time_ += 1.0f / kFramesPerSecond;
        // Keeps the remainder, so the pace does not drift. The first call leaves time_ at about
        // 0.0167, halfway through key 0; the second reaches 0.0333, moves to key 1 and keeps about
        // 0.0003.
        while (time_ >= kDuration) {
            time_ -= kDuration;
            frame_ = (frame_ + 1) % kFrames;
        }
        // After the loop above time_ is below kDuration, so t runs from 0 up to but not including
        // 1.
        const float t = time_ / kDuration;
        const auto& from = keys_[static_cast<std::size_t>(frame_)];
        // The last key frame blends towards the first, so the index wraps and never reaches past
        // the end of keys_.
        const auto& to = keys_[static_cast<std::size_t>((frame_ + 1) % kFrames)];
        for (std::size_t i = 0; i < vertices_.size(); ++i) {
            vertices_[i].position.x = from[i].x + (to[i].x - from[i].x) * t;
            vertices_[i].position.y = from[i].y + (to[i].y - from[i].y) * t;
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderGeometry(renderer_, texture_, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                           static_cast<int>(indices_.size()));
        SDL_RenderPresent(renderer_);
        Uint32 pixel = 0;
        const SDL_Rect one{kWidth / 2, kHeight / 2, 1, 1};
        SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
        benchmark::DoNotOptimize(pixel);
    }

private:
    // The null defaults let the destructor work after a constructor that stopped early.
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // One list of points per key frame, in the same row-by-row order as vertices_, so Frame can
    // pair them by index.
    std::vector<std::vector<SDL_FPoint>> keys_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    float time_ = 0.0f;
    int frame_ = 0;
};

// The interpolating model ("interpol" on, as the scenes' characters play) against SDL's
// geometry, a second of frames each per round, rounds alternating.
void MeshAgainstSdlGeometry(benchmark::State& state) {
    Scene scene;
    SdlGeometry sdl;
    if (!scene.Ok() || !sdl.Ok()) {
        state.SkipWithError("no device or no SDL renderer");
        return;
    }
    const std::string bytes = GridDescriptor();
    // The file starts with the descriptor's length as a 32-bit number, followed by the descriptor
    // itself.
    std::string file(4, '\0');
    const auto size = static_cast<std::uint32_t>(bytes.size());
    std::memcpy(file.data(), &size, 4);
    file += bytes;
    // The relative name lands in the folder that Scene made current, where the script attribute
    // below finds it, and it is removed with that folder.
    std::ofstream("grid.dyn", std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
    CAnimator animator;
    auto* model = animator.AddModel(std::make_unique<CDynamicObject>(&animator, "grid"));
    TXmlNode element("MODEL");
    element.SetAttribute("script", "grid.dyn");
    element.SetAttribute("interpol", "true");
    element.Finalize();
    model->LoadXml(element);
    // The load's outcome shows in the object list: with no objects the loop would time an empty
    // model, so the benchmark stops with an error.
    if (model->GetObjects().empty()) {
        state.SkipWithError("the grid did not load");
        return;
    }
    auto engineFrame = [&] {
        scene.BeginFrame();
        model->Update(1.0f / kFramesPerSecond);
        model->Render();
        scene.EndFrame();
    };
    // One untimed frame on each side, so the work done only on a first draw stays out of the
    // rounds.
    engineFrame();
    sdl.Frame();
    std::vector<double> engine, peer, ratios;
    for (auto _ : state) {
        // Both sides draw their 60 frames one after the other within a round, so a slow spell of
        // the machine tends to touch both and disturb the ratio less.
        double start = ThreadCpuMs();
        for (int i = 0; i < kFramesPerSecond; ++i) engineFrame();
        const double e = (ThreadCpuMs() - start) / kFramesPerSecond;
        start = ThreadCpuMs();
        for (int i = 0; i < kFramesPerSecond; ++i) sdl.Frame();
        const double p = (ThreadCpuMs() - start) / kFramesPerSecond;
        engine.push_back(e);
        peer.push_back(p);
        ratios.push_back(p > 0 ? e / p : 0.0);
    }
    state.counters["engine_main_ms"] = Median(engine);
    state.counters["sdl_main_ms"] = Median(peer);
    // The median of the rounds' ratios, not the ratio of the two medians. Rounds of 1 against 1, 4
    // against 2 and 3 against 6 have ratios 1, 2 and 0.5 and give 1, while the medians 3 and 2
    // would give 1.5.
    state.counters["ratio"] = Median(ratios);
}

BENCHMARK(MeshModel)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(HandCopiedFrames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Nine rounds, an odd number, so each median has as many rounds below it as above. The fixed count
// also keeps the library from rerunning the function, with its whole setup, to choose one.
BENCHMARK(MeshAgainstSdlGeometry)->Unit(benchmark::kMillisecond)->Iterations(9)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksOnVideo(argc, argv); }
