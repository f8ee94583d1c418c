/*
 * Clones box prefabs by type from three parallel sets held by one shared catalogue. CreateBoxA,
 * CreateBoxB and CreateBoxC differ in the set they name; Create fetches the catalogue through
 * get_Instance, checks the type and picks the prefab, and Place clones and positions it. The
 * catalogue itself is cloned at first use and again after it has been destroyed.
 */
#include "game/liveops/RewardBoxPrefabs.h"

#include "game/core/GameConstants.h"
#include "game/liveops/RewardHelpers.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using namespace reward_helpers;

namespace reward_box_prefabs
{
// The set is passed as a pointer to member, because the catalogue it belongs to is not known until
// get_Instance has run. With m_boxPrefabsB and type 2 the prefab is entry 2 of that array. The
// result is null without a catalogue or for a type outside 0 to 6.
TE::GameObject* Create(rt::Array<TE::GameObject*>* RewardBoxPrefabs::*set, int32_t type, TE::Transform* parent,
                       TE::Vector3 position, TE::Vector3 scale, TE::Quaternion rotation)
{
    RewardBoxPrefabs* catalogue = RewardBoxPrefabs::get_Instance();
    if (catalogue == nullptr || type < 0 || type > 6)
        return nullptr;
    rt::Array<TE::GameObject*>* prefabs = catalogue->*set;
    TE::GameObject* prefab = prefabs != nullptr && type < prefabs->Length() ? (*prefabs)[type] : nullptr;
    return RewardBoxPrefabs::Place(prefab, parent, position, scale, rotation);
}
} // namespace reward_box_prefabs

RewardBoxPrefabs* RewardBoxPrefabs::get_Instance()
{
    if (Alive(s_instance))
        return s_instance;
    // Drops the reference to a destroyed catalogue before a new one is made.
    s_instance = nullptr;
    GameData* data = Data();
    // Cloning no prefab is the engine's error, as for any missing prefab.
    auto* clone = rt::As<TE::GameObject>(TE::Object::Instantiate(data != nullptr ? data->m_rewardBoxCatalogPrefab : nullptr));
    s_instance = Alive(clone) ? clone->GetComponent<RewardBoxPrefabs>() : nullptr;
    return s_instance;
}

// Answers without creating anything, so it suits a test made before asking for a box.
bool RewardBoxPrefabs::IsAvailable()
{
    if (Alive(s_instance))
        return true;
    GameData* data = Data();
    return data != nullptr && Alive(data->m_rewardBoxCatalogPrefab);
}

TE::GameObject* RewardBoxPrefabs::Place(TE::GameObject* prefab, TE::Transform* parent, TE::Vector3 position,
                                        TE::Vector3 scale, TE::Quaternion rotation)
{
    auto* clone = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
    // The parent comes first and the local values after it, so position, rotation and scale end up
    // exactly as passed, whatever the change of parent did to them.
    clone->get_transform()->SetParent(parent, false);
    clone->get_transform()->set_localPosition(position);
    clone->get_transform()->set_localRotation(rotation);
    clone->get_transform()->set_localScale(scale);
    return clone;
}

// Null has the same meaning for all three sets: no catalogue or an unknown type.
TE::GameObject* RewardBoxPrefabs::CreateBoxA(int32_t type, TE::Transform* parent, TE::Vector3 position,
                                             TE::Vector3 scale, TE::Quaternion rotation)
{
    return reward_box_prefabs::Create(&RewardBoxPrefabs::m_boxPrefabsA, type, parent, position, scale, rotation);
}

TE::GameObject* RewardBoxPrefabs::CreateBoxB(int32_t type, TE::Transform* parent, TE::Vector3 position,
                                             TE::Vector3 scale, TE::Quaternion rotation)
{
    return reward_box_prefabs::Create(&RewardBoxPrefabs::m_boxPrefabsB, type, parent, position, scale, rotation);
}

TE::GameObject* RewardBoxPrefabs::CreateBoxC(int32_t type, TE::Transform* parent, TE::Vector3 position,
                                             TE::Vector3 scale, TE::Quaternion rotation)
{
    return reward_box_prefabs::Create(&RewardBoxPrefabs::m_boxPrefabsC, type, parent, position, scale, rotation);
}

void RewardBoxPrefabs::RegisterClass(rt::Image* image)
{
    using P = RewardBoxPrefabs;
    // Static methods need no catalogue in hand; get_Instance supplies it.
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, game::kGameNamespace, "RewardBoxPrefabs", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_boxPrefabsA, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(P, m_boxPrefabsB, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(P, m_boxPrefabsC, rt::FieldAttr::Public)
        .staticField("Instance", &P::s_instance, rt::FieldAttr::Private)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, get_Instance, S)
        .TORVO_RT_METHOD(P, IsAvailable, S)
        .TORVO_RT_METHOD(P, CreateBoxA, S)
        .TORVO_RT_METHOD(P, CreateBoxB, S)
        .TORVO_RT_METHOD(P, CreateBoxC, S)
        .TORVO_RT_METHOD(P, Place, S);
}
