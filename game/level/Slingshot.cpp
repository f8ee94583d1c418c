/*
 * Keeps one slingshot's occupied flag and draws its pull by moving band ends and pouch together.
 * The flag and the drawing are independent: Occupy does not move the pouch, and SetPouchPosition
 * does not ask who holds the slingshot.
 */
#include "game/level/Slingshot.h"

#include <cmath>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

// Does not test the flag, so a second call plays the sound again; get_IsFree is there to be asked
// first.
void Slingshot::Occupy()
{
    m_occupied = true;
    if (GameAudioManager::IsInstantiated() && Object::op_Implicit(m_occupySound))
        GameAudioManager::get_Instance()->SpawnAudioSourceAt(m_occupySound, get_transform()->get_position());
}

// Point 1 of each band gets world coordinates, so the line renderers must work in world space;
// point 0 stays as set. The z of `relative` is ignored, and each missing part is skipped.
void Slingshot::SetPouchPosition(Vector3 relative)
{
    const Vector3 base = get_transform()->get_position();
    const Vector3 at = base + relative;
    if (Object::op_Implicit(m_frontBand))
        m_frontBand->SetPosition(1, Vector3{at.x, at.y, base.z + kFrontBandZ});
    if (Object::op_Implicit(m_backBand))
        m_backBand->SetPosition(1, Vector3{at.x, at.y, base.z + kBackBandZ});
    if (Object::op_Implicit(m_pouch))
    {
        m_pouch->set_position(Vector3{at.x, at.y, m_pouch->get_position().z});
        // A pull to (-1, -1) turns the pouch to -135 degrees.
        const float degrees = std::atan2(relative.y, relative.x) * (180.0f / 3.14159265f);
        m_pouch->set_rotation(Quaternion::AngleAxis(degrees, Vector3{0.0f, 0.0f, 1.0f}));
    }
}

void Slingshot::RegisterClass(rt::Image* image)
{
    using S = Slingshot;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, MonoBehaviour>(image, game::kGameNamespace, "Slingshot",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_frontBand, F)
        .TORVO_RT_FIELD(S, m_backBand, F)
        .TORVO_RT_FIELD(S, m_pouch, F)
        .TORVO_RT_FIELD(S, m_occupySound, F)
        .TORVO_RT_FIELD(S, m_occupied, F)
        .TORVO_RT_METHOD(S, get_IsFree)
        .TORVO_RT_METHOD(S, Occupy)
        .TORVO_RT_METHOD(S, Release)
        .TORVO_RT_METHOD(S, SetPouchPosition);
}
