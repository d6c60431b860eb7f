// CLaserLine: one beam of the laser-mirror game: the chain of straight segments from an emitter
// through the mirrors it meets to a collector or to the edge of the view. Each segment is an
// animator of its own holding one line sprite that grows from the segment's start to its end at
// 600 pixels per second; the beam grows segment by segment, lights each mirror as it reaches it,
// and then either settles, dimmed, on its collector or is put out. Mirrors refer to the beam
// through weak pointers, which the beam resets when it dies.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "foundation/safe_pointer.h"
#include "foundation/vector.h"

class CAnimator;
class CLaserCollector;
class CLaserEmit;
class CLaserGameView;
class CLaserMirror;

class CLaserLine {
public:
    // The growth speed of a segment, pixels per second, and the time of the final dimming.
    static constexpr float kSpeed = 600.0f;
    static constexpr float kDimTime = 0.1f;

    // A beam of the view fired by the emitter (either may be null: a beam with nothing around
    // it plays no sound and tells nobody).
    explicit CLaserLine(CLaserGameView* view = nullptr, CLaserEmit* emitter = nullptr);
    // Deletes the segments; the mirrors' weak pointers to the beam become null.
    ~CLaserLine();
    CLaserLine(const CLaserLine&) = delete;
    CLaserLine& operator=(const CLaserLine&) = delete;

    // Appends a segment from start to end that ends on the mirror (null for the last one): a
    // line sprite "line" + counter with the view's atlas item "08_toystore_miniigra_lych2",
    // both points at the start, an animation "move" that carries "p2" to the end and one
    // "tusk" that dims the line to half opacity.
    void AddSegment(CLaserMirror* mirror, const TVec2& start, const TVec2& end);
    // The first segment starts growing; the view's sound 0; the emitter shows itself fired.
    void Start();
    // The segments' animators; a segment that has finished growing lights its mirror (sound 3)
    // and starts the next one. After the last: with a collector, every segment dims, the
    // collector is hit (sound 4) and the beam stays; without one, the beam is put out.
    void Update(float dt);
    // Every segment, then the glow of every mirror the beam has reached.
    void Draw();
    // Puts the beam out: sound 1, the emitter may fire again, the collector is no longer hit,
    // and every mirror of the beam loses one hit. The view deletes the beam afterwards.
    void Stop();
    bool IsStopped() const { return stopped_; }
    bool IsFinished() const { return finished_; }

    void SetCollector(CLaserCollector* collector) { collector_ = collector; }
    CLaserCollector* GetCollector() const { return collector_; }
    CLaserEmit* GetEmitter() const { return emitter_; }
    std::size_t GetSegmentCount() const { return segments_.size(); }
    CAnimator* GetSegment(std::size_t index) const { return segments_[index].animator.get(); }
    CLaserMirror* GetSegmentMirror(std::size_t index) const { return segments_[index].mirror; }
    // The index of the segment whose animation runs; the segment count once all have run.
    std::size_t GetCurrent() const { return current_; }

    // The registry of the weak pointers to this beam; it clears them when the beam dies.
    TSafePointerInterface<CLaserLine*>& GetSafePointerInterface() { return registry_; }

private:
    struct SSegment {
        std::unique_ptr<CAnimator> animator;
        CLaserMirror* mirror = nullptr;
    };

    void PlaySound(int index);

    std::vector<SSegment> segments_;
    std::size_t current_ = 0;
    int counter_ = 0;
    bool finished_ = false;
    bool stopped_ = false;
    CLaserCollector* collector_ = nullptr;
    CLaserEmit* emitter_;
    CLaserGameView* view_;
    TSafePointerInterface<CLaserLine*> registry_;
};
