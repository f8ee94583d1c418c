// The sample level pilot on "workshop": the rope cut, the piston, the decoupler pressed twice and the
// explosive set off, the bodies hashed at the run's end.
#include "tools/player/SampleLevelPilotState.h"

namespace sample_level_pilot
{

// Works through one phase per call. A tap phase settles first, then touches the part and moves on
// only if TapAt succeeds; otherwise the next call tries again. A wait phase looks for the effect
// before it looks at the time limit, so an answer in the last frame still counts.
void SampleLevelPilot::Workshop(LevelManager* level)
{
    Contraption* running = Running(level);
    if (running == nullptr)
    {
        // The running vehicle may be missing for a while, so only a gap longer than kAnswerFrames
        // is a failure.
        if (s_State.waited > kAnswerFrames)
            Fail("the workshop's run has no vehicle");
        return;
    }
    switch (s_State.phase)
    {
    case Phase::TapRope:
        // The copy's parts take their bodies in the run's first frames.
        if (s_State.waited < kSettleFrames)
            return;
        // The node count must be greater than the cut's index because nodes are counted from 0: an
        // index of 4 needs at least 5 nodes for NodeBody to have one to return.
        if (Rope* rope = RunningPart<Rope>(level, kRopeType);
            rope != nullptr && rope->NodeCount() > Rope::kDefaultCut)
        {
            if (TapAt(rope->NodeBody(Rope::kDefaultCut)->get_position()))
                Enter(Phase::WaitCut);
        }
        else
            Fail("the running vehicle has no rope");
        return;
    case Phase::WaitCut:
        if (Rope* rope = RunningPart<Rope>(level, kRopeType); rope != nullptr && rope->get_IsCut())
        {
            std::printf("SampleLevelPilot: the rope was cut before node %d by a touch at step %d; the "
                        "vehicle has %d components, %d on the driver\n",
                        rope->get_CutIndex(), s_State.steps, running->m_connectedComponents->get_Count(),
                        running->m_coreComponents->get_Count());
            Enter(Phase::TapPiston);
        }
        else if (s_State.waited > kAnswerFrames)
            Fail("the touch on the rope did not cut it");
        return;
    case Phase::TapPiston:
        if (s_State.waited < kSettleFrames)
            return;
        if (PistonPart* piston = RunningPart<PistonPart>(level, kPistonType))
        {
            // Remembered before the tap, since WaitPiston reads this part's type, cell and joints
            // without testing it again. That is why a missing neighbour has to fail here.
            s_State.pushed = piston->m_neighbour;
            if (s_State.pushed == nullptr || !TE::Object::op_Implicit(s_State.pushed))
            {
                Fail("the piston points at no part");
                return;
            }
            if (TapAt(piston->get_transform()->get_position()))
                Enter(Phase::WaitPiston);
        }
        else
            Fail("the running vehicle has no piston");
        return;
    case Phase::WaitPiston:
        if (PistonPart* piston = RunningPart<PistonPart>(level, kPistonType);
            piston != nullptr && piston->m_firing)
        {
            // The joints are counted only after the settling frames, not at the moment of firing.
            // The piston must still be firing by then; if it has stopped, the call falls through
            // to the time limit below.
            if (s_State.waited < kSettleFrames)
                return;
            BasePart* pushed = s_State.pushed;
            const bool attached = running->IsAttachedToCore(pushed, nullptr);
            std::printf("SampleLevelPilot: the piston fired at the part of type %d at cell (%d, %d): %d "
                        "joints hold it, attached to the driver: %s\n",
                        pushed->m_partType, pushed->m_coordX, pushed->m_coordY,
                        running->GetAttachedJoints(pushed)->get_Count(), attached ? "yes" : "no");
            Enter(Phase::TapDecoupler);
        }
        else if (s_State.waited > kAnswerFrames)
            Fail("the touch on the piston did not fire it");
        return;
    // Both presses share this code, and the current phase decides which wait follows.
    case Phase::TapDecoupler:
    case Phase::TapDecouplerAgain:
        if (s_State.waited < kSettleFrames)
            return;
        if (DecouplerPart* decoupler = RunningPart<DecouplerPart>(level, kDecouplerType))
        {
            // Counted before the tap, so that the wait phases have a figure to set against the
            // joints left afterwards. A repeated tap counts afresh.
            s_State.decouplerJoints = running->GetAttachedJoints(decoupler)->get_Count();
            if (TapAt(decoupler->get_transform()->get_position()))
                Enter(s_State.phase == Phase::TapDecoupler ? Phase::WaitDecoupler
                                                           : Phase::WaitDecouplerAgain);
        }
        else
            Fail("the running vehicle has no decoupler");
        return;
    case Phase::WaitDecoupler:
        if (DecouplerPart* decoupler = RunningPart<DecouplerPart>(level, kDecouplerType);
            decoupler != nullptr && decoupler->m_released)
        {
            std::printf("SampleLevelPilot: the decoupler's first press cut its %d joints (%d left)\n",
                        s_State.decouplerJoints, running->GetAttachedJoints(decoupler)->get_Count());
            Enter(Phase::TapDecouplerAgain);
        }
        else if (s_State.waited > kAnswerFrames)
            Fail("the touch on the decoupler did not release it");
        return;
    case Phase::WaitDecouplerAgain:
        // The second press is answered (or not) within the frames a first one took.
        if (s_State.waited < kSettleFrames)
            return;
        // There is no failure in this phase: it prints the joints before and after, and goes on to
        // the explosive even if the decoupler is no longer found.
        if (DecouplerPart* decoupler = RunningPart<DecouplerPart>(level, kDecouplerType))
            std::printf(
                "SampleLevelPilot: the decoupler's second press did nothing (%d joints before, %d "
                "after)\n",
                s_State.decouplerJoints, running->GetAttachedJoints(decoupler)->get_Count());
        Enter(Phase::Explode);
        return;
    case Phase::Explode:
        if (s_State.waited < kSettleFrames)
            return;
        if (ExplosivePart* bomb = RunningPart<ExplosivePart>(level, kExplosiveType))
            SetOff(level, running, bomb);
        else
            Fail("the running vehicle has no explosive");
        return;
    default:
        return;
    }
}

// Counts what the blast will reach, sets it off, then reports. The counting has to come first,
// because the explosion moves bodies and would change what lies within the radius. The bomb's cell
// is copied beforehand for the same reason of order.
void SampleLevelPilot::SetOff(LevelManager* level, Contraption* running, ExplosivePart* bomb)
{
    const int32_t x = bomb->m_coordX, y = bomb->m_coordY;
    rt::Array<TE::Collider*>* colliders =
        TE::Physics::OverlapSphere(bomb->get_transform()->get_position(), bomb->m_explosionRadius);
    // The colliders in reach that push a body, and those of the level's weight (a body of three).
    int32_t pushed = 0, weight = 0, weightColliders = 0;
    for (int32_t i = 0; colliders != nullptr && i < colliders->Length(); ++i)
    {
        TE::Collider* collider = (*colliders)[i];
        if (!TE::Object::op_Implicit(collider))
            continue;
        // Colliders for which no body owner is found are in reach but are not counted as pushed.
        if (TE::GameObject* owner = ExplosivePart::FindBodyOwner(collider->get_gameObject()))
        {
            ++pushed;
            if (rt::StringToUtf8(owner->get_name()) == "Weight")
            {
                ++weight;
                // The push is shared out over a body's colliders. With three of them each gives a
                // third, so all three in reach add up to one whole push and two in reach to two
                // thirds. It stays 0 when the weight is out of reach.
                weightColliders = ExplosivePart::CountColliders(owner, 0);
            }
        }
    }
    // The explosive is set off through the level's change of state and not by a direct call, so
    // the event's path to the part is exercised too.
    level->SetGameState(ExplosivePart::kExplodeState);
    bool listed = false;
    // Looks for the bomb by its pointer after the event, to tell whether the explosion took it out
    // of the vehicle's list.
    for (int32_t i = 0; i < running->get_Parts()->get_Count(); ++i)
        listed = listed || running->get_Parts()->get_Item(i) == bomb;
    std::printf(
        "SampleLevelPilot: the explosive at cell (%d, %d) went off on the state %d event at step %d: "
        "%s, %s the vehicle's parts; %d colliders pushed, %d of them the weight's, each with 1/%d of "
        "its push in frame %d\n",
        x, y, ExplosivePart::kExplodeState, s_State.steps, bomb->m_exploded ? "exploded" : "not exploded",
        listed ? "still among" : "gone from", pushed, weight, weightColliders, s_State.updates);
    s_State.explodedAt = s_State.steps;
    Enter(Phase::WaitEnd);
}

// Starts and collects every pickup three times: once in the present mode, once after the session
// is switched, and once more in the switched mode. The last pass shows whether collecting again in
// the same mode changes the counts.
void SampleLevelPilot::RevisitCollectibles()
{
    GameSession* session = GameSession::IsInstantiated() ? GameSession::get_Instance() : nullptr;
    rt::Array<CollectibleItem*>* items = TE::Object::FindObjectsOfType<CollectibleItem>();
    if (session == nullptr || items == nullptr)
        return;
    auto visit = [&](const char* when)
    {
        int32_t shown = 0;
        for (CollectibleItem* item : *items)
        {
            // Called directly as a method, so the object itself stays in the scene and can be
            // started again below.
            item->OnDestroy();
            item->SetHidden(false);
            // The casts choose the Start of the item's own kind; the plain one is for items of
            // neither kind.
            if (auto* first = rt::As<PrimaryCollectible>(item))
                first->Start();
            else if (auto* second = rt::As<SecondaryCollectible>(item))
                second->Start();
            else
                item->Start();
            // Read between Start and Collect, so it shows what the start decided and not what
            // collecting did.
            shown += item->m_collected ? 0 : 1;
            item->Collect();
        }
        std::printf(
            "SampleLevelPilot: %s in mode %s: %d of %d pickups shown at their start; collectibles "
            "counted: %d of the first kind, %d of the second\n",
            when, rt::StringToUtf8(session->GetModeIdentifier()).c_str(), shown, items->Length(),
            GameProgress::GetCollectedCountA(), GameProgress::GetCollectedCountB());
    };
    visit("again");
    // Written straight into the session, without loading another level, so the same items are
    // visited under the new setting. The values are not put back here.
    session->m_levelKind = 2;
    session->m_setBLevelName = rt::StringNew("garage_b");
    visit("switched");
    visit("again");
}

// Reports the bodies' hash for the last finished step, one less than the count: a count of 501
// gives step 500. The level must still be loaded, since the hash is taken from it.
void SampleLevelPilot::EndWorkshop()
{
    s_State.ended = true;
    int32_t bodies = 0;
    const int32_t step = s_State.steps - 1;
    const uint64_t hash = BodiesHash(FindLevel(), step, &bodies);
    std::printf(
        "SampleLevelPilot: workshop done at step %d in frame %d, bodies hash %016llx over %d bodies\n",
        step, s_State.updates + 1, (unsigned long long)hash, bodies);
    // Flushed before quitting so that the final line is not left in the buffer.
    std::fflush(stdout);
    // Set before Quit, which asks the application to close but does not stop the code that still
    // runs in this frame.
    s_State.phase = Phase::Done;
    TE::Application::Quit();
}

} // namespace sample_level_pilot
