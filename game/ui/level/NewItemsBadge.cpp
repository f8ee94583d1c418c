/*
 * Supplies a counter label with the number of items the player has not yet seen: the stored item
 * count less a remembered seen count. The seen count is read from progress on enabling and
 * replaced by count events or SetSeenCount, and each change is followed by a refresh. A change of
 * the boost refreshes the label too.
 */
#include "game/ui/level/NewItemsBadge.h"

#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/liveops/BoostTimer.h"
#include "game/liveops/SessionTimerManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void NewItemsBadge::Ctor()
{
    CounterLabelBase::Ctor();
    m_seenCount = 0;
}

void NewItemsBadge::Awake()
{
    s_instance = this;
    BuildConfig* config = BuildConfig::get_Instance();
    // With this configuration the badge does not follow the boost, though it is already the
    // current instance.
    if (!TE::Object::RtIsNull(config) && config->IsText3Matching())
        return;
    GameAction* handler = rt::NewDelegate<GameAction, &NewItemsBadge::OnBoostChanged>(this);
    // While a boost runs, a refresh is scheduled for the moment its remaining time is over;
    // otherwise the badge waits for one to start.
    if (BoostTimer::get_IsActive())
    {
        BoostTimer::remove_Started(handler);
        if (SessionTimerManager::IsInstantiated())
            SessionTimerManager::get_Instance()->Schedule(this, handler, BoostTimer::get_RemainingTime());
    }
    else
        BoostTimer::add_Started(handler);
}

void NewItemsBadge::OnEnable()
{
    EventManager::AddListener<CountEvent>(
        EventManager::Handler<CountEvent, &NewItemsBadge::OnCountEvent>(this));
    // The seen count must be loaded before the refreshes, because GetCountBody subtracts it. With
    // nothing stored it is 0 and every item counts as new.
    m_seenCount = GameProgress::GetInt(rt::StringNew(kSeenKey), 0, GameProgress::kLocal, nullptr);
    Refresh(false);
    Refresh(true);
}

void NewItemsBadge::OnDisable()
{
    EventManager::RemoveListener<CountEvent>(
        EventManager::Handler<CountEvent, &NewItemsBadge::OnCountEvent>(this));
}

void NewItemsBadge::OnDestroy()
{
    // The manager is asked for only if it exists. The boost handler goes here and not in
    // OnDisable, since Awake added it.
    if (SessionTimerManager::IsInstantiated())
        SessionTimerManager::get_Instance()->Unschedule(this);
    BoostTimer::remove_Started(rt::NewDelegate<GameAction, &NewItemsBadge::OnBoostChanged>(this));
    // A newer badge may have taken the field over, and its entry must stay.
    if (s_instance == this)
        s_instance = nullptr;
}

int32_t NewItemsBadge::GetCountBody()
{
    // With 7 items and 5 seen the result is 2. It is not held at zero, so a seen count above the
    // item count gives a negative number.
    return GameProgress::GetItemCount(rt::StringNew(kItemsKey)) - m_seenCount;
}

void NewItemsBadge::SetSeenCount(int32_t value)
{
    // The value is kept in memory and not written to progress, so the next OnEnable replaces it
    // with the stored one.
    m_seenCount = value;
    Refresh(false);
}

void NewItemsBadge::OnCountEvent(CountEvent event)
{
    // Kinds 2, 3 and 4 carry a new seen count; other kinds are ignored.
    if (event.kind < 2 || event.kind > 4)
        return;
    m_seenCount = event.value;
    Refresh(false);
}

void NewItemsBadge::OnBoostChanged()
{
    Refresh(false);
}

void NewItemsBadge::RegisterClass(rt::Image* image)
{
    using N = NewItemsBadge;
    rt::ClassBuilder<N, CounterLabelBase>(image, game::kGameNamespace, "NewItemsBadge", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(N, m_seenCount, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_STATIC_FIELD(N, s_instance, rt::FieldAttr::Private)
        .constructor<&N::Ctor>()
        .TORVO_RT_METHOD(N, get_Instance, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(N, Awake)
        .TORVO_RT_METHOD(N, OnEnable)
        .TORVO_RT_METHOD(N, OnDisable)
        .TORVO_RT_METHOD(N, OnDestroy)
        .method<&N::GetCountBody>("GetCount", rt::MethodAttr::Public | rt::MethodAttr::Virtual)
        .TORVO_RT_METHOD(N, SetSeenCount)
        .TORVO_RT_METHOD(N, OnCountEvent)
        .TORVO_RT_METHOD(N, OnBoostChanged);
}
