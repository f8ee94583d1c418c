/*
 * Animates two kinds of scene object by writing their transforms each frame. RealtimeSpinner
 * measures its own time steps from the real-time clock, while FlyingDebris uses the scaled frame
 * time and stays still until Launch has set its motion and lifetime.
 */
#include "game/vehicle/common/SmallVisuals.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void RealtimeSpinner::Ctor()
{
    // 90 degrees a second is a full turn every four seconds.
    m_degreesPerSecond = 90.0f;
}

void RealtimeSpinner::Update()
{
    // The step is a difference of clock readings, so a pause in updates is made up in one turn:
    // after 10 seconds without Update, the default speed turns the object 900 degrees at once.
    const float now = Time::get_realtimeSinceStartup();
    get_transform()->Rotate(Vector3{0.0f, 0.0f, -1.0f}, (now - m_lastRealtime) * m_degreesPerSecond, Space::Self);
    m_lastRealtime = now;
}

void FlyingDebris::Launch(float x, float y, float z, float spin, float lifetime)
{
    m_velocity = Vector3{x, y, z};
    m_spin = spin;
    m_lifetime = lifetime;
    m_launched = true;
    auto* data = rt::As<GameData>(get_GameData());
    // Without an audio manager or game data the launch is merely silent; the flight has already
    // been set up.
    if (GameAudioManager::IsInstantiated() && data != nullptr)
        GameAudioManager::get_Instance()->SpawnAudioSourceAt(data->m_debrisSound,
                                                             get_transform()->get_position());
}

void FlyingDebris::Update()
{
    if (!m_launched)
        return;
    const float dt = Time::get_deltaTime();
    Transform* own = get_transform();
    // The downward term is 9.81 times dt squared. At a dt of 0.02 it adds a drop of about 0.0039
    // per frame, and the same again the next frame, because m_velocity stays as launched.
    own->set_position(own->get_position() + (m_velocity + Vector3{0.0f, -1.0f, 0.0f} * (dt * 9.81f)) * dt);
    // Multiplying on the right turns the object about its own forward axis, by m_spin degrees a
    // second.
    own->set_rotation(own->get_rotation() * Quaternion::AngleAxis(dt * m_spin, Vector3{0.0f, 0.0f, 1.0f}));
    m_lifetime -= dt;
    // Tested after the move, so a lifetime of 0 or less still gets one frame of motion.
    if (m_lifetime <= 0.0f)
        Object::Destroy(get_gameObject());
}

void RealtimeSpinner::RegisterClass(rt::Image* image)
{
    using S = RealtimeSpinner;
    rt::ClassBuilder<S, MonoBehaviour>(image, game::kGameNamespace, "RealtimeSpinner",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_degreesPerSecond, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_lastRealtime, rt::FieldAttr::Public)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Update);
}

void FlyingDebris::RegisterClass(rt::Image* image)
{
    using S = FlyingDebris;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "FlyingDebris",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_launched, F)
        .TORVO_RT_FIELD(S, m_velocity, F)
        .TORVO_RT_FIELD(S, m_lifetime, F)
        .TORVO_RT_FIELD(S, m_spin, F)
        .TORVO_RT_METHOD(S, Launch)
        .TORVO_RT_METHOD(S, Update);
}

void RegisterSmallVisualClasses(rt::Image* image)
{
    RealtimeSpinner::RegisterClass(image);
    FlyingDebris::RegisterClass(image);
}
