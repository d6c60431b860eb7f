/*
 * Keeps Win32 cursor handles and the pointer's state, and passes them to SDL when it can. The load
 * functions all go through LoadNamed, which finds a shape by name, rasterises it with Draw and
 * stores the result in one process-wide SState. SetCursor and ShowCursor change that state and
 * then call Apply, which makes the SDL cursor on first need and sets picture and visibility. State
 * and SDL objects are separate on purpose: handles outlive the video subsystem, and
 * ReleaseSdlCursors can drop the SDL side at any time. Every access to the state holds its lock.
 */
#include "platform/win32_cursor.h"

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdl_bridge.h"
#include "platform/win32_system.h"

// A cursor: its picture (ARGB, row by row) and hot spot, or the system arrow; and the SDL cursor
// made from it the first time it is shown.
struct HICON__ {
    // When set, pixels and hot spot go unused and SdlCursor asks SDL for its arrow.
    bool system = false;
    int size = 0;
    int hotX = 0;
    int hotY = 0;
    // size * size entries without row padding; empty for the system arrow.
    std::vector<std::uint32_t> pixels;
    // Owned by the handle and null until shown. There is no destructor to free it;
    // ReleaseSdlCursors does that.
    SDL_Cursor* sdl = nullptr;
};

namespace {

constexpr DWORD kErrorResourceNameNotFound = 1814;
constexpr int kDefaultSize = 32;

// ---- The pictures ----------------------------------------------------------------------------
// Each resource is a shape on a 32 x 32 design grid, drawn at any size: white inside, a black
// rim where the shape meets the outside, transparent elsewhere.

using TShape = std::function<bool(float x, float y)>;

// Even-odd test: counts the edges crossed by a ray going right from the point. An edge with both
// ends on the same side of y is skipped, which also keeps horizontal edges from dividing by zero.
// For the triangle (16,2) (28,23) (4,23) and the point (16,10), the edges cross that height at x =
// 11.4 and 20.6; only the second lies to the right, so the count is odd and the point is inside.
bool InPolygon(float x, float y, const std::vector<std::pair<float, float>>& points) {
    bool inside = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const auto [xi, yi] = points[i];
        const auto [xj, yj] = points[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// Edges count as inside, so rectangles that share an edge join without a gap.
bool InRect(float x, float y, float x0, float y0, float x1, float y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }

// Projects the point onto the segment and clamps to its ends, which gives rounded caps. For
// (18,18)-(28,28) with radius 2.5, the point (30,28) has t = 1.1, clamped to 1; its squared
// distance to the end is 4, within 6.25. The two ends must differ, or the division is by zero.
bool NearSegment(float x, float y, float ax, float ay, float bx, float by, float radius) {
    const float dx = bx - ax, dy = by - ay;
    float t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float ex = x - (ax + t * dx), ey = y - (ay + t * dy);
    return ex * ex + ey * ey <= radius * radius;
}

struct SResource {
    const char* name;
    float hotX, hotY;  // on the design grid
    TShape shape;
};

// Built once and never changed, so pointers handed out by FindResource stay valid.
const std::vector<SResource>& Resources() {
    static const std::vector<SResource> resources = {
        // The application's arrow.
        {"IDI_APPCURSOR", 1, 1,
         [](float x, float y) {
             return InPolygon(x, y, {{1, 1}, {1, 24}, {7, 19}, {11, 28}, {15, 26}, {11, 18}, {18, 18}});
         }},
        // A pointing hand, the tip of the raised finger as hot spot.
        {"IDI_HND", 11, 1,
         [](float x, float y) {
             return InRect(x, y, 9, 1, 13, 16) || InRect(x, y, 13, 8, 17, 16) || InRect(x, y, 17, 9, 21, 16) ||
                    InRect(x, y, 21, 11, 24, 16) || InRect(x, y, 6, 13, 24, 27) || NearSegment(x, y, 3, 15, 7, 22, 2);
         }},
        // A magnifying glass: a round lens and a handle, the lens centre as hot spot.
        {"IDI_LUPA", 12, 12,
         [](float x, float y) {
             const float dx = x - 12, dy = y - 12;
             // The lens radius is 9 (81 squared). The handle starts about 8.5 from the centre,
             // inside the lens, so the two parts join.
             return dx * dx + dy * dy <= 81.0f || NearSegment(x, y, 18, 18, 28, 28, 2.5f);
         }},
        // A six-pointed star.
        {"IDI_SIX", 16, 16,
         [](float x, float y) {
             // Two separate tests joined by "or" keep the overlap filled; one even-odd outline
             // through all six points could leave it hollow.
             return InPolygon(x, y, {{16, 2}, {28, 23}, {4, 23}}) || InPolygon(x, y, {{16, 30}, {4, 9}, {28, 9}});
         }},
        // Arrows that lead away: up, down and right.
        {"IDI_AWAY", 16, 2,
         [](float x, float y) { return InPolygon(x, y, {{16, 2}, {28, 14}, {4, 14}}) || InRect(x, y, 12, 14, 20, 29); }},
        {"IDI_AWAYDOWN", 16, 29,
         [](float x, float y) { return InPolygon(x, y, {{16, 29}, {4, 17}, {28, 17}}) || InRect(x, y, 12, 2, 20, 17); }},
        {"IDI_AWAYRIGHT", 29, 16,
         [](float x, float y) { return InPolygon(x, y, {{29, 16}, {17, 4}, {17, 28}}) || InRect(x, y, 2, 12, 17, 20); }},
    };
    return resources;
}

const SResource* FindResource(LPCSTR name) {
    // Integer resource ids (below 65536) name no picture of ours.
    if (name == nullptr || reinterpret_cast<std::uintptr_t>(name) < 0x10000u) return nullptr;
    for (const SResource& resource : Resources()) {
        if (std::strcmp(resource.name, name) == 0) return &resource;
    }
    return nullptr;
}

// Samples the shape at pixel centres, mapped back to the design grid. At size 64 the scale is 0.5,
// so pixel 21 is tested at 10.75 and a hot spot of 11 lands on pixel 22. The size must be
// positive.
std::unique_ptr<HICON__> Draw(const SResource& resource, int size) {
    auto cursor = std::make_unique<HICON__>();
    cursor->size = size;
    const float scale = static_cast<float>(kDefaultSize) / static_cast<float>(size);
    auto inside = [&](int x, int y) {
        // Outside the picture counts as outside the shape, so a shape that touches the border
        // still gets its rim there.
        if (x < 0 || y < 0 || x >= size || y >= size) return false;
        return resource.shape((static_cast<float>(x) + 0.5f) * scale, (static_cast<float>(y) + 0.5f) * scale);
    };
    cursor->pixels.resize(static_cast<std::size_t>(size) * size, 0u);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (!inside(x, y)) continue;
            const bool rim = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            cursor->pixels[static_cast<std::size_t>(y) * size + x] = rim ? 0xFF000000u : 0xFFFFFFFFu;
        }
    }
    cursor->hotX = static_cast<int>(resource.hotX / scale);
    cursor->hotY = static_cast<int>(resource.hotY / scale);
    // SDL refuses a colour cursor whose hot spot lies outside the surface.
    if (cursor->hotX >= size) cursor->hotX = size - 1;
    if (cursor->hotY >= size) cursor->hotY = size - 1;
    return cursor;
}

struct SState {
    // Recursive, so a thread already holding it may call another cursor function.
    std::recursive_mutex lock;
    // Every cursor made, kept for the whole run.
    std::vector<std::unique_ptr<HICON__>> cursors;
    // Keyed by name and size; the pointers refer to entries owned by the cursors list.
    std::map<std::pair<std::string, int>, HICON__*> shared;
    HICON__* arrow = nullptr;
    HICON__* current = nullptr;
    int counter = 0;
};

SState& S() {
    static SState state;
    return state;
}

// The handle is the heap object itself, so it stays valid when the vector grows.
HICON__* Keep(SState& s, std::unique_ptr<HICON__> cursor) {
    s.cursors.push_back(std::move(cursor));
    return s.cursors.back().get();
}

// The SDL cursor of a handle, made on first use; null where the driver has none.
SDL_Cursor* SdlCursor(HICON__* cursor) {
    if (cursor->sdl != nullptr) return cursor->sdl;
    if (cursor->system) {
        cursor->sdl = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    } else {
        // The surface borrows the pixel vector instead of copying it, and freeing the surface
        // leaves the vector alone. A failure leaves sdl null, so the next use tries again.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(cursor->pixels.data(), cursor->size, cursor->size, 32,
                                                                  cursor->size * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surface == nullptr) return nullptr;
        cursor->sdl = SDL_CreateColorCursor(surface, cursor->hotX, cursor->hotY);
        SDL_FreeSurface(surface);
    }
    return cursor->sdl;
}

// Shows SDL the current cursor and visibility, when it has a video subsystem.
void Apply(SState& s) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    const bool shown = s.counter >= 0 && s.current != nullptr;
    if (shown) {
        // If no SDL cursor can be made, SDL keeps its earlier picture and only the visibility
        // below changes.
        if (SDL_Cursor* sdl = SdlCursor(s.current)) SDL_SetCursor(sdl);
    }
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

HICON__* LoadNamed(HINSTANCE instance, LPCSTR name, int size, bool shared) {
    SState& s = S();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (instance == nullptr) {
        // Compares pointers, not text: IDC_ARROW is an integer id cast to a pointer and must not
        // be read as a string.
        if (name != IDC_ARROW) {
            SetLastError(kErrorResourceNameNotFound);
            return nullptr;
        }
        if (s.arrow == nullptr) {
            auto arrow = std::make_unique<HICON__>();
            arrow->system = true;
            arrow->size = kDefaultSize;
            s.arrow = Keep(s, std::move(arrow));
        }
        return s.arrow;
    }
    const SResource* resource = FindResource(name);
    if (resource == nullptr) {
        SetLastError(kErrorResourceNameNotFound);
        return nullptr;
    }
    if (!shared) return Keep(s, Draw(*resource, size));
    // A new key starts with a null slot, filled below. LoadCursorA and a shared LoadImageA at size
    // 32 therefore return the same handle.
    HICON__*& slot = s.shared[{resource->name, size}];
    if (slot == nullptr) slot = Keep(s, Draw(*resource, size));
    return slot;
}

}  // namespace

void ReleaseSdlCursors() {
    SState& s = S();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Moves SDL to its own default first, so that no cursor freed below is still the active one.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && !s.cursors.empty()) SDL_SetCursor(SDL_GetDefaultCursor());
    for (const std::unique_ptr<HICON__>& cursor : s.cursors) {
        if (cursor->sdl != nullptr && SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_FreeCursor(cursor->sdl);
        // Cleared even when video has already ended, since SDL has freed its cursors by then and
        // the pointer would dangle. The next Apply makes a new one.
        cursor->sdl = nullptr;
    }
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) { return LoadNamed(instance, name, kDefaultSize, true); }

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    if (type != IMAGE_CURSOR) return nullptr;
    // Pictures are square and the larger side decides: 16 x 48 gives 48 x 48.
    int size = cx > cy ? cx : cy;
    if (size <= 0) size = kDefaultSize;
    return LoadNamed(instance, name, size, (flags & LR_SHARED) != 0);
}

// The handle must be null or come from the load functions here, because Apply dereferences it.
HCURSOR SetCursor(HCURSOR cursor) {
    SState& s = S();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    HICON__* previous = s.current;
    s.current = cursor;
    Apply(s);
    return previous;
}

HCURSOR GetCursor() {
    SState& s = S();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return s.current;
}

// Calls must balance: after two FALSE calls from 0 the counter is -2, and two TRUE calls are
// needed to show the pointer again.
int ShowCursor(BOOL show) {
    SState& s = S();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.counter += show ? 1 : -1;
    Apply(s);
    return s.counter;
}
