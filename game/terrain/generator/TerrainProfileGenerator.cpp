/*
 * Builds a terrain outline inside a rotated rectangle and writes it into a terrain's nodes.
 * BuildProfile mixes up to four height stages by weight into heights that run from 0 at the
 * rectangle's bottom to 1 at its top, then maps them to world points. Generate puts those points
 * into the node list, while Smooth and AssignTextures work on the existing nodes that
 * GetCoveredRange finds in the rectangle. These methods see the terrain only through
 * TerrainProfileTarget, and MeshBuilderTarget connects that interface to the mesh builder. The
 * stages draw from the engine's shared random source, so the order of their draws is part of the
 * result.
 */
#include "game/terrain/generator/TerrainProfileGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Random.h"
#include "game/core/GameConstants.h"
#include "game/terrain/generator/ControlPointProfile.h"
#include "game/terrain/generator/NoiseLines.h"
#include "game/terrain/TerrainGeometry.h"
#include "game/terrain/TerrainMeshBuilder.h"
#include "game/terrain/generator/TerrainParams.h"

namespace TE = TorvoEngine;
using TE::Mathf;
using TE::Vector2;

namespace
{
constexpr float kTiny = TerrainGeometry::kEpsilon;

// The generator's defaults.
constexpr bool kDefaultReplaceAll = TerrainSettings::kGeneratorReplaceAll;
constexpr float kDefaultStep = TerrainSettings::kGeneratorStep;
constexpr Vector2 kDefaultPosition{TerrainSettings::kGeneratorPositionX, TerrainSettings::kGeneratorPositionY};
constexpr Vector2 kDefaultSize{TerrainSettings::kGeneratorSizeX, TerrainSettings::kGeneratorSizeY};
constexpr float kDefaultAngle = TerrainSettings::kGeneratorAngle;

// The preset categories of the four stages.
constexpr int32_t kNoiseCategory = 0;
// The numbers must match the order in which the preset table is built. BuildProfile uses the same
// order for m_weights, so weight 1 belongs to the displacement.
constexpr int32_t kDisplacementCategory = 1;
constexpr int32_t kControlCurveCategory = 2;
constexpr int32_t kWalkCategory = 3;

void Warn(const std::string& text)
{
    TE::Debug::LogWarning(rt::StringNew(text.c_str()));
}

// round(value) + add as a count, kept within 0..limit (NaN and infinities included).
int32_t CountOf(float value, int64_t add, int64_t limit)
{
    // The sum is made in 64 bits, because a rounded value at the top of the 32-bit range plus 1
    // would overflow. A width of 10 with a step of 0.5 gives 20 + 1 = 21.
    const int64_t n = static_cast<int64_t>(Mathf::RoundToInt(value)) + add;
    return static_cast<int32_t>(std::clamp<int64_t>(n, 0, limit));
}

Vector2 Add(Vector2 a, Vector2 b)
{
    return Vector2{a.x + b.x, a.y + b.y};
}
Vector2 Sub(Vector2 a, Vector2 b)
{
    return Vector2{a.x - b.x, a.y - b.y};
}
Vector2 Mul(Vector2 a, float f)
{
    return Vector2{a.x * f, a.y * f};
}
// A positive angle turns counterclockwise with y pointing up: 90 degrees takes (1, 0) to (0, 1).
Vector2 Rotate(Vector2 v, float degrees)
{
    const float r = degrees * Mathf::Deg2Rad;
    const float c = Mathf::Cos(r);
    const float s = Mathf::Sin(r);
    return Vector2{v.x * c - v.y * s, v.x * s + v.y * c};
}
float Distance(Vector2 a, Vector2 b)
{
    const Vector2 d = Sub(a, b);
    return std::sqrt(d.x * d.x + d.y * d.y);
}
} // namespace

// Each preset is a clone from the table, so generators do not share parameter objects and edits
// stay with this one. The user point list and the weights are created here because the methods
// below dereference them without creating them.
void TerrainProfileGenerator::Ctor()
{
    MonoBehaviour::Ctor();
    m_replaceAll = kDefaultReplaceAll;
    m_step = kDefaultStep;
    m_position = kDefaultPosition;
    m_size = kDefaultSize;
    m_angle = kDefaultAngle;
    // A preset of another kind in a stage's category is an invalid cast.
    m_noisePreset = rt::Cast<OctaveNoiseParams>(TerrainParamPresets::GetDefault(kNoiseCategory));
    m_controlPointPreset =
        rt::Cast<ControlCurveParams>(TerrainParamPresets::GetDefault(kControlCurveCategory));
    m_displacementPreset = rt::Cast<MidpointParams>(TerrainParamPresets::GetDefault(kDisplacementCategory));
    m_walkPreset = rt::Cast<AngleWalkParams>(TerrainParamPresets::GetDefault(kWalkCategory));
    m_userPoints = rt::NewObject<rt::List<TerrainControlPoint*>>();
    m_weights = rt::NewArray<float>(kGeneratorCount);
}

// The extra 1 counts the point at the far end: 20 steps need 21 points. The division is not
// guarded here; BuildProfile checks the step first and holds the count to 2..kMaxPoints.
int32_t TerrainProfileGenerator::GetPointCount()
{
    return CountOf(m_size.x / m_step, 1, std::numeric_limits<int32_t>::max());
}

// Rotates first and moves second, so the rectangle turns about its own centre, which is
// m_position. WorldToLocal has to undo the two in reverse order.
Vector2 TerrainProfileGenerator::LocalToWorld(Vector2 local)
{
    return Add(Rotate(local, m_angle), m_position);
}

Vector2 TerrainProfileGenerator::WorldToLocal(Vector2 world)
{
    return Rotate(Sub(world, m_position), -m_angle);
}

// The frame has its origin at the centre: a size of 10 by 4 gives x from -5 to 5 and y from -2 to
// 2.
TE::Rect TerrainProfileGenerator::GetLocalRect()
{
    return TE::Rect{-m_size.x / 2.0f, -m_size.y / 2.0f, m_size.x, m_size.y};
}

// The order is bottom left, top left, top right, bottom right, which is clockwise for positive
// sizes. IsInsidePolygon depends on that direction, and BuildProfile uses corners 0, 1 and 3 by
// index.
rt::Array<Vector2>* TerrainProfileGenerator::GetCorners()
{
    const float w = m_size.x / 2.0f;
    const float h = m_size.y / 2.0f;
    auto* corners = rt::NewArray<Vector2>(4);
    (*corners)[0] = LocalToWorld(Vector2{-w, -h});
    (*corners)[1] = LocalToWorld(Vector2{-w, h});
    (*corners)[2] = LocalToWorld(Vector2{w, h});
    (*corners)[3] = LocalToWorld(Vector2{w, -h});
    return corners;
}

// The upright box around the rotated corners, so it is larger than the rectangle unless the angle
// is a multiple of 90 degrees.
TE::Rect TerrainProfileGenerator::GetBounds()
{
    rt::Array<Vector2>& c = *GetCorners();
    float xMin = c[0].x, xMax = c[0].x, yMin = c[0].y, yMax = c[0].y;
    for (const Vector2& p : c)
    {
        xMin = Mathf::Min(xMin, p.x);
        xMax = Mathf::Max(xMax, p.x);
        yMin = Mathf::Min(yMin, p.y);
        yMax = Mathf::Max(yMax, p.y);
    }
    return TE::Rect::MinMaxRect(xMin, yMin, xMax, yMax);
}

// Raises the sizes to a small positive minimum before anything uses them, as BuildControlPoints
// divides by the rectangle's width and height. User points outside the rectangle are then moved to
// its nearest edge.
void TerrainProfileGenerator::ClampToBounds()
{
    m_size.x = Mathf::Max(m_size.x, kTiny);
    m_size.y = Mathf::Max(m_size.y, kTiny);
    const TE::Rect r = GetLocalRect();
    for (int32_t i = 0; i < TE::Deref(m_userPoints)->get_Count(); ++i)
    {
        TerrainControlPoint* point = TE::Deref(m_userPoints->get_Item(i));
        // Clamping happens in the rectangle's own frame, where its sides are parallel to the axes.
        // The same limits in world coordinates would be wrong for a rotated rectangle.
        Vector2 local = WorldToLocal(Vector2{point->m_x, point->m_y});
        local.x = Mathf::Clamp(local.x, r.x, r.x + r.width);
        local.y = Mathf::Clamp(local.y, r.y, r.y + r.height);
        const Vector2 world = LocalToWorld(local);
        point->m_x = world.x;
        point->m_y = world.y;
    }
}

// Stretches the values in place to 0..1 and returns their old range: {2, 4, 6} becomes {0, 0.5, 1}
// and returns 4. Flat or empty input is left as it is and returns kTiny, so the result can be used
// as a divisor.
float TerrainProfileGenerator::Normalize(rt::Array<float>* values)
{
    rt::Array<float>& v = *TE::Deref(values);
    if (v.Length() == 0)
        return kTiny;
    float lo = v[0];
    float hi = v[0];
    for (float x : v)
    {
        lo = Mathf::Min(lo, x);
        hi = Mathf::Max(hi, x);
    }
    const float range = hi - lo;
    if (range <= kTiny)
        return kTiny;
    for (float& x : v)
        x = (x - lo) / range;
    return range;
}

// Produces control points in 0..1 of the rectangle, user points first and random ones after them.
// The count includes the user points: 5 wanted with 3 placed by hand draws 2 more, and 6 placed by
// hand draws none. At least 2 and at most kMaxPoints are aimed for, but user points are never
// dropped.
rt::List<Vector2>* TerrainProfileGenerator::BuildControlPoints(int32_t count, bool useUserPoints, float share,
                                                               TE::Rect rect)
{
    auto* points = rt::NewObject<rt::List<Vector2>>();
    bool rescale = true;
    if (useUserPoints)
        for (int32_t i = 0; i < TE::Deref(m_userPoints)->get_Count(); ++i)
        {
            TerrainControlPoint* user = TE::Deref(m_userPoints->get_Item(i));
            // User points are kept in world coordinates; the rectangle is in its own frame.
            const Vector2 local = WorldToLocal(Vector2{user->m_x, user->m_y});
            const Vector2 mapped{(local.x - rect.x) / rect.width, (local.y - rect.y) / rect.height};
            // A user point at the very top already marks the full height, so the random points
            // then keep the heights they were drawn with.
            if (Mathf::Approximately(mapped.y, 1.0f))
                rescale = false;
            points->Add(mapped);
        }
    // Marks where the random points begin. The rescaling below starts here, so hand-placed points
    // keep their exact heights.
    const int32_t firstRandom = points->get_Count();
    const int32_t wanted = std::min(std::max(count, 2), kMaxPoints);
    while (points->get_Count() < wanted)
    {
        // The order of draws matters: the decision, then a height only for a raised point, then x.
        // Changing it, or drawing a height for the low points as well, would give another terrain
        // for the same random state.
        const float draw = TE::Random::get_value();
        const float y = share >= draw ? TE::Random::get_value() : 0.0f;
        const float x = TE::Random::get_value();
        points->Add(Vector2{x, y});
    }
    if (rescale)
    {
        float top = 0.0f;
        for (int32_t i = firstRandom; i < points->get_Count(); ++i)
            top = Mathf::Max(top, points->get_Item(i).y);
        // Divides by the highest random point so that it reaches 1: heights 0, 0.4 and 0.8 become
        // 0, 0.5 and 1. When all points are low there is nothing to scale, and the test avoids a
        // division by 0.
        if (top > kTiny)
            for (int32_t i = firstRandom; i < points->get_Count(); ++i)
            {
                Vector2 p = points->get_Item(i);
                p.y /= top;
                points->set_Item(i, p);
            }
    }
    return points;
}

// Like the other fill methods, it needs at least two entries in scratch because it divides by n -
// 1; BuildProfile makes sure of that.
bool TerrainProfileGenerator::FillOctaveNoise(rt::Array<float>* scratch)
{
    rt::Array<float>& s = *TE::Deref(scratch);
    const int32_t n = s.Length();
    OctaveNoiseParams* p = TE::Deref(m_noisePreset);
    // The noise line spans the whole profile, so the number of samples grows with the width. The
    // lower bound of 2 gives it both a start and an end.
    const int32_t samples =
        std::max(CountOf(p->m_frequency * m_size.x, 1, OctaveNoiseLine::kMaxResolution), int32_t{2});
    auto* line = rt::NewObject<OctaveNoiseLine>(p->m_octaves, samples, 1.0f, p->m_persistence);
    line->Randomize();
    for (int32_t k = 0; k < n; ++k)
        s[k] = line->Sample(static_cast<float>(k) / static_cast<float>(n - 1));
    return true;
}

// Returns whether the caller may normalise the result. With user points it returns false, since
// stretching the line would move it off the points that the user placed.
bool TerrainProfileGenerator::FillMidpoint(rt::Array<float>* scratch)
{
    rt::Array<float>& s = *TE::Deref(scratch);
    const int32_t n = s.Length();
    MidpointParams* p = TE::Deref(m_displacementPreset);
    rt::List<Vector2>* fixed = nullptr;
    // Asking for exactly as many points as the user placed adds random ones only when there are
    // fewer than two. With a share of 0 those lie at height 0, unless the draw itself is exactly
    // 0.
    if (p->m_useControlPoints)
        fixed = BuildControlPoints(TE::Deref(m_userPoints)->get_Count(), true, 0.0f, GetLocalRect());
    // The divisor is the feature length in world units, so BuildProfile rejects a feature size
    // that is not positive before this runs. With n = 101, a size of 0.025 and a width of 100, 101
    // / 2.5 rounds to 40.
    const int32_t divisions = CountOf(static_cast<float>(n) / (p->m_featureSize * m_size.x), 0,
                                      std::numeric_limits<int32_t>::max());
    auto* line = rt::NewObject<MidpointDisplacementLine>(n, divisions, fixed, p->m_roughness);
    line->Generate();
    // Without the later normalisation, the clamp is what holds a line with fixed points inside the
    // rectangle.
    for (int32_t k = 0; k < n; ++k)
        s[k] = p->m_useControlPoints ? Mathf::Clamp01(line->Get(k)) : line->Get(k);
    return !p->m_useControlPoints;
}

// The heights are used as the profile returns them, without a Normalize of this stage, because
// BuildControlPoints has already scaled the random points. The result tells BuildProfile whether
// the final mix may be stretched.
bool TerrainProfileGenerator::FillControlPoints(rt::Array<float>* scratch)
{
    rt::Array<float>& s = *TE::Deref(scratch);
    const int32_t n = s.Length();
    ControlCurveParams* p = TE::Deref(m_controlPointPreset);
    const int32_t count = CountOf(p->m_frequency * m_size.x, 0, kMaxPoints);
    rt::List<Vector2>* points =
        BuildControlPoints(count, p->m_useUserPoints, p->m_raisedShare, GetLocalRect());
    auto* profile = rt::NewObject<ControlPointProfile>(points, p->m_mode, p->m_shape);
    for (int32_t k = 0; k < n; ++k)
        s[k] = profile->Evaluate(static_cast<float>(k) / static_cast<float>(n - 1));
    return !p->m_useUserPoints;
}

// A walk from left to right whose slope angle is changed at random, mostly near the borders
// between features. The angles array is optional; when given, it receives the angle of each step
// from index 1 on.
bool TerrainProfileGenerator::FillAngleWalk(rt::Array<float>* scratch, rt::Array<float>* angles)
{
    rt::Array<float>& s = *TE::Deref(scratch);
    const int32_t n = s.Length();
    AngleWalkParams* p = TE::Deref(m_walkPreset);
    const float last = static_cast<float>(n - 1);
    // The length of one feature as a share of the profile: a feature length of 0.5 at a width of
    // 10 gives 1 / 5 = 0.2, or five features. A product between 0 and 1 is held to one feature
    // over the whole profile.
    const float f = Mathf::Clamp01(1.0f / (p->m_featureLength * m_size.x));
    const float step = m_size.x / last;
    s[0] = 0.5f;
    float lo = 0.5f;
    float hi = 0.5f;
    float a = 0.0f;
    for (int32_t k = 1; k < n; ++k)
    {
        const float u = std::fmod(static_cast<float>(k) / last, f);
        // The distance to the nearer feature border, from 0 at a border to f / 2 in the middle.
        const float w = Mathf::Min(u, f - u);
        // The high power keeps turns close to the borders: it is 1 at a border, about 0.001 a
        // quarter of the way into the feature and 0 in the middle, where the slope stays as it
        // was.
        const float envelope = Mathf::Pow(1.0f - 2.0f * w / f, 10.0f);
        const float r = TE::Random::get_value();
        // The random term runs from -1 to 1, so the walk turns up or down equally. Adding 180,
        // wrapping at 360 and subtracting 180 keeps the angle in -180..180: 190 becomes -170.
        const float turned =
            Mathf::Repeat(a + step * envelope * p->m_steepness * (2.0f * r - 1.0f) + 180.0f, 360.0f) - 180.0f;
        // Limits the slope before Tan is taken, as the tangent grows without bound towards 90
        // degrees.
        const float angle = Mathf::Clamp(turned, -kMaxWalkAngle, kMaxWalkAngle);
        const float candidate = s[k - 1] + Mathf::Tan(angle * 0.017453292f) / last;
        // The allowed height range widens in proportion to the distance walked and reaches half of
        // kWalkLimit minus the margin at the end. This keeps an early steep stretch from using up
        // the whole range.
        const float band = (1.0f / last) * static_cast<float>(k) * (kWalkLimit - p->m_margin) * 0.5f;
        // The limits come from the lowest and highest values so far, so a new value may lie at
        // most one band above the lowest and one below the highest.
        s[k] = Mathf::Clamp(candidate, hi - band, lo + band);
        lo = Mathf::Min(lo, s[k]);
        hi = Mathf::Max(hi, s[k]);
        // After a clamped step the walk goes on level. Keeping the old angle would press it
        // against the limit again and again.
        a = s[k] == candidate ? angle : 0.0f;
        if (angles != nullptr)
            (*angles)[k] = angle;
    }
    return true;
}

// Returns the world points of the profile, or null after a warning when the settings cannot give
// one. All checks come before the arrays are allocated and before any random draw.
rt::Array<Vector2>* TerrainProfileGenerator::BuildProfile()
{
    // Written as a negated comparison so that NaN, which fails every comparison, is rejected too.
    if (!(m_step > 0.0f) || !std::isfinite(m_step))
    {
        Warn("Terrain profile: the step must be positive (" + std::to_string(m_step) + "); the nodes stay");
        return nullptr;
    }
    // At least two points with a positive step also means that the width is positive, which the
    // divisions in the fill methods need.
    const int32_t n = GetPointCount();
    if (n < 2 || n > kMaxPoints)
    {
        Warn("Terrain profile: " + std::to_string(n) + " points, outside 2.." + std::to_string(kMaxPoints) +
             "; the nodes stay");
        return nullptr;
    }
    rt::Array<float>& weights = *TE::Deref(m_weights);
    // The weights are relative. With 3 and 1, the stages count for 0.75 and 0.25 of the mix.
    float total = 0.0f;
    for (int32_t j = 0; j < kGeneratorCount; ++j)
        total += weights[j];
    // A total of 0 would be a divisor below, so no stage runs and the profile is a level line at
    // half height. Weights of 1 and -1 cancel out and end there as well.
    const bool runs = total != 0.0f;
    if (runs && weights[1] != 0.0f && !(TE::Deref(m_displacementPreset)->m_featureSize > 0.0f))
    {
        Warn("Terrain profile: the displacement's feature size must be positive; the nodes stay");
        return nullptr;
    }

    // Starts on the middle line. Each stage adds only its deviation from 0.5, so a stage that is
    // flat at 0.5 changes nothing.
    auto* heights = rt::NewArray<float>(n);
    for (float& h : *heights)
        h = 0.5f;
    auto* scratch = rt::NewArray<float>(n);
    bool allNormalised = true;
    for (int32_t j = 0; j < kGeneratorCount; ++j)
    {
        // A stage without weight is skipped before it draws any random numbers, so changing its
        // parameters does not affect the others.
        if (!runs || weights[j] == 0.0f)
            continue;
        bool result = true;
        switch (j)
        {
        case 0:
            FillOctaveNoise(scratch);
            Normalize(scratch);
            break;
        case 1:
            result = FillMidpoint(scratch);
            if (result)
                Normalize(scratch);
            // One stage tied to user points is enough to switch off the final stretch, because
            // that would shift the heights of the whole mix.
            allNormalised = allNormalised && result;
            break;
        case 2:
            result = FillControlPoints(scratch);
            allNormalised = allNormalised && result;
            break;
        default:
            FillAngleWalk(scratch, nullptr);
            Normalize(scratch);
            break;
        }
        // A stage value of 1 with a weight of 3 out of 4 adds (1 - 0.5) * 0.75 = 0.375. The
        // scratch array is reused by the next stage, so this must happen before the loop goes on.
        for (int32_t k = 0; k < n; ++k)
            (*heights)[k] += ((*scratch)[k] - 0.5f) * weights[j] / total;
    }
    // Mixing pulls the heights towards the middle, and this stretches them back to the full height
    // of the rectangle. A level line passes through unchanged.
    if (allNormalised)
        Normalize(heights);

    rt::Array<Vector2>& c = *GetCorners();
    // The left side of the rectangle as a vector. Each point starts on the bottom edge at share t
    // and moves along this vector by its height, so the rotation is already included.
    const Vector2 rise = Sub(c[1], c[0]);
    auto* points = rt::NewArray<Vector2>(n);
    for (int32_t k = 0; k < n; ++k)
    {
        const float t = static_cast<float>(k) / static_cast<float>(n - 1);
        (*points)[k] = Add(Add(Mul(c[0], 1.0f - t), Mul(c[3], t)), Mul(rise, (*heights)[k]));
    }
    return points;
}

// A rejected profile leaves the nodes, the closed flag and the meshes untouched. Otherwise the
// rebuild comes last, after both the nodes and the flag have been set.
void TerrainProfileGenerator::Generate(TerrainProfileTarget& terrain)
{
    rt::Array<Vector2>* points = BuildProfile();
    if (points == nullptr)
        return;
    ApplyPoints(terrain, points, m_replaceAll);
    terrain.SetClosed(false);
    terrain.RebuildAll();
}

// ReplaceNodes takes an inclusive range, and a last index one below the first inserts without
// removing. So (0, -1) puts the points in front and (count, count - 1) puts them at the end.
void TerrainProfileGenerator::ApplyPoints(TerrainProfileTarget& terrain, rt::Array<Vector2>* points,
                                          bool replaceAll)
{
    rt::Array<Vector2>& p = *TE::Deref(points);
    const int32_t count = terrain.GetNodeCount();
    if (replaceAll)
    {
        terrain.ReplaceNodes(points, 0, count - 1);
        return;
    }
    rt::Array<int32_t>& range = *GetCoveredRange(terrain);
    if (range[0] != -2)
    {
        // The range can also be an insertion: when the segment between nodes 4 and 5 passes right
        // through the rectangle, it is {5, 4} and the profile goes between them.
        terrain.ReplaceNodes(points, range[0], range[1]);
        return;
    }
    // No node inside: the profile joins the nearer end (an empty terrain takes it as it is).
    if (count == 0 || p.Length() == 0)
    {
        terrain.ReplaceNodes(points, 0, -1);
        return;
    }
    // Compares the ends that would be joined: the profile's last point with the first node, and
    // its first point with the last node. With equal distances the profile goes at the end.
    const float toFirst = Distance(terrain.GetNodePosition(0), p[p.Length() - 1]);
    const float toLast = Distance(terrain.GetNodePosition(count - 1), p[0]);
    if (toFirst < toLast)
        terrain.ReplaceNodes(points, 0, -1);
    else
        terrain.ReplaceNodes(points, count, count - 1);
}

// Finds the first and last node index that the rectangle covers, or -2 for both when the line does
// not touch it. The searches run inwards from the two ends of the line, so if the line leaves the
// rectangle and returns, the outside nodes in between belong to the range too.
rt::Array<int32_t>* TerrainProfileGenerator::GetCoveredRange(TerrainProfileTarget& terrain)
{
    rt::Array<Vector2>* corners = GetCorners();
    const int32_t count = terrain.GetNodeCount();
    auto* range = rt::NewArray<int32_t>(2);
    (*range)[0] = (*range)[1] = -2;
    if (count == 0)
        return range;
    // Reads node i + 1 as well, so both loops stop short of the last node.
    const auto crosses = [&](int32_t i)
    {
        return TerrainGeometry::PolygonCrossesSegment(corners, terrain.GetNodePosition(i),
                                                      terrain.GetNodePosition(i + 1));
    };
    if (TerrainGeometry::IsInsidePolygon(corners, terrain.GetNodePosition(0)))
        (*range)[0] = 0;
    else
        for (int32_t i = 0; i + 1 < count; ++i)
            if (crosses(i))
            {
                (*range)[0] = i + 1;
                break;
            }
    if (TerrainGeometry::IsInsidePolygon(corners, terrain.GetNodePosition(count - 1)))
        (*range)[1] = count - 1;
    else
        for (int32_t i = count - 2; i >= 0; --i)
            if (crosses(i))
            {
                (*range)[1] = i;
                break;
            }
    return range;
}

// Smooths the heights of the covered nodes in the rectangle's frame, so that with a rotated
// rectangle "up" follows its angle. The first and last covered nodes keep their heights, which
// preserves the joins to the rest of the terrain.
void TerrainProfileGenerator::Smooth(TerrainProfileTarget& terrain)
{
    rt::Array<int32_t>& range = *GetCoveredRange(terrain);
    const int32_t first = range[0];
    const int32_t last = range[1];
    // Fewer than two covered nodes leave nothing to smooth, and the terrain is not rebuilt. This
    // also catches an insertion range, where the last index is below the first.
    if (first == -2 || last == -2 || last - first <= 0)
        return;
    const int32_t n = last - first + 1;
    std::vector<float> h(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        h[i] = WorldToLocal(terrain.GetNodePosition(first + i)).y;
    for (int32_t pass = 0; pass < m_smoothingPasses; ++pass)
    {
        // Each pass reads from a copy, so a node is not averaged with a neighbour already changed
        // in that pass. A node weighs half and each neighbour a quarter: 0, 4, 0 gives 2 in the
        // middle.
        const std::vector<float> previous = h;
        for (int32_t i = 1; i + 1 < n; ++i)
            h[i] = ((previous[i - 1] + previous[i + 1]) / 2.0f + previous[i]) / 2.0f;
    }
    for (int32_t i = 0; i < n; ++i)
    {
        // Only the local height is replaced. The position along the rectangle is read again from
        // the node, so the spacing of the nodes is kept.
        Vector2 local = WorldToLocal(terrain.GetNodePosition(first + i));
        local.y = h[i];
        terrain.SetNodePosition(first + i, LocalToWorld(local));
    }
    terrain.RebuildAll();
}

// Gives each covered node a style by its height in the rectangle and then overrides it on steep
// stretches. Without one weight entry per terrain style it returns before changing or rebuilding
// anything.
void TerrainProfileGenerator::AssignTextures(TerrainProfileTarget& terrain)
{
    if (m_styleWeights == nullptr || m_styleWeights->get_Count() != terrain.GetStyleCount())
        return;
    // The largest weight becomes the threshold 1, so that style can serve nodes up to the top
    // edge: weights 2 and 4 become 0.5 and 1. Styles with a weight of 0 or less take no part.
    float top = 0.0f;
    for (rt::KeyValuePair<int32_t, float> entry : *m_styleWeights)
        top = Mathf::Max(top, entry.Value);
    std::vector<rt::KeyValuePair<int32_t, float>> pairs;
    if (top > 0.0f)
        for (rt::KeyValuePair<int32_t, float> entry : *m_styleWeights)
            if (entry.Value > 0.0f)
                pairs.push_back({entry.Key, entry.Value / top});
    StyleShareComparer comparer{};
    // The order decides the result, as each node takes the first pair whose threshold reaches its
    // height. The stable sort keeps pairs that compare as equal in the order of the weight list.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [&comparer](auto a, auto b) { return comparer.Compare(a, b) < 0; });

    rt::Array<int32_t>& range = *GetCoveredRange(terrain);
    const int32_t first = range[0];
    const int32_t last = range[1];
    if (first != -2 && last != -2)
    {
        const float height = m_size.y;
        for (int32_t i = 0; i <= last - first; ++i)
        {
            const int32_t node = first + i;
            const Vector2 local = WorldToLocal(terrain.GetNodePosition(node));
            // 0 at the bottom edge and 1 at the top: with a height of 10, a local y of 0 gives
            // 0.5. A covered node above the top edge exceeds every threshold and keeps its style.
            const float share = (local.y + height / 2.0f) / height;
            for (const auto& pair : pairs)
                if (pair.Value >= share)
                {
                    terrain.SetNodeStyle(node, pair.Key);
                    break;
                }
            // The slope test needs a neighbour on both sides within the range, so the first and
            // last covered nodes keep the style chosen by height.
            if (i > 0 && i < last - first)
            {
                const Vector2 before = WorldToLocal(terrain.GetNodePosition(node - 1));
                const Vector2 after = WorldToLocal(terrain.GetNodePosition(node + 1));
                const float a1 = Mathf::Atan2(local.y - before.y, local.x - before.x) * 57.29578f;
                const float a2 = Mathf::Atan2(after.y - local.y, after.x - local.x) * 57.29578f;
                // Both adjoining segments must be steep in the same direction. With a limit of 60,
                // slopes of 70 and 65 count, while a peak with 70 and -65 does not. This runs
                // after the choice by height and so wins over it.
                if ((a1 >= m_steepAngle && a2 >= m_steepAngle) ||
                    (a1 <= -m_steepAngle && a2 <= -m_steepAngle))
                    terrain.SetNodeStyle(node, m_steepStyle);
            }
        }
    }
    // Only styles have changed, so the node check and the bounds are left out. It runs even when
    // no node was covered.
    terrain.RebuildLooks();
}

namespace
{
// The generator's view of a terrain component: node positions, styles, replacement and rebuilds.
class MeshBuilderTarget final : public TerrainProfileTarget
{
public:
    explicit MeshBuilderTarget(TerrainMeshBuilder& terrain) : m_terrain(terrain) {}
    // A terrain without a node list counts as empty, so the methods above take their early exits
    // or insert at 0 without reading a node.
    int32_t GetNodeCount() override { return m_terrain.m_nodes != nullptr ? m_terrain.m_nodes->get_Count() : 0; }
    TE::Vector2 GetNodePosition(int32_t index) override
    {
        return TE::Deref(Nodes()->get_Item(index))->get_Position();
    }
    // Writes the coordinates only. The meshes keep the old shape until the caller runs a rebuild,
    // which Smooth does once after its loop.
    void SetNodePosition(int32_t index, TE::Vector2 position) override
    {
        TerrainNode* node = TE::Deref(Nodes()->get_Item(index));
        node->m_x = position.x;
        node->m_y = position.y;
    }
    void SetNodeStyle(int32_t index, int32_t style) override { TE::Deref(Nodes()->get_Item(index))->m_style = style; }
    int32_t GetStyleCount() override { return m_terrain.m_styles != nullptr ? m_terrain.m_styles->get_Count() : 0; }
    void ReplaceNodes(rt::Array<TE::Vector2>* points, int32_t first, int32_t last) override
    {
        m_terrain.ReplaceNodes(points, first, last);
    }
    void SetClosed(bool closed) override { m_terrain.m_closed = closed; }
    // The nodes are validated before the bounds and the meshes are made from them, and the
    // materials are built before the meshes.
    void RebuildAll() override
    {
        m_terrain.ValidateNodes();
        m_terrain.UpdateBounds();
        m_terrain.BuildMaterials();
        m_terrain.BuildMeshes();
    }
    void RebuildLooks() override
    {
        m_terrain.BuildMaterials();
        m_terrain.BuildMeshes();
    }

private:
    rt::List<TerrainNode*>* Nodes() { return TE::Deref(m_terrain.m_nodes); }
    TerrainMeshBuilder& m_terrain;
};
} // namespace

// Looks up the component on the same game object when the stored reference counts as null, and
// keeps it for later calls. The result can still be null when there is no such component, so the
// callers below pass it through Deref.
TerrainMeshBuilder* TerrainProfileGenerator::GetTerrain()
{
    if (TE::Object::RtIsNull(m_terrain))
        m_terrain = get_gameObject()->GetComponent<TerrainMeshBuilder>();
    return m_terrain;
}

// The entry point for scripts, registered as "Generate". The adapter only refers to the terrain
// and lives for this one call.
void TerrainProfileGenerator::GenerateTerrain()
{
    MeshBuilderTarget target(*TE::Deref(GetTerrain()));
    Generate(target);
}

void TerrainProfileGenerator::SmoothTerrain()
{
    MeshBuilderTarget target(*TE::Deref(GetTerrain()));
    Smooth(target);
}

void TerrainProfileGenerator::AssignTerrainTextures()
{
    MeshBuilderTarget target(*TE::Deref(GetTerrain()));
    AssignTextures(target);
}

// The three entry points are registered under the shorter names of the overloads that take a
// target, and those overloads themselves are not registered. A new generator setting needs its own
// field line here to be known to the runtime.
void TerrainProfileGenerator::RegisterClass(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    using G = TerrainProfileGenerator;
    rt::ClassBuilder<G, TE::MonoBehaviour>(image, game::kGameNamespace, "TerrainProfileGenerator",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(G, m_replaceAll, Pub)
        .TORVO_RT_FIELD(G, m_step, Pub)
        .TORVO_RT_FIELD(G, m_position, Pub)
        .TORVO_RT_FIELD(G, m_size, Pub)
        .TORVO_RT_FIELD(G, m_angle, Pub)
        .TORVO_RT_FIELD(G, m_noisePreset, Pub)
        .TORVO_RT_FIELD(G, m_controlPointPreset, Pub)
        .TORVO_RT_FIELD(G, m_displacementPreset, Pub)
        .TORVO_RT_FIELD(G, m_walkPreset, Pub)
        .TORVO_RT_FIELD(G, m_userPoints, Pub)
        .TORVO_RT_FIELD(G, m_weights, Pub)
        .TORVO_RT_FIELD(G, m_smoothingPasses, Pub)
        .TORVO_RT_FIELD(G, m_steepStyle, Pub)
        .TORVO_RT_FIELD(G, m_steepAngle, Pub)
        .TORVO_RT_FIELD(G, m_styleWeights, Pub)
        .TORVO_RT_FIELD(G, m_terrain, rt::FieldAttr::Private)
        .constructor<&G::Ctor>()
        .TORVO_RT_METHOD(G, GetTerrain)
        .method<&G::GenerateTerrain>("Generate")
        .method<&G::SmoothTerrain>("Smooth")
        .method<&G::AssignTerrainTextures>("AssignTextures")
        .TORVO_RT_METHOD(G, GetPointCount)
        .TORVO_RT_METHOD(G, LocalToWorld)
        .TORVO_RT_METHOD(G, WorldToLocal)
        .TORVO_RT_METHOD(G, GetLocalRect)
        .TORVO_RT_METHOD(G, GetCorners)
        .TORVO_RT_METHOD(G, GetBounds)
        .TORVO_RT_METHOD(G, ClampToBounds)
        .TORVO_RT_METHOD(G, Normalize, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
