/*
 * Runs two flows, joints and firing. When connections change, the four grid directions are tested,
 * the answers become a bit mask of attachment pieces, and the child objects found at set-up are
 * switched to match. A press leads to a launch, which copies the bomb prefab, places it on the
 * part and subscribes to its explosion. The fired flag and the current bomb carry the state
 * between presses, and both must allow a shot.
 */
#include "game/level/parts/BombLauncherPart.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/props/Bomb.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
// Grid steps for directions 0 to 3. Opposite directions lie two apart, which the (direction + 2) %
// 4 in ConnectsToward depends on.
constexpr int32_t kDx[4] = {1, 0, -1, 0};
constexpr int32_t kDy[4] = {0, 1, 0, -1};
} // namespace

void BombLauncherPart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    m_pieces = rt::NewArray<GameObject*>(kPieceCount);
    Transform* own = get_transform();
    for (int32_t i = 0; i < kPieceCount; ++i)
    {
        // A child that is not found leaves null in its slot, and OnConnectionChangedBody passes
        // over such slots.
        Transform* child = own->Find(rt::StringNew(kPieceNames[i]));
        (*m_pieces)[i] = IsLive(child) ? child->get_gameObject() : nullptr;
        if ((*m_pieces)[i] != nullptr)
            (*m_pieces)[i]->SetActive(false);
    }
    m_canRotateDiagonally = true;
}

bool BombLauncherPart::CanBeActivatedBody()
{
    return !IsLive(m_currentBomb);
}

bool BombLauncherPart::ConnectsToward(int32_t direction)
{
    if (!IsLive(m_contraption) || !CanConnect(direction))
        return false;
    // The neighbour is asked about its opposite side: for direction 1 (+y) the cell at y + 1 must
    // accept a joint toward 3 (-y).
    return m_contraption->CanConnectToward(m_coordX + kDx[direction], m_coordY + kDy[direction],
                                           (direction + 2) % 4);
}

uint32_t BombLauncherPart::PiecesShown(const bool (&connects)[4], int32_t rotation)
{
    bool c[4];
    // Turns grid directions into the part's own. With rotation 1, a lone neighbour at +y
    // (connects[1]) lands in c[0] and shows StraightRight, answer 1 << 1 = 2; with rotation 5 it
    // shows DiagonalRight, 1 << 7 = 128. The rotation must not be negative, or the index would be
    // too.
    for (int32_t k = 0; k < 4; ++k)
        c[k] = connects[(k + rotation) % 4];
    const bool straight = rotation < 4;
    const bool none = !c[0] && !c[1] && !c[2] && !c[3];
    // The order must match kPieceNames, since the index becomes the bit. StraightDown also stands
    // in when nothing connects, even in a diagonal rotation.
    const bool shown[kPieceCount] = {
        straight && c[2],  straight && c[0],
        straight && c[1],  (straight && (c[3] || (!c[0] && !c[1] && !c[2]))) || none,
        !straight && c[2], !straight && c[3],
        !straight && c[1], !straight && c[0]};
    uint32_t bits = 0;
    for (int32_t i = 0; i < kPieceCount; ++i)
        if (shown[i])
            bits |= 1u << i;
    return bits;
}

void BombLauncherPart::OnConnectionChangedBody()
{
    bool connects[4];
    for (int32_t g = 0; g < 4; ++g)
        connects[g] = ConnectsToward(g);
    const uint32_t shown = PiecesShown(connects, m_rotation);
    for (int32_t i = 0; i < kPieceCount; ++i)
        if (GameObject* piece = m_pieces != nullptr ? (*m_pieces)[i] : nullptr; IsLive(piece))
            piece->SetActive((shown >> i & 1u) != 0);
}

void BombLauncherPart::OnPressBody()
{
    // The flag falls when the bomb reports its explosion, the readiness check passes once the bomb
    // object is gone; a new shot waits for both.
    if (!m_fired && CanBeActivated())
        Fire();
}

void BombLauncherPart::Fire()
{
    Transform* own = get_transform();
    auto* data = rt::As<GameData>(get_GameData());
    if (GameAudioManager* audio = GameAudioManager::get_Instance(); data != nullptr && IsLive(audio))
        audio->SpawnRandomAttached(data->m_bombLaunchSounds, own);
    m_fired = true;
    auto* copy = rt::As<GameObject>(Object::Instantiate(Deref(m_bombPrefab)));
    m_currentBomb = Deref(copy)->GetComponent<Bomb>();
    if (IsLive(m_launchEffect))
        m_launchEffect->Play();
    Transform* bombTransform = copy->get_transform();
    // The parent comes first because the local position is measured from it.
    bombTransform->set_parent(own);
    bombTransform->set_localPosition(Vector3{0.0f, 0.0f, kBombDepth});
    bombTransform->set_rotation(own->get_rotation());
    Collider* bombCollider = copy->GetComponentInChildren<Collider>();
    Collider* partCollider = get_gameObject()->GetComponentInChildren<Collider>();
    // The bomb starts almost inside the part, so without this the two colliders would push against
    // each other at launch.
    if (IsLive(bombCollider) && IsLive(partCollider))
        Physics::IgnoreCollision(bombCollider, partCollider);
    // The explosion calls OnBombExploded, which clears m_fired again.
    Deref(m_currentBomb)->add_Exploded(rt::NewDelegate<GameAction, &BombLauncherPart::OnBombExploded>(this));
}

void BombLauncherPart::RegisterClass(rt::Image* image)
{
    using B = BombLauncherPart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<B, BasePart>(image, game::kGameNamespace, "BombLauncherPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_bombPrefab, F)
        .TORVO_RT_FIELD(B, m_launchEffect, F)
        .TORVO_RT_FIELD(B, m_pieces, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(B, m_fired, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(B, m_currentBomb, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .method<&B::InitializeComponentBody>("InitializeComponent", V)
        .method<&B::CanBeActivatedBody>("CanBeActivated", V)
        .method<&B::IsToggleBody>("IsToggle", V)
        .method<&B::IsActiveBody>("IsActive", V)
        .method<&B::GetFacingDirectionBody>("GetFacingDirection", V)
        .method<&B::OnConnectionChangedBody>("OnConnectionChanged", V)
        .method<&B::OnPressBody>("OnPress", V)
        .TORVO_RT_METHOD(B, Fire)
        .TORVO_RT_METHOD(B, OnBombExploded)
        .TORVO_RT_METHOD(B, ConnectsToward);
}
