/*
 * Gives one loudness figure for a sounding object, worked out afresh from its audio source on each
 * read rather than stored.
 */
#include "game/level/NoiseEmitter.h"

#include "engine/scripting/api/audio/Audio.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void NoiseEmitter::Ctor()
{
    m_volumeFactor = 1.0f;
    m_divisor = 1.0f;
}

float NoiseEmitter::get_Loudness()
{
    AudioSource* source = GetComponent<AudioSource>();
    // Without a live source the volume counts as 1, so a factor of 3 over a divisor of 2 still
    // gives 1.5.
    const float volume = Object::op_Implicit(source) ? source->get_volume() : 1.0f;
    return m_volumeFactor * volume / m_divisor;
}

void NoiseEmitter::RegisterClass(rt::Image* image)
{
    using S = NoiseEmitter;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, MonoBehaviour>(image, game::kGameNamespace, "NoiseEmitter",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_volumeFactor, F)
        .TORVO_RT_FIELD(S, m_divisor, F)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, get_Loudness);
}
