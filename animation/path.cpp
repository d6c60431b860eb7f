/*
 * Turns anchors into curve segments and finds the point at a given fraction of their length.
 * AddPoint appends segments, BuildSegment samples each one and stores running lengths, and
 * GetPoint searches those lengths to turn a distance into a curve parameter. The geometry passes
 * through MapToQuad and MapFromQuad, which read the clip state at the moment of the call. While
 * the path is closed and has two points or more, the last segment is the one back to point 0;
 * AddPoint and SetClosed rely on that when they pop it.
 */
#include "animation/path.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/xml_node.h"

namespace {

float Dot(const TVec2& a, const TVec2& b) { return a.x * b.x + a.y * b.y; }
float SquaredLength(const TVec2& v) { return Dot(v, v); }
float Distance(const TVec2& a, const TVec2& b) { return std::sqrt(SquaredLength(a - b)); }

TVec2 Bezier(const TVec2& p0, const TVec2& p1, const TVec2& p2, const TVec2& p3, float t) {
    const float u = 1.0f - t;
    return p0 * (u * u * u) + p1 * (3.0f * t * u * u) + p2 * (3.0f * t * t * u) + p3 * (t * t * t);
}

// The intersection of the lines (a, b) and (c, d); false when they are (nearly) parallel.
bool Intersect(const TVec2& a, const TVec2& b, const TVec2& c, const TVec2& d, TVec2& out) {
    const float det = (d.y - c.y) * (b.x - a.x) - (d.x - c.x) * (b.y - a.y);
    // det is the cross product of the two directions, so it shrinks with their lengths as well as
    // with the angle: very short pairs count as parallel too.
    if (std::fabs(det) < 0.001f) return false;
    // The position along (a, b), not limited to 0..1, so the crossing may lie beyond the given
    // points.
    const float s = ((d.x - c.x) * (a.y - c.y) - (d.y - c.y) * (a.x - c.x)) / det;
    out = a + (b - a) * s;
    return true;
}

// The foot of the perpendicular from x onto the line (a, b).
TVec2 Foot(const TVec2& x, const TVec2& a, const TVec2& b) {
    const float dx = b.x - a.x;
    // Vertical and horizontal lines are handled apart because the general formula divides by dx
    // and by the slope m.
    if (std::fabs(dx) < 0.001f) return TVec2(a.x, x.y);
    const float dy = b.y - a.y;
    if (std::fabs(dy) < 0.001f) return TVec2(x.x, a.y);
    const float m = dy / dx;
    const float c = a.y - a.x * m;
    const float fx = (x.x / m + x.y - c) / (m + 1.0f / m);
    return TVec2(fx, c + m * fx);
}

// The distance from q to the segment (e1, e2): to the foot of the perpendicular when that lies
// within the segment, else to the nearer end.
float SegmentError(const TVec2& q, const TVec2& e1, const TVec2& e2) {
    const TVec2 foot = Foot(q, e1, e2);
    const float length = Distance(e1, e2);
    TVec2 nearest = foot;
    if (!(Distance(foot, e1) < length && Distance(foot, e2) < length)) {
        nearest = Distance(q, e1) <= Distance(q, e2) ? e1 : e2;
    }
    return Distance(q, nearest);
}

// The r for which q lies on the line from p0 + (p1 - p0) r to p2 + (p3 - p2) r.
float FindParameter(const TVec2& p0, const TVec2& p1, const TVec2& p2, const TVec2& p3, const TVec2& q) {
    // Within 0.1 units of a corner (the distances are squared) the answer is known: p0 and p2 lie
    // on the line for r = 0, p1 and p3 on the line for r = 1.
    if (SquaredLength(q - p3) < 0.01f) return 1.0f;
    if (SquaredLength(q - p2) < 0.01f) return 0.0f;
    if (SquaredLength(q - p1) < 0.01f) return 1.0f;
    if (SquaredLength(q - p0) < 0.01f) return 0.0f;

    TVec2 meet;
    if (!Intersect(p0, p2, p1, p3, meet)) {
        // Parallel sides: the distance of q across them, measured along the perpendicular.
        const TVec2 h = Foot(p0, p1, p3);
        const TVec2 l = Foot(q, p0, h);
        const float across = Distance(p0, h);
        if (!(across > 0.0f)) return 0.0f;  // a quad without width
        // With p0 (0, 0), p1 (100, 0), p3 (100, 100) and q (25, 40), h is (100, 0) and l is (25,
        // 0), so r = 25 / 100 = 0.25.
        float r = Distance(p0, l) / across;
        // Distances carry no sign: l lies on the far side of p0 from h when h to l is the longest
        // of the three, and r is then negative.
        const float hl = SquaredLength(h - l);
        if (hl > SquaredLength(p0 - h) && hl > SquaredLength(p0 - l)) r = -r;
        return r;
    }

    const TVec2& a = p0;
    const TVec2& b = p1;
    const TVec2& c = p2;
    const TVec2& d = p3;
    // q is on the line when the cross product of (q - first end) and (second end - first end) is
    // zero; expanded, that is qa r^2 + qb r + qc = 0.
    const float k1 = c.y - a.y, k2 = d.y - c.y - b.y + a.y, k3 = c.x - a.x, k4 = d.x - c.x - b.x + a.x;
    const float k5 = q.y - a.y, k6 = b.y - a.y, k7 = q.x - a.x, k8 = b.x - a.x;
    const float qa = k6 * k4 - k2 * k8;
    const float qb = k2 * k7 - k1 * k8 + k6 * k3 - k5 * k4;
    const float qc = k1 * k7 - k5 * k3;
    if (std::fabs(qa) < 0.001f) {
        // The edges a->b and c->d are parallel: the equation is linear in r.
        if (std::fabs(qb) < 1e-12f) return 0.0f;
        return -qc / qb;
    }
    // A convex quad never gives a negative discriminant; rounding may, and then the double
    // root is the nearest answer.
    const float disc = std::max(qb * qb - 4.0f * qa * qc, 0.0f);
    const float root = std::sqrt(disc);
    const float r0 = (-qb + root) / (2.0f * qa);
    const float r1 = (-qb - root) / (2.0f * qa);
    // Both roots put q on the endless line, so the one whose segment between the two sides comes
    // nearer to q is taken.
    const float error0 = SegmentError(q, a + (b - a) * r0, c + (d - c) * r0);
    const float error1 = SegmentError(q, a + (b - a) * r1, c + (d - c) * r1);
    return error1 <= error0 ? r1 : r0;
}

// "%f %f", a missing or unreadable number reading as 0.
TVec2 ReadPair(const std::string& text) {
    float values[2] = {0.0f, 0.0f};
    const char* p = text.c_str();
    const char* end = p + text.size();
    for (float& value : values) {
        while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
        // from_chars accepts neither leading white space nor a plus sign, so both are skipped by
        // hand.
        if (p < end && *p == '+') ++p;
        const auto result = std::from_chars(p, end, value, std::chars_format::general);
        if (result.ec == std::errc::invalid_argument) break;
        if (result.ec == std::errc::result_out_of_range) value = 0.0f;
        p = result.ptr;
    }
    return TVec2(values[0], values[1]);
}

}  // namespace

EPath::EPath(TClip* clip) : CClipModel(clip) {}

EPath::~EPath() = default;

void EPath::LoadXml(TXmlNode& element) {
    CClipModel::LoadXml(element);
    TXmlNode* group = nullptr;
    while (element.NextChild(group)) {
        const std::string closed = group->GetAttribute("closed");
        // Any text but "0" closes the path, even "false". The flag and the point list are shared
        // by all groups, so a later group continues the same track and its flag decides for the
        // whole of it.
        SetClosed(!(closed.empty() || closed == "0"));
        TXmlNode* child = nullptr;
        while (group->NextChild(child)) {
            if (child->GetName() != "p") continue;
            SPoint point;
            point.a = ReadPair(child->GetAttribute("a"));
            point.p1 = ReadPair(child->GetAttribute("p1"));
            point.p2 = ReadPair(child->GetAttribute("p2"));
            AddPoint(point);
        }
    }
}

void EPath::AddPoint(const SPoint& point) {
    if (!(point.a.x >= 0.0f && point.a.x <= 1.0f && point.a.y >= 0.0f && point.a.y <= 1.0f)) return;
    points_.push_back(point);
    const int count = static_cast<int>(points_.size());
    if (count < 2) return;
    // The closing segment makes way so that the segments stay in track order: adding point 2 to a
    // closed path turns 0-1, 1-0 into 0-1, 1-2, 2-0.
    if (closed_ != 0 && !segments_.empty()) segments_.pop_back();
    AppendSegment(count - 2, count - 1);
    if (closed_ != 0) AppendSegment(count - 1, 0);
    SumLengths();
}

// closed_ keeps the old state until the end because the tests compare against it; repeating the
// current state therefore adds or removes nothing.
void EPath::SetClosed(bool closed) {
    if (closed_ != 0 && !closed && !segments_.empty()) {
        segments_.pop_back();
        RebuildAll();
    } else if (closed_ == 0 && closed && points_.size() >= 2) {
        AppendSegment(static_cast<int>(points_.size()) - 1, 0);
        RebuildAll();
    }
    closed_ = closed ? 1 : 0;
}

void EPath::AppendSegment(int start, int end) {
    SSegment segment;
    segment.start = start;
    segment.end = end;
    BuildSegment(segment);
    segments_.push_back(segment);
}

void EPath::RebuildAll() {
    for (SSegment& segment : segments_) BuildSegment(segment);
    SumLengths();
}

void EPath::SumLengths() {
    totalLength_ = 0.0f;
    for (const SSegment& segment : segments_) totalLength_ += segment.total;
}

TVec2 EPath::SegmentPoint(const SSegment& segment, float t) const {
    const SPoint& start = points_[static_cast<std::size_t>(segment.start)];
    const SPoint& end = points_[static_cast<std::size_t>(segment.end)];
    // The control points are placed in the quad before the curve is evaluated. In a quad that is
    // no parallelogram this differs from placing a finished unit-space curve point.
    return Bezier(MapToQuad(start.a), MapToQuad(start.p1), MapToQuad(end.p2), MapToQuad(end.a), t);
}

void EPath::BuildSegment(SSegment& segment) const {
    float length = 0.0f;
    for (int i = 1; i <= kSamples; ++i) {
        // Sample i sits at t = i / 16 and is stored at index i - 1. The 16 is kSamples + 1 and
        // appears again in GetPoint, so the three change together.
        const TVec2 sample = SegmentPoint(segment, static_cast<float>(i) / 16.0f);
        const TVec2 previous = i == 1 ? MapToQuad(points_[static_cast<std::size_t>(segment.start)].a)
                                      : MapToQuad(segment.samples[i - 2]);
        length += Distance(sample, previous);
        segment.samples[i - 1] = MapFromQuad(sample);
        segment.lengths[i - 1] = length;
    }
    segment.total = length + Distance(MapToQuad(points_[static_cast<std::size_t>(segment.end)].a),
                                      MapToQuad(segment.samples[kSamples - 1]));
}

TVec2 EPath::GetPoint(float x) const {
    x = std::clamp(x, 0.0f, 1.0f);
    if (std::isnan(x)) x = 0.0f;
    float s = x * totalLength_;
    float accumulated = 0.0f;
    const SSegment* chosen = nullptr;
    for (const SSegment& segment : segments_) {
        // The totals are added in the same order as in SumLengths, so x = 1 still lands in the
        // last segment.
        if (s <= accumulated + segment.total) {
            chosen = &segment;
            break;
        }
        accumulated += segment.total;
    }
    if (chosen == nullptr) return TVec2(-1.0f, -1.0f);
    s -= accumulated;
    int r = kSamples;
    for (int i = 0; i <= kSamples; ++i) {
        const float step = i < kSamples ? chosen->lengths[i] : chosen->total;
        if (s <= step + 0.001f) {
            r = i;
            break;
        }
    }
    // Index r covers t from r / 16 to (r + 1) / 16. With s = 30, lengths[1] = 25 and lengths[2] =
    // 35, r is 2, the fraction 0.5 and t = 2.5 / 16 = 0.15625.
    const float high = r < kSamples ? chosen->lengths[r] : chosen->total;
    const float low = r > 0 ? chosen->lengths[r - 1] : 0.0f;
    // A step of no length (coinciding samples) is taken at its start.
    const float fraction = high > low ? (s - low) / (high - low) : 0.0f;
    const float t = std::clamp((fraction + static_cast<float>(r)) / 16.0f, 0.0f, 1.0f);
    return SegmentPoint(*chosen, t);
}

TVec2 EPath::MapToQuad(float u, float v) const {
    const TVec2 c0 = state_.p + state_.py[0];
    const TVec2 c1 = state_.p + state_.py[1];
    const TVec2 c2 = state_.p + state_.py[2];
    const TVec2 c3 = state_.p + state_.py[3];
    const TVec2 top = c0 + (c1 - c0) * u;
    const TVec2 bottom = c3 + (c2 - c3) * u;
    const TVec2 left = c0 + (c3 - c0) * v;
    const TVec2 right = c1 + (c2 - c1) * v;
    TVec2 point;
    // The corners run round the quad, so u goes from c0 to c1 and v from c0 to c3. A collapsed
    // quad has no crossing, and the unit coordinates come back unchanged.
    if (!Intersect(top, bottom, left, right, point)) return TVec2(u, v);
    return point;
}

TVec2 EPath::MapFromQuad(const TVec2& point) const {
    const TVec2 c0 = state_.p + state_.py[0];
    const TVec2 c1 = state_.p + state_.py[1];
    const TVec2 c2 = state_.p + state_.py[2];
    const TVec2 c3 = state_.p + state_.py[3];
    // The second call swaps c1 and c3, which makes the same search run along v instead of u.
    return TVec2(FindParameter(c0, c1, c3, c2, point), FindParameter(c0, c3, c1, c2, point));
}
