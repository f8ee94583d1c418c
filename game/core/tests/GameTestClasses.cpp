/*
 * Gives the unit tests their script classes: it registers them with the runtime and holds the
 * reactions of the event probe. A delivered event enters through OnCode or OnRank, and both pass
 * it to React, which logs it and then carries out the probe's action. The log is shared by all
 * probes through a static pointer, which a test must set before the first delivery. Registration
 * runs once after the runtime has started, as the builders need its image and class tables.
 */
#include "game/core/tests/GameTestClasses.h"

#include "platform/runtime/ClassBuilder.h"

namespace gametest
{
namespace
{
// The line is logged before the action, so a probe that throws or removes itself still shows that
// it was reached. The value text was made by the caller, so it shows the number before a Change
// adds 100.
void React(BusProbe* probe, const std::string& value, int32_t* changed)
{
    BusProbe::s_log->push_back(std::to_string(probe->m_id) + ":" + value);
    switch (probe->m_action)
    {
    case ProbeAction::Record:
        break;
    case ProbeAction::RemoveSelf:
        EventManager::RemoveListener<ObjectCodeEvent>(
            EventManager::Handler<ObjectCodeEvent, &BusProbe::OnCode>(probe));
        EventManager::RemoveListener<RankUpEvent>(
            EventManager::Handler<RankUpEvent, &BusProbe::OnRank>(probe));
        break;
    case ProbeAction::RemoveOther:
        EventManager::RemoveListener<ObjectCodeEvent>(
            EventManager::Handler<ObjectCodeEvent, &BusProbe::OnCode>(probe->m_other));
        EventManager::RemoveListener<RankUpEvent>(
            EventManager::Handler<RankUpEvent, &BusProbe::OnRank>(probe->m_other));
        break;
    case ProbeAction::Throw:
        // Raising leaves the function by an exception, so control does not run on into the Change
        // case.
        rt::RaiseInvalidOperationException("probe %d throws", probe->m_id);
    case ProbeAction::Change:
        *changed += 100;
        break;
    }
}
} // namespace

void BusProbe::OnCode(ObjectCodeEvent event)
{
    React(this, std::to_string(event.value), &event.value);
}

// The event comes by pointer, so Change alters the object itself: a rank of 5 is logged as 5 and
// reads 105 for whoever holds that event next. OnCode has its own copy, and a change there ends
// with the call.
void BusProbe::OnRank(RankUpEvent* event)
{
    React(this, std::to_string(event->rank), &event->rank);
}

BusProbe* BusProbe::Make(int32_t id, ProbeAction action)
{
    BusProbe* probe = rt::New<BusProbe>();
    probe->m_id = id;
    probe->m_action = action;
    return probe;
}

void RegisterGameTestClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("GameTests.dll");
    rt::ClassBuilder<ProbeAction>(image, "GameTests", "ProbeAction")
        .value("Record", ProbeAction::Record)
        .value("RemoveSelf", ProbeAction::RemoveSelf)
        .value("RemoveOther", ProbeAction::RemoveOther)
        .value("Throw", ProbeAction::Throw)
        .value("Change", ProbeAction::Change);
    rt::ClassBuilder<BusProbe>(image, "GameTests", "BusProbe")
        .TORVO_RT_FIELD(BusProbe, m_id)
        .TORVO_RT_FIELD(BusProbe, m_action)
        .TORVO_RT_FIELD(BusProbe, m_other)
        .TORVO_RT_METHOD(BusProbe, OnCode)
        .TORVO_RT_METHOD(BusProbe, OnRank);
    rt::ClassOf<Singleton<PersistentManager>>();
    rt::ClassOf<Singleton<LocalManager>>();
    rt::ClassBuilder<PersistentManager, Singleton<PersistentManager>>(image, "GameTests", "PersistentManager")
        .TORVO_RT_METHOD(PersistentManager, Awake);
    rt::ClassBuilder<LocalManager, Singleton<LocalManager>>(image, "GameTests", "LocalManager");
    // The body is bound as a virtual under the script name get_CountsAsActive, so callers going
    // through the base class reach the panel's own rule.
    rt::ClassBuilder<Panel, GameBehaviour>(image, "GameTests", "Panel")
        .TORVO_RT_FIELD(Panel, m_hidden)
        .method<&Panel::CountsAsActiveBody>("get_CountsAsActive",
                                            rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    rt::ClassBuilder<Plain, TorvoEngine::MonoBehaviour>(image, "GameTests", "Plain");
    rt::ClassBuilder<Door, TorvoEngine::MonoBehaviour>(image, "GameTests", "Door")
        .TORVO_RT_METHOD(Door, Open)
        .TORVO_RT_METHOD(Door, Say)
        .TORVO_RT_METHOD(Door, Move);
    rt::ClassBuilder<ForeignManager, Singleton<PersistentManager>>(image, "GameTests", "ForeignManager");
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<FixedChallenge, LevelChallenge>(image, "GameTests", "FixedChallenge")
        .TORVO_RT_FIELD(FixedChallenge, m_met)
        .TORVO_RT_FIELD(FixedChallenge, m_kind)
        .method<&FixedChallenge::IsCompletedBody>("IsCompleted", V)
        .method<&FixedChallenge::GetKindBody>("GetKind", V);
}
} // namespace gametest
