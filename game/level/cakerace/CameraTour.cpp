/*
 * Flies a camera position and zoom along a list of points on a Catmull-Rom spline, with easing
 * inside each segment. Start picks the list, has Prepare pad it and reset the run, then adjusts
 * the end point to the build configuration and the parts bar. After that Advance is called with
 * the caller's position and zoom, adds the frame time and the pointer state, and leaves the
 * movement to Step until m_finished is set. PathStartPlacer puts its object at the first point of
 * the same path.
 */
#include "game/level/cakerace/CameraTour.h"

#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/hud/ConstructionScreen.h"
#include "game/services/InputLockRegistry.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void CameraTourPath::Ctor()
{
    GameBehaviour::Ctor();
    m_points = rt::NewObject<rt::List<CameraTourPoint*>>();
    m_segment = 1;
    m_speed = 1;
}

// The tour of a running cake race takes precedence over the points set on this component. The list
// is returned itself, not a copy, so Prepare's padding and Start's adjustments change the race
// mode's list.
rt::List<CameraTourPoint*>* CameraTourPath::GetPath()
{
    auto* level = rt::As<LevelManager>(get_LevelController());
    if (TE::Object::op_Implicit(level))
        if (auto* mode = rt::As<CakeRaceMode>(level->get_GameModeData()); mode != nullptr && mode->m_cameraTour != nullptr)
            return mode->m_cameraTour;
    return m_points;
}

void CameraTourPath::Start()
{
    Prepare(GetPath());
    // A tour too short to fly may have an empty list, so this must come before the last point is
    // read.
    if (m_finished)
        return;
    // Prepare appended the last point a second time as the same object, so changing it here moves
    // both the end of the flight and the spline's outer control point. The zoom additions below
    // can add up.
    CameraTourPoint* last = m_points->get_Item(m_points->get_Count() - 1);
    // The build configuration's wider view ends the tour a little further out.
    BuildConfig* config = BuildConfig::get_Instance();
    if (config != nullptr && config->get_Option10())
        last->m_zoom += kWideViewZoom;
    // A parts bar of two or more rows covers more of the view's foot: over a tall grid the tour ends
    // lower and further out, and the bar keeps the rows it has.
    ConstructionScreen* screen = ConstructionScreen::Find();
    if (screen == nullptr)
        return;
    const int32_t rows = screen->GetPartsBarRows();
    if (rows >= kTallBarRows && GridRowCount() >= kTallGridRows)
    {
        last->m_position.y -= kTallBarDrop;
        last->m_zoom += kTallBarZoom;
    }
    screen->SetPartsBarMaxRows(rows);
}

int32_t CameraTourPath::GridRowCount()
{
    auto* level = rt::As<LevelManager>(get_LevelController());
    if (!TE::Object::op_Implicit(level))
        return 0;
    LevelGameMode* mode = level->get_GameModeData();
    // The mode's grid mask, one entry per row, wins over the level's own row count. Without a
    // level the count is 0, which Start does not treat as a tall grid.
    if (mode != nullptr && mode->get_GridMask() != nullptr)
        return mode->get_GridMask()->get_Count();
    return level->get_GridRows();
}

void CameraTourPath::Prepare(rt::List<CameraTourPoint*>* points)
{
    m_points = points != nullptr ? points : rt::NewObject<rt::List<CameraTourPoint*>>();
    m_segment = 1;
    m_elapsed = 0.0f;
    // Advance reads four neighbouring points: a shorter tour has nothing to fly.
    if (m_points->get_Count() < 3)
    {
        m_finished = true;
        return;
    }
    m_finished = false;
    // The first and last points are doubled so that the end segments also have four control
    // points. Three points A, B, C become A, A, B, C, C, flown as the two segments A to B and B to
    // C.
    m_points->Insert(0, m_points->get_Item(0));
    m_points->Add(m_points->get_Item(m_points->get_Count() - 1));
}

// Maps elapsed time t of duration d to a fraction: 1 starts slowly, 2 ends slowly, 3 does both and
// other values are linear. A quarter of the way through, they give 0.0625, 0.4375, 0.125 and 0.25.
// A duration of zero or less counts as complete.
float CameraTourPath::Ease(int32_t easing, float t, float d)
{
    if (d <= 0.0f)
        return 1.0f;
    switch (easing)
    {
    case 1:
        t /= d;
        return t * t;
    case 2:
        t /= d;
        return -t * (t - 2.0f);
    case 3:
        // Time is scaled to 0 to 2 so that each half is its own parabola; they meet at 0.5. At
        // three quarters, t is 1.5 and the second half gives 0.875.
        t /= d / 2.0f;
        if (t < 1.0f)
            return 0.5f * t * t;
        t -= 1.0f;
        return -0.5f * (t * (t - 2.0f) - 1.0f);
    default:
        return t / d;
    }
}

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the tangents.
// Neighbouring segments therefore join without a jump.
float CameraTourPath::CatmullRom(float p0, float p1, float p2, float p3, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

void CameraTourPath::Step(TE::Vector3* position, float* zoom, float deltaTime, bool touchHeld)
{
    if (m_finished)
        return;
    const int32_t count = m_points == nullptr ? 0 : m_points->get_Count();
    // Keeps the four reads from m_segment - 1 to m_segment + 2 inside the list; five is the padded
    // size of the shortest tour Prepare accepts.
    if (count < 5 || m_segment < 1 || m_segment + 2 >= count)
    {
        m_finished = true;
        return;
    }
    // The speed is not set back on release, so one touch hastens the rest of the tour.
    if (touchHeld)
        m_speed = kFastSpeed;
    m_elapsed += deltaTime * static_cast<float>(m_speed);
    // The padded list has count - 3 segments and each gets an equal share of the duration,
    // whatever its length: five entries and 6 seconds give 3 seconds each.
    const float segmentTime = m_duration / static_cast<float>(count - 3);
    CameraTourPoint* target = m_points->get_Item(m_segment + 1);
    bool reached = m_elapsed > segmentTime;
    if (!reached)
    {
        const float dx = position->x - target->m_position.x;
        const float dy = position->y - target->m_position.y;
        // Both place and zoom must be close, so a segment that only zooms is not cut short at its
        // start.
        reached = std::sqrt(dx * dx + dy * dy) < kReachDistance && std::fabs(*zoom - target->m_zoom) < kReachDistance;
    }
    if (reached)
    {
        ++m_segment;
        m_elapsed = 0.0f;
        // The target would now be the appended duplicate, so the flight is over. Position and zoom
        // keep the values of the previous step.
        if (m_segment == count - 2)
        {
            m_finished = true;
            return;
        }
    }
    // Right after a segment change the elapsed time is 0, so this step lands on the point just
    // reached.
    const float t = segmentTime > 0.0f ? Ease(m_easing, m_elapsed, segmentTime) : 0.0f;
    CameraTourPoint* p0 = m_points->get_Item(m_segment - 1);
    CameraTourPoint* p1 = m_points->get_Item(m_segment);
    CameraTourPoint* p2 = m_points->get_Item(m_segment + 1);
    CameraTourPoint* p3 = m_points->get_Item(m_segment + 2);
    position->x = CatmullRom(p0->m_position.x, p1->m_position.x, p2->m_position.x, p3->m_position.x, t);
    position->y = CatmullRom(p0->m_position.y, p1->m_position.y, p2->m_position.y, p3->m_position.y, t);
    *zoom = CatmullRom(p0->m_zoom, p1->m_zoom, p2->m_zoom, p3->m_zoom, t);
}

void CameraTourPath::Advance(TE::Vector3* position, float* zoom)
{
    bool held = false;
    // The instance is asked for only when the registry exists; without it, or without an active
    // pointer, the tour runs at its current speed.
    if (InputLockRegistry::IsInstantiated())
        if (PointerRecord* record = InputLockRegistry::get_Instance()->GetActiveTarget(); record != nullptr)
            held = record->held;
    Step(position, zoom, TE::Time::get_deltaTime(), held);
}

// Works before or after the tour's own Start, since the padding repeats the first point at index
// 0. Only x and y are taken; z stays, and an empty path leaves the object where it is.
void PathStartPlacer::Start()
{
    auto* tour = get_gameObject()->GetComponent<CameraTourPath>();
    if (!TE::Object::op_Implicit(tour))
        return;
    rt::List<CameraTourPoint*>* path = tour->GetPath();
    if (path == nullptr || path->get_Count() == 0)
        return;
    TE::Transform* t = get_transform();
    TE::Vector3 at = t->get_position();
    at.x = path->get_Item(0)->m_position.x;
    at.y = path->get_Item(0)->m_position.y;
    t->set_position(at);
}

void CameraTourPoint::RegisterClass(rt::Image* image)
{
    using P = CameraTourPoint;
    rt::ClassBuilder<P>(image, game::kGameNamespace, "CameraTourPoint", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_position)
        .TORVO_RT_FIELD(P, m_zoom)
        .TORVO_RT_FIELD(P, m_easing)
        .constructor<static_cast<void (P::*)()>(&P::Ctor)>();
}

void CameraTourPath::RegisterClass(rt::Image* image)
{
    using C = CameraTourPath;
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "CameraTourPath", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_easing)
        .TORVO_RT_FIELD(C, m_points)
        .TORVO_RT_FIELD(C, m_duration)
        .TORVO_RT_FIELD(C, m_segment, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_elapsed, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_finished, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_speed, rt::FieldAttr::Private)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, GetPath)
        .TORVO_RT_METHOD(C, Prepare)
        .TORVO_RT_METHOD(C, Advance)
        .TORVO_RT_METHOD(C, get_IsFinished);
    using S = PathStartPlacer;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "PathStartPlacer", rt::TypeAttr::Public)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Start);
}
