/*
 * Builds a slingshot's two bands at start and lets the pouch spring back whenever it is pulled but
 * not fired. All movement goes through SetPull, which stores the pull and places both bands and
 * the pouch from it; Update feeds it a scaled copy of the last pull. Fire stops that return by
 * setting m_fired.
 */
#include "game/level/SlingshotBands.h"

#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// The band is a child at the slingshot's origin and draws in local space, so its points share the
// coordinates of the pouch's local position. Point 0 stays at the anchor; point 1 is only a first
// value that SetPull replaces.
TE::LineRenderer* MakeBand(SlingshotBands* owner, const char* name, TE::Vector3 anchor, float startX,
                           float startY)
{
    auto* band = rt::NewObject<TE::GameObject>(rt::StringNew(name));
    band->get_transform()->set_parent(owner->get_transform());
    band->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
    auto* line = band->AddComponent<TE::LineRenderer>();
    line->set_useWorldSpace(false);
    line->SetWidth(SlingshotBands::kBandWidth, SlingshotBands::kBandWidth);
    line->set_material(owner->m_bandMaterial);
    line->SetVertexCount(2);
    line->SetPosition(0, anchor);
    line->SetPosition(1, TE::Vector3{startX, startY, anchor.z});
    return line;
}
} // namespace

void SlingshotBands::Ctor()
{
    GameBehaviour::Ctor();
    m_bandMaterial = nullptr;
    m_bandFront = nullptr;
    m_bandBack = nullptr;
    m_pouch = nullptr;
    m_pouchRest = TE::Vector3{};
    m_pull = TE::Vector3{};
    m_fired = false;
}

void SlingshotBands::Start()
{
    m_pouch = TE::Deref(get_transform()->Find(rt::StringNew(kPouchName)))->get_gameObject();
    // The rest position must be read before the first SetPull, which moves the pouch; both bands
    // must exist by then too.
    m_pouchRest = m_pouch->get_transform()->get_localPosition();
    m_bandFront = MakeBand(this, kFrontBandName, kFrontAnchor, -3.0f, -1.0f);
    m_bandBack = MakeBand(this, kBackBandName, kBackAnchor, -3.0f, -1.0f);
    SetPull(TE::Vector3{});
}

void SlingshotBands::SetPull(TE::Vector3 offset)
{
    m_pull = offset;
    const TE::Vector3 p = m_pouchRest + offset;
    TE::Deref(m_bandFront)->SetPosition(1, TE::Vector3{p.x, p.y, kFrontAnchor.z});
    TE::Deref(m_bandBack)->SetPosition(1, TE::Vector3{p.x, p.y, kBackAnchor.z});
    TE::Transform* pouch = TE::Deref(m_pouch)->get_transform();
    pouch->set_localPosition(TE::Vector3{p.x, p.y, m_pouchRest.z});
    // The pouch faces against the pull: pulled to (-1, -1) it points at 45 degrees.
    const TE::Vector3 d = -offset.get_normalized();
    const float angle = std::atan2(d.y, d.x) * 57.29578f;
    TE::Quaternion rotation = TE::Quaternion::AngleAxis(angle, TE::Vector3{0.0f, 0.0f, 1.0f});
    const float squared = offset.get_sqrMagnitude();
    // Near rest the angle is eased back to unturned, so the pouch does not flip as the pull
    // direction becomes meaningless. At length 0.5 the square is 0.25 and up to 90 degrees are
    // taken back; at 0 it is the full 180, and from a square of 0.5 nothing.
    if (!m_fired && 2.0f * squared < 1.0f)
        rotation = TE::Quaternion::RotateTowards(rotation, TE::Quaternion::get_identity(),
                                                 (1.0f - 2.0f * squared) * 180.0f);
    pouch->set_rotation(rotation);
}

void SlingshotBands::Update()
{
    // Below kRestSquared the pull counts as settled, which ends the otherwise endless scaling.
    if (m_fired || m_pull.get_sqrMagnitude() <= kRestSquared)
        return;
    SetPull(m_pull * kSpringBack);
}

// Leaves the pull as it is; from here on only a direct SetPull call moves the pouch. Without game
// data or audio the shot is silent.
void SlingshotBands::Fire()
{
    m_fired = true;
    auto* data = rt::As<GameData>(get_GameData());
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (data != nullptr && TE::Object::op_Implicit(audio))
        audio->SpawnOneShot(data->m_birdLaunchSound);
}

// The band material is the one public field, and it has to be set before Start, when MakeBand
// reads it.
void SlingshotBands::RegisterClass(rt::Image* image)
{
    using S = SlingshotBands;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "SlingshotBands", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_bandMaterial, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_bandFront, P)
        .TORVO_RT_FIELD(S, m_bandBack, P)
        .TORVO_RT_FIELD(S, m_pouch, P)
        .TORVO_RT_FIELD(S, m_pouchRest, P)
        .TORVO_RT_FIELD(S, m_pull, P)
        .TORVO_RT_FIELD(S, m_fired, P)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, Update)
        .TORVO_RT_METHOD(S, SetPull)
        .TORVO_RT_METHOD(S, IsReady)
        .TORVO_RT_METHOD(S, Fire)
        .TORVO_RT_METHOD(S, Rearm);
}
