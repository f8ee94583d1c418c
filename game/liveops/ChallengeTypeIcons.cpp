/*
 * Shows tomorrow's challenge types as pairs of cloned prefabs, one pair at each anchor. Start
 * makes a container for the clones and builds them at once, or waits until the daily challenges
 * are initialized; after that, each change of the set rebuilds everything. Rebuild empties the
 * container and fills it again through Place, so the container must hold nothing but these clones.
 */
#include "game/liveops/ChallengeTypeIcons.h"

#include <vector>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/liveops/DailyChallenge.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void ChallengeTypeIcons::Start()
{
    DailyChallenge* daily = DailyChallenge::get_Instance();
    if (daily == nullptr)
        return;
    auto* container = rt::NewObject<TE::GameObject>(rt::StringNew(kContainerName));
    m_container = container->get_transform();
    // The parent is set first, because the position and scale below are relative to it; they make
    // the container coincide with this object.
    m_container->set_parent(get_transform());
    m_container->set_localPosition(TE::Vector3{0, 0, 0});
    m_container->set_localScale(TE::Vector3{1, 1, 1});
    if (daily->IsInitialized())
    {
        Rebuild();
        // The handler is added only after the first build; on the other path
        // OnChallengesInitialized does both, in the same order.
        daily->add_OnSetChanged(rt::NewDelegate<GameAction, &ChallengeTypeIcons::Rebuild>(this));
    }
    else
        daily->add_OnInitialized(rt::NewDelegate<GameAction, &ChallengeTypeIcons::OnChallengesInitialized>(this));
}

void ChallengeTypeIcons::OnChallengesInitialized()
{
    Rebuild();
    if (DailyChallenge* daily = DailyChallenge::get_Instance())
        daily->add_OnSetChanged(rt::NewDelegate<GameAction, &ChallengeTypeIcons::Rebuild>(this));
}

void ChallengeTypeIcons::OnDestroy()
{
    // Without this, a later change of the set would call Rebuild on a destroyed object. The new
    // delegate matches the added one because it has the same target and method.
    if (DailyChallenge* daily = DailyChallenge::get_Instance())
        daily->remove_OnSetChanged(rt::NewDelegate<GameAction, &ChallengeTypeIcons::Rebuild>(this));
}

TE::GameObject* ChallengeTypeIcons::Place(TE::GameObject* prefab)
{
    auto* clone = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
    // As a child of the container, the clone is found and destroyed by the next Rebuild.
    TE::Deref(clone)->get_transform()->set_parent(m_container);
    clone->set_layer(get_gameObject()->get_layer());
    // A prefab without a renderer on its root object is allowed and keeps its own sorting.
    if (TE::Renderer* renderer = clone->GetComponent<TE::Renderer>(); !TE::Object::RtIsNull(renderer))
        renderer->set_sortingLayerName(rt::StringNew(kSortingLayer));
    return clone;
}

void ChallengeTypeIcons::Rebuild()
{
    DailyChallenge* daily = DailyChallenge::get_Instance();
    if (daily == nullptr || TE::Object::RtIsNull(m_container))
        return;
    // The old icons go first (all taken before any goes, so the count does not shift under the walk).
    std::vector<TE::GameObject*> old;
    for (int32_t i = 0; i < m_container->get_childCount(); ++i)
        old.push_back(m_container->GetChild(i)->get_gameObject());
    for (TE::GameObject* child : old)
        TE::Object::Destroy(child);
    const int32_t anchors = m_anchors != nullptr ? m_anchors->Length() : 0;
    for (int32_t slot = 0; slot < anchors; ++slot)
    {
        const int32_t type = daily->GetTomorrowChallengeType(slot);
        // The type indexes both prefab arrays, so it is checked before either is read. With types
        // 2, -1, 4 only the first slot is filled, as the walk ends at the second.
        if (type < 0 || type > 6)
            return; // later slots get no icon
        TE::Transform* anchor = TE::Deref(m_anchors->Data()[slot])->get_transform();
        TE::GameObject* icon = Place((*m_iconPrefabs)[type]);
        TE::GameObject* front = Place((*m_frontPrefabs)[type]);
        TE::Transform* iconTransform = icon->get_transform();
        // The anchor may have another parent, so its place is copied in world space, while its
        // scale and rotation are copied as local values.
        iconTransform->set_position(anchor->get_position());
        iconTransform->set_localScale(anchor->get_localScale());
        iconTransform->set_localRotation(anchor->get_localRotation());
        // Read back after the world position was set, so it is now relative to the container. The
        // front part takes the same place with z lower by 0.1, for example 0 becomes -0.1, which
        // keeps the two from lying in one plane.
        TE::Vector3 frontPosition = iconTransform->get_localPosition();
        frontPosition.z -= 0.1f;
        TE::Transform* frontTransform = front->get_transform();
        frontTransform->set_localPosition(frontPosition);
        frontTransform->set_localScale(anchor->get_localScale());
        frontTransform->set_localRotation(anchor->get_localRotation());
    }
}

void ChallengeTypeIcons::RegisterClass(rt::Image* image)
{
    using C = ChallengeTypeIcons;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // The anchors and prefabs are public fields that nothing here fills, so they have to be set
    // from outside. The container is made anew by Start and is therefore not serialized.
    rt::ClassBuilder<C, TE::MonoBehaviour>(image, game::kGameNamespace, "ChallengeTypeIcons", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_anchors, P)
        .TORVO_RT_FIELD(C, m_frontPrefabs, P)
        .TORVO_RT_FIELD(C, m_iconPrefabs, P)
        .TORVO_RT_FIELD(C, m_container, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, OnChallengesInitialized)
        .TORVO_RT_METHOD(C, OnDestroy)
        .TORVO_RT_METHOD(C, Rebuild);
}
