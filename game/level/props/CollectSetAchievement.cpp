/*
 * Counts the collected items of a set against a total and reports the achievement when the count
 * reaches it. Start turns the item names into that total: an item found in stored progress counts
 * as done, and an item found in the scene is subscribed to and kept in m_watched. From then on
 * OnItemCollected drives the count, and Teardown drops the subscriptions when the tracker is
 * destroyed.
 */
#include "game/level/props/CollectSetAchievement.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Random.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/level/KeyedDataTable.h"
#include "game/scenery/CollectibleItem.h"
#include "game/ui/AchievementManager.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

namespace
{
// Each call builds a fresh delegate, so removing a subscription relies on delegates matching by
// target and method, not by identity.
CollectibleItem::ItemCollectedHandler* Handler(CollectSetAchievement* tracker)
{
    return rt::NewDelegate<CollectibleItem::ItemCollectedHandler, &CollectSetAchievement::OnItemCollected>(
        tracker);
}
} // namespace

void CollectSetAchievement::Ctor()
{
    GameBehaviour::Ctor();
    m_itemName = rt::StringEmpty();
    m_achievementId = rt::StringEmpty();
    m_total = 0;
    m_collected = 0;
    m_names = rt::NewObject<rt::List<rt::String*>>();
    m_watched = rt::NewObject<rt::List<CollectibleItem*>>();
}

// Without the data table there is no completion record to read, so the tracker stays and goes on
// to Start.
void CollectSetAchievement::Awake()
{
    if (!KeyedDataTable::IsInstantiated())
        return;
    if (KeyedDataTable::get_Instance()->GetOrDefault(m_achievementId)->m_completed)
        TE::Object::Destroy(get_gameObject());
}

bool CollectSetAchievement::IsWholeSet()
{
    return m_itemName != nullptr && rt::StringEquals(m_itemName, rt::StringNew(kWholeSetMarker));
}

rt::List<rt::String*>* CollectSetAchievement::CollectSetNames()
{
    auto* names = rt::NewObject<rt::List<rt::String*>>();
    TE::GameObject* root = TE::GameObject::Find(rt::StringNew(kSetRootName));
    if (!TE::Object::op_Implicit(root))
        return names;
    rt::Array<CollectibleItem*>* items = root->GetComponentsInChildren<CollectibleItem>(true);
    for (int32_t i = 0; items != nullptr && i < items->Length(); ++i)
        names->Add((*items)[i]->get_gameObject()->get_name());
    return names;
}

void CollectSetAchievement::Start()
{
    m_collected = 0;
    m_names = IsWholeSet() ? CollectSetNames() : rt::NewObject<rt::List<rt::String*>>();
    if (!IsWholeSet())
        m_names->Add(m_itemName);
    GameSession* session = Singleton<GameSession>::get_Instance();
    // Without a session a random number's text serves as the mode, so the lookup below still gets
    // a string.
    rt::String* mode = !TE::Object::RtIsNull(session) ? session->GetMode4TextOrRandom()
                                                      : rt::Int32ToString(TE::Random::Range(0, 1000000));
    for (int32_t i = 0; i < m_names->get_Count(); ++i)
    {
        rt::String* name = m_names->get_Item(i);
        if (GameProgress::IsLevelItemCollected(mode, name))
        {
            // An item collected earlier raises both counts and is never subscribed to. With three
            // names, one collected before, one in the scene and one not found, m_total is 2 and
            // m_collected 1, so a single event completes the set.
            ++m_total;
            ++m_collected;
            continue;
        }
        TE::GameObject* object = TE::GameObject::Find(name);
        // A name without a live object or CollectibleItem stays out of m_total; counted, it could
        // never be collected and would block completion.
        if (!TE::Object::op_Implicit(object))
            continue;
        auto* item = object->GetComponent<CollectibleItem>();
        if (!TE::Object::op_Implicit(item))
            continue;
        m_watched->Add(item);
        item->add_Collected(Handler(this));
        ++m_total;
    }
    // A zero total also means m_watched is empty, so the Teardown that follows destruction has
    // nothing to release.
    if (m_total <= 0)
        TE::Object::Destroy(get_gameObject());
}

void CollectSetAchievement::OnItemCollected(CollectibleItem* item)
{
    if (m_watched->Contains(item))
    {
        // The item stays in m_watched, so Contains would hold for it again; dropping the
        // subscription is what keeps a repeated event from counting it twice.
        item->remove_Collected(Handler(this));
        ++m_collected;
    }
    if (m_collected >= m_total && AchievementManager::IsInstantiated())
        AchievementManager::get_Instance()->ReportProgress(m_achievementId, 100.0);
}

void CollectSetAchievement::Teardown()
{
    // Collected items are still listed here and go through removal once more; destroyed ones are
    // skipped.
    for (int32_t i = 0; i < m_watched->get_Count(); ++i)
        if (CollectibleItem* item = m_watched->get_Item(i); TE::Object::op_Implicit(item))
            item->remove_Collected(Handler(this));
}

void CollectSetAchievement::RegisterClass(rt::Image* image)
{
    using C = CollectSetAchievement;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "CollectSetAchievement",
                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_itemName, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_achievementId, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_total, P)
        .TORVO_RT_FIELD(C, m_collected, P)
        .TORVO_RT_FIELD(C, m_names, P)
        .TORVO_RT_FIELD(C, m_watched, P)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Awake)
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, OnDestroy)
        .TORVO_RT_METHOD(C, Teardown)
        .TORVO_RT_METHOD(C, OnItemCollected)
        .TORVO_RT_METHOD(C, IsWholeSet)
        .TORVO_RT_METHOD(C, CollectSetNames, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
