// EPath: the clip part that is a track for other parts, a chain of cubic Bezier segments through
// anchor points, optionally closed into a loop. Points are in unit coordinates inside the part's
// own quad (its animated position plus its four corners), so the track moves, stretches and
// skews with the part's keys. A follower's position is the track's point at the parameter its
// k curve gives: 0 at the first anchor, 1 at the end of the track, by arc length. Arc lengths
// are measured in the quad of the load and kept; later the curve moves with the quad.
#pragma once

#include <vector>

#include "animation/clip.h"

class EPath : public CClipModel {
    ENGINE_TYPE(EPath, CClipModel)

    struct SPoint {
        TVec2 p1;  // control point leaving this anchor, towards the next one
        TVec2 p2;  // control point arriving at this anchor, from the previous one
        TVec2 a;   // the anchor
    };

    static constexpr int kSamples = 15;  // the curve at 1/16 ... 15/16

    struct SSegment {
        int start = 0;  // indexes into the point list
        int end = 0;
        TVec2 samples[kSamples];    // unit coordinates
        float lengths[kSamples]{};  // arc length from the start to each sample
        float total = 0.0f;         // arc length of the whole segment
    };

    explicit EPath(TClip* clip);
    ~EPath() override;

    // The part's own attributes and keys, then every child element as a group of points: its
    // "closed" ("0" or missing: open) is applied first, then each "p" child ("a", "p1", "p2")
    // is added.
    void LoadXml(TXmlNode& element) override;
    using CClipModel::LoadXml;
    void Draw() override {}

    // Dropped unless the anchor lies within the unit square (control points are not checked).
    // From the second point on, the segments are extended and the total length recomputed.
    void AddPoint(const SPoint& point);
    // Opening removes the closing segment, closing adds one (with two points or more); either
    // rebuilds every segment.
    void SetClosed(bool closed);

    // The point at the parameter (clamped to 0..1) along the track by arc length, in the quad
    // of the moment; (-1, -1) without a segment.
    TVec2 GetPoint(float x) const;
    // A unit-coordinate point placed in the quad of the moment, and back.
    TVec2 MapToQuad(float u, float v) const;
    TVec2 MapToQuad(const TVec2& unit) const { return MapToQuad(unit.x, unit.y); }
    TVec2 MapFromQuad(const TVec2& point) const;

    bool IsClosed() const { return closed_ != 0; }
    float GetTotalLength() const { return totalLength_; }
    int GetPointCount() const { return static_cast<int>(points_.size()); }
    const SPoint& GetPointAt(int index) const { return points_[static_cast<std::size_t>(index)]; }
    const std::vector<SSegment>& GetSegments() const { return segments_; }

private:
    // The Bezier point of the segment at t, with its control points placed in the quad.
    TVec2 SegmentPoint(const SSegment& segment, float t) const;
    void BuildSegment(SSegment& segment) const;
    void AppendSegment(int start, int end);
    void RebuildAll();
    void SumLengths();

    std::vector<SPoint> points_;
    std::vector<SSegment> segments_;
    float totalLength_ = 0.0f;
    std::uint8_t closed_ = 1;
};
