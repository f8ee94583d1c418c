/*
 * Turns control points into a list of plateaus and a list of gaps, then blends between the two to
 * answer height queries. With n points there are n + 1 gaps: gap i lies just before point i, and
 * the last one sits at x 1. The constructor does all the shaping, so Evaluate only searches for
 * the gap and plateau around t and applies the transition chosen by the mode. Both lists must stay
 * in step, because Evaluate uses an index found in one to read the other.
 */
#include "game/terrain/generator/ControlPointProfile.h"
#include "game/terrain/TerrainMeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/math/Mathf.h"
#include "game/core/GameConstants.h"
#include "game/flow/ControlPointXComparer.h"

namespace TE = TorvoEngine;
using TE::Vector2;

namespace
{
// The profile's shape constants: the sine ease's exponent range and the quadratic step's speed-up.
constexpr float kSineExponentLow = TerrainSettings::kProfileShapeA;
constexpr float kSineExponentHigh = TerrainSettings::kProfileShapeB;
constexpr float kQuadraticSpeedUp = TerrainSettings::kProfileShapeC;
} // namespace

void ControlPointProfile::Ctor(rt::List<Vector2>* points, int32_t mode, float shape)
{
    m_mode = mode;
    m_shape = shape;
    std::vector<Vector2> sorted;
    for (int32_t i = 0; i < TE::Deref(points)->get_Count(); ++i)
        sorted.push_back(points->get_Item(i));
    // Evaluate's search relies on ascending x. The stable sort keeps points that compare equal in
    // the order they were given.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](Vector2 a, Vector2 b) { return ControlPointXComparer::Compare(a, b) < 0; });
    m_points = rt::NewObject<rt::List<Vector2>>();
    for (const Vector2& p : sorted)
        m_points->Add(p);
    // Must come before the first read of sorted[0]; at this point m_points is already set to an
    // empty list and m_gaps is not yet assigned.
    if (sorted.empty())
        rt::RaiseIndexOutOfRangeException();

    const int32_t n = static_cast<int32_t>(sorted.size());
    std::vector<Vector2> gaps(static_cast<size_t>(n) + 1);
    // Until the loop below replaces it, y holds the negated distance from the gap's centre to its
    // nearest point. Points at x 0.2 and 0.6 give gaps at 0, 0.4 and 1 with -0.2, -0.2 and -0.4.
    gaps[0] = Vector2{0.0f, -sorted[0].x};
    for (int32_t i = 1; i < n; ++i)
        gaps[i] =
            Vector2{(sorted[i - 1].x + sorted[i].x) * 0.5f, std::fabs(sorted[i].x - sorted[i - 1].x) * -0.5f};
    gaps[n] = Vector2{1.0f, -(1.0f - sorted[n - 1].x)};
    // Found before any y is overwritten, since every gap is scaled against the widest one. For
    // points within 0..1 the spaces add up to 1, so at least one is positive and the division
    // below never has a zero divisor.
    float deepest = gaps[0].y;
    for (const Vector2& g : gaps)
        deepest = g.y < deepest ? g.y : deepest;
    for (int32_t k = 0; k <= n; ++k)
    {
        float height;
        if (k == 0)
            height = sorted[0].y;
        else if (k == n)
            height = sorted[n - 1].y;
        else
            height = TE::Mathf::Min(sorted[k - 1].y, sorted[k].y);
        // The widest gap drops to 0 and a gap of no width keeps the full height. With -0.2 against
        // a deepest of -0.4, the gap keeps half the height of its lower neighbour.
        float depth = ((gaps[k].y - deepest) / -deepest) * height;
        if (mode == kModeLinear)
        {
            // Shape 0.5 leaves the depth alone. Below it the gap sinks, at 0.25 to half its height
            // and at 0 to the ground; above it an inner gap rises towards its lower neighbour and
            // reaches it at 1. The two end gaps do not rise.
            if (shape <= 0.5f)
                depth *= shape * 2.0f;
            else if (k > 0 && k < n)
                depth = TE::Mathf::Lerp(depth, TE::Mathf::Min(sorted[k - 1].y, sorted[k].y),
                                        (shape - 0.5f) * 2.0f);
        }
        gaps[k].y = depth;
    }
    m_gaps = rt::NewObject<rt::List<Vector2>>();
    for (const Vector2& g : gaps)
        m_gaps->Add(g);
}

float ControlPointProfile::Evaluate(float t)
{
    rt::List<Vector2>* points = TE::Deref(m_points);
    const int32_t n = points->get_Count();
    int32_t e = 0;
    // Finds the first point beyond t, which is also the index of the gap before that point.
    // Written as a negated comparison, a NaN t runs on to the last gap.
    while (e < n && !(t < points->get_Item(e).x))
        ++e;
    const Vector2 gap = TE::Deref(m_gaps)->get_Item(e);
    int32_t a;
    // Past the last point only the plateau to the left remains. Otherwise the gap's centre decides
    // between the right and left neighbour; gap 0 is centred at 0, so for t of 0 or more the index
    // does not fall below 0.
    if (e == n)
        a = n - 1;
    else
        a = t >= gap.x ? e : e - 1;
    const Vector2 plateau = points->get_Item(a);
    // Runs from 0 at the gap's centre to 1 at the plateau, on either side. A point at x 1 sampled
    // at t 1 gives 0 / 0, and the NaN test then settles on the gap's height.
    float g = (t - gap.x) / (plateau.x - gap.x);
    if (std::isnan(g))
        g = 0.0f;
    switch (m_mode)
    {
    case kModeLinear:
        return TE::Mathf::Lerp(gap.y, plateau.y, g);
    case kModeSine:
    {
        const float exponent = TE::Mathf::Lerp(kSineExponentLow, kSineExponentHigh, m_shape);
        // At g 0, w is 1 and the sine is -1, which gives the gap's height; at g 1, w is 0 and the
        // plateau is reached. A larger exponent shrinks w sooner and so widens the plateau.
        const float w = TE::Mathf::Pow(1.0f - g, exponent);
        return gap.y + (plateau.y - gap.y) * 0.5f *
                           (TE::Mathf::Sin((1.0f - w) * TE::Mathf::PI - TE::Mathf::PI / 2.0f) + 1.0f);
    }
    case kModeQuadratic:
    {
        const float h = g * TE::Mathf::Lerp(1.0f, kQuadraticSpeedUp, m_shape);
        // Without this cut the square would overshoot the plateau. At shape 1, h passes 1 as soon
        // as g exceeds 0.25.
        if (h > 1.0f)
            return plateau.y;
        return h * h * (plateau.y - gap.y) + gap.y;
    }
    default:
        return 0.0f;
    }
}

void RegisterControlPointProfileClasses(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    const char* ns = game::kGameNamespace;
    using P = ControlPointProfile;
    rt::ClassBuilder<P>(image, ns, "ControlPointProfile", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_points, Pub)
        .TORVO_RT_FIELD(P, m_gaps, Pub)
        .TORVO_RT_FIELD(P, m_mode, Pub)
        .TORVO_RT_FIELD(P, m_shape, Pub)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Evaluate);
    rt::ClassBuilder<StyleShareComparer>(image, ns, "StyleShareComparer", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(StyleShareComparer, Compare);
}
