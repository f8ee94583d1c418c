/*
 * Moves a camera's position and orthographic size along a list of points, one step per call of
 * Advance. The caller passes both in each frame; the path itself keeps only the elapsed time and
 * the finished flag. Nothing here resets those two, so an object plays its path once.
 */
#include "game/level/CameraPath.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void CameraPathPoint::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<CameraPathPoint>(image, game::kGameNamespace, "CameraPathPoint",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(CameraPathPoint, m_x, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(CameraPathPoint, m_y, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(CameraPathPoint, m_size, rt::FieldAttr::Public)
        .constructor<&CameraPathPoint::Ctor>();
}

void CameraPath::Ctor()
{
    m_points = rt::NewObject<rt::List<CameraPathPoint*>>();
    m_duration = 1.0f;
    GameBehaviour::Ctor();
}

void CameraPath::Advance(TorvoEngine::Vector3* position, float* size, bool pressed)
{
    // An empty path finishes on its first call and leaves the camera alone.
    const int32_t n = m_points->get_Count();
    if (m_finished || n == 0)
    {
        m_finished = true;
        return;
    }
    m_time += TorvoEngine::Time::get_deltaTime() * (pressed ? kPressSpeedUp : 1.0f);
    // Durations under one second, zero included, count as one second, so the division below has a
    // usable divisor.
    const float duration = std::max(m_duration, 1.0f);
    if (m_time >= duration)
    {
        m_finished = true;
        return;
    }
    // Even time on every leg between two points.
    const float along = m_time / duration * static_cast<float>(std::max(n - 1, 1));
    // With 3 points, duration 4 and time 3, along is 1.5: leg 1, f 0.5, halfway between the second
    // and third points. The cap at n - 2 keeps leg + 1 a valid index if rounding lifts along to n
    // - 1. A single point gives leg 0 and f 0.
    const int32_t leg = std::min(static_cast<int32_t>(std::floor(along)), std::max(n - 2, 0));
    const float f = n > 1 ? along - static_cast<float>(leg) : 0.0f;
    CameraPathPoint* a = m_points->get_Item(leg);
    CameraPathPoint* b = m_points->get_Item(std::min(leg + 1, n - 1));
    position->x = a->m_x + (b->m_x - a->m_x) * f;
    position->y = a->m_y + (b->m_y - a->m_y) * f;
    *size = a->m_size + (b->m_size - a->m_size) * f;
}

void CameraPath::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<CameraPath, GameBehaviour>(image, game::kGameNamespace, "CameraPath",
                                                rt::TypeAttr::Public)
        .TORVO_RT_FIELD(CameraPath, m_points, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(CameraPath, m_duration, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(CameraPath, m_finished, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(CameraPath, m_time, rt::FieldAttr::Private)
        .constructor<&CameraPath::Ctor>()
        .TORVO_RT_METHOD(CameraPath, get_IsFinished)
        .TORVO_RT_METHOD(CameraPath, get_Points)
        .TORVO_RT_METHOD(CameraPath, Advance);
}
