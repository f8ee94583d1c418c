/*
 * Fills three star slots from a list of challenges and from the counts GameProgress keeps under
 * the session's mode text. Setup, run by Start, does the full job: it finds the slots, puts the
 * first two challenges in order and applies reward, goal, challenge and completed marks.
 * RefreshChallenges swaps in the level's own objectives and redraws just the two challenge slots.
 * Both look the slots up by child name again, and a missing slot is skipped. The order of
 * m_challenges decides which slot shows a challenge and which challenge FocusSlot picks.
 */
#include "game/level/LevelGoalsPanel.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelGoals.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelObjects.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/results/StarSlot.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

namespace
{
// A reference can outlive the engine object behind it, so a null test alone is not enough;
// op_Implicit answers whether the object is still there.
bool Live(TE::Object* object)
{
    return object != nullptr && TE::Object::op_Implicit(object);
}

// The current mode's text, or null without a session.
rt::String* ModeText()
{
    return GameSession::IsInstantiated() ? GameSession::get_Instance()->GetMode4TextOrRandom() : nullptr;
}
} // namespace

void LevelGoalsPanel::Ctor()
{
    GameBehaviour::Ctor();
    m_challenges = rt::NewList<LevelChallenge*>();
}

void LevelGoalsPanel::set_Challenges(rt::List<LevelChallenge*>* challenges)
{
    // A null list becomes an empty one, so Setup and FocusSlot can ask for the count without a
    // test. A given list is kept, not copied, and Setup may reorder it.
    m_challenges = challenges != nullptr ? challenges : rt::NewList<LevelChallenge*>();
}

LevelManager* LevelGoalsPanel::Level()
{
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    return Live(level) ? level : nullptr;
}

bool LevelGoalsPanel::IsSpecialMode(LevelManager* level)
{
    return level != nullptr && rt::As<CakeRaceMode>(level->get_GameModeData()) != nullptr;
}

bool LevelGoalsPanel::PanelOff(LevelManager* level)
{
    // A missing level counts as not switched off, so Setup still fills the panel then.
    return level != nullptr && level->m_goalsPanelOff;
}

bool LevelGoalsPanel::IsDone(int32_t index)
{
    rt::String* mode = ModeText();
    return mode != nullptr && GameProgress::IsIndexedCountAboveZero(mode, index);
}

bool LevelGoalsPanel::IsRepeated(int32_t index)
{
    rt::String* mode = ModeText();
    // A count of 1 means done but not repeated: IsDone is true from 1 on, this from 2 on. Without
    // a session both are false.
    return mode != nullptr && GameProgress::IsIndexedCountAboveOne(mode, index);
}

TE::GameObject* LevelGoalsPanel::FindPanelChild()
{
    TE::Transform* child = get_transform()->Find(rt::StringNew(kPanelChild));
    return Live(child) ? child->get_gameObject() : nullptr;
}

namespace
{
StarSlot* SlotUnder(TE::GameObject* panel, const char* name)
{
    // A missing panel, child or StarSlot gives null, and the callers skip that slot.
    if (panel == nullptr)
        return nullptr;
    TE::Transform* child = panel->get_transform()->Find(rt::StringNew(name));
    if (!Live(child))
        return nullptr;
    auto* slot = child->GetComponent<StarSlot>();
    return Live(slot) ? slot : nullptr;
}
} // namespace

void LevelGoalsPanel::Setup()
{
    TE::GameObject* panel = FindPanelChild();
    if (PanelOff(Level()))
    {
        // Leaving here, before the slots are looked up, keeps a switched-off panel from reading
        // progress. The cake race is not tested in Setup; HideForMode hides the panel for it.
        if (panel != nullptr)
            panel->SetActive(false);
        return;
    }
    m_goalSlot = SlotUnder(panel, kGoalSlotChild);
    m_firstChallengeSlot = SlotUnder(panel, kFirstChallengeSlotChild);
    m_secondChallengeSlot = SlotUnder(panel, kSecondChallengeSlotChild);
    // The challenge done first shows first: only when exactly the second one is done.
    if (m_challenges->get_Count() >= 2)
    {
        LevelChallenge* first = m_challenges->get_Item(0);
        LevelChallenge* second = m_challenges->get_Item(1);
        // With challenges A and B and just B done, the list becomes B, A; with both or neither
        // done it stays. The swap is made in the list itself, so FocusSlot follows the order shown
        // on the slots.
        if (Live(first) && Live(second) && IsDone(second->get_Index()) && !IsDone(first->get_Index()))
        {
            m_challenges->set_Item(0, second);
            m_challenges->set_Item(1, first);
        }
    }
    const int32_t count = m_challenges->get_Count();
    if (count == 0)
        return;
    if (m_goalSlot != nullptr)
        m_goalSlot->ShowReward(!IsRepeated(0), 1, false);
    StarSlot* slots[2] = {m_firstChallengeSlot, m_secondChallengeSlot};
    for (int32_t i = 0; i < 2 && i < count; ++i)
        if (LevelChallenge* challenge = m_challenges->get_Item(i); slots[i] != nullptr && Live(challenge))
            slots[i]->ShowReward(!IsRepeated(challenge->get_Index()), 1, false);
    if (m_goalSlot != nullptr)
    {
        if (rt::String* mode = ModeText(); mode != nullptr && GameProgress::IsSuffixedValueOne(mode))
            m_goalSlot->SetCompleted();
        m_goalSlot->ShowGoal(nullptr);
    }
    for (int32_t i = 0; i < 2 && i < count; ++i)
    {
        LevelChallenge* challenge = m_challenges->get_Item(i);
        if (slots[i] == nullptr || !Live(challenge))
            continue;
        slots[i]->ShowChallenge(challenge);
        if (IsDone(challenge->get_Index()))
            slots[i]->SetCompleted();
    }
}

void LevelGoalsPanel::HideForMode()
{
    LevelManager* level = Level();
    // A null level answers false to both tests, so outside a level the panel is left as it is.
    if (!PanelOff(level) && !IsSpecialMode(level))
        return;
    if (TE::GameObject* panel = FindPanelChild())
        panel->SetActive(false);
    RefreshChallenges();
}

void LevelGoalsPanel::RefreshChallenges()
{
    LevelManager* level = Level();
    if (level == nullptr || PanelOff(level) || IsSpecialMode(level))
        return;
    set_Challenges(level->get_Objectives());
    TE::GameObject* panel = FindPanelChild();
    m_firstChallengeSlot = SlotUnder(panel, kFirstChallengeSlotChild);
    m_secondChallengeSlot = SlotUnder(panel, kSecondChallengeSlotChild);
    const int32_t count = m_challenges->get_Count();
    if (count >= 1 && m_firstChallengeSlot != nullptr)
        m_firstChallengeSlot->ShowChallenge(m_challenges->get_Item(0));
    if (count >= 2 && m_secondChallengeSlot != nullptr)
        m_secondChallengeSlot->ShowChallenge(m_challenges->get_Item(1));
}

void LevelGoalsPanel::FocusSlot(rt::String* slot)
{
    const int32_t n = rt::Int32Parse(slot);
    TE::GameObject* target = nullptr;
    // Slot 2 is item 0 and slot 3 is item 1. With a single challenge, 3 gives index 1, which is
    // not below the count, so the goal takes the focus. A challenge that is gone leaves the target
    // null, and FocusObject gets that null.
    if ((n == 2 || n == 3) && n - 2 < m_challenges->get_Count())
    {
        // A challenge's focus is its own object, which the level places where the challenge is met.
        if (LevelChallenge* challenge = m_challenges->get_Item(n - 2); Live(challenge))
            target = challenge->get_gameObject();
    }
    else if (m_goal != nullptr)
        target = m_goal->get_FocusTarget();
    if (LevelManager* level = Level())
        level->FocusObject(target);
    // Sent with or without a level, and after the focus has been set.
    EventManager::Send<GameplayEvent>(GameplayEvent{kFocusEvent});
}

void LevelGoalsPanel::RegisterClass(rt::Image* image)
{
    using P = LevelGoalsPanel;
    constexpr uint32_t F = rt::FieldAttr::Private;
    // The goal and the challenges are NotSerialized: the level's set-up hands them in at run time.
    rt::ClassBuilder<P, GameBehaviour>(image, game::kGameNamespace, "LevelGoalsPanel",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_goal, F | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, m_challenges, F | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, m_goalSlot, F)
        .TORVO_RT_FIELD(P, m_firstChallengeSlot, F)
        .TORVO_RT_FIELD(P, m_secondChallengeSlot, F)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, set_Goal)
        .TORVO_RT_METHOD(P, get_Goal)
        .TORVO_RT_METHOD(P, set_Challenges)
        .TORVO_RT_METHOD(P, get_Challenges)
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, Setup)
        .TORVO_RT_METHOD(P, HideForMode)
        .TORVO_RT_METHOD(P, RefreshChallenges)
        .TORVO_RT_METHOD(P, FocusSlot);
}
