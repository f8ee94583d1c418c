// The sample level pilot watching a run: the run's steps to the goal or the step limit, and each level's
// own props and creatures (gates and switches, the crate, the rock and the driver's face, the skid patch
// and disable zone, the carrier target, the prop drive's blast and pickups, the chain, the bird and
// the item marker), with the first run of "break" taken back to building.
#include "tools/player/SampleLevelPilotState.h"

namespace sample_level_pilot
{

// Only the first marker of the set is followed. The state seen last is kept in s_State.itemMarker,
// so a line is printed when the state changes, however often this is called.
void SampleLevelPilot::WatchItemMarker()
{
    auto* set = TE::Object::FindObjectOfType<OffscreenMarkerSet>();
    if (!TE::Object::op_Implicit(set) || set->m_markers == nullptr || set->m_markers->Length() == 0)
        return;
    OffscreenMarker* marker = (*set->m_markers)[0];
    if (!TE::Object::op_Implicit(marker))
        return;
    // Retired is tested first, so a retired marker reads 2 whether or not its object is still
    // active. The value indexes kShown below, so both must keep the same order.
    const int32_t shown = marker->m_retired ? 2 : marker->get_gameObject()->get_activeSelf() ? 1 : 0;
    if (shown == s_State.itemMarker)
        return;
    static const char* const kShown[] = {"hidden (the item on screen)", "shown at the view's edge", "retired"};
    std::printf("SampleLevelPilot: the star's marker is %s at step %d (arc %.2f of a turn) in frame %d\n",
                kShown[shown], s_State.steps, marker->m_distanceFraction, s_State.updates);
    s_State.itemMarker = shown;
}

// WatchBird calls this ahead of its own state comparison, so the indicator is followed even while
// the bird's state stands still. As with the item marker, only the first indicator counts and only
// a change prints.
void SampleLevelPilot::WatchBirdIndicator()
{
    auto* manager = TE::Object::FindObjectOfType<BirdIndicatorManager>();
    if (!TE::Object::op_Implicit(manager) || manager->m_indicators == nullptr ||
        manager->m_indicators->Length() == 0)
        return;
    BirdIndicator* indicator = (*manager->m_indicators)[0];
    if (!TE::Object::op_Implicit(indicator))
        return;
    const int32_t shown = indicator->get_IsRetired() ? 2 : indicator->get_gameObject()->get_activeSelf() ? 1 : 0;
    if (shown == s_State.birdIndicator)
        return;
    static const char* const kShown[] = {"hidden (the bird on screen)", "shown at the view's edge", "retired"};
    const TE::Vector3 at = indicator->get_transform()->get_position();
    Bird* bird = indicator->m_bird;
    // A reason is given for the retired state alone. The bird is tested for being gone before
    // get_HasImpacted is asked of it, so no call goes to a destroyed object. The fall below the
    // level is what remains once the other two are ruled out.
    const char* why = shown != 2 ? ""
                      : !TE::Object::op_Implicit(bird) ? " (the bird gone)"
                      : bird->get_HasImpacted()        ? " (the bird struck something)"
                                                       : " (the bird fell below the level)";
    std::printf("SampleLevelPilot: the bird's indicator is %s%s at step %d (at %.2f, %.2f) in frame %d\n",
                kShown[shown], why, s_State.steps, at.x, at.y, s_State.updates);
    s_State.birdIndicator = shown;
}

// The state is an index into seven names, checked at both ends: 5 gives "flying", while -1 or 7
// gives the fallback text. A new state needs its name at its own index and a higher bound in the
// test.
const char* SampleLevelPilot::BirdStateName(int32_t state)
{
    static const char* const kStates[] = {"asleep", "awake, waiting for a clear line to the driver",
                                          "hopping onto the slingshot", "aiming", "let go by the band",
                                          "flying", "settled"};
    return state >= 0 && state <= 6 ? kStates[state] : "in an unknown state";
}

void SampleLevelPilot::WatchBird()
{
    auto* bird = TE::Object::FindObjectOfType<Bird>();
    if (!TE::Object::op_Implicit(bird))
        return;
    // This must stay above the early return below, or the indicator would be looked at only in
    // calls where the bird's own state changed.
    WatchBirdIndicator();
    if (bird->m_state == s_State.birdState)
        return;
    const int32_t state = bird->m_state;
    const TE::Vector3 at = bird->get_transform()->get_position();
    std::printf("SampleLevelPilot: the bird is %s at step %d (wake meter %.2f, at %.2f, %.2f) in frame %d\n",
                BirdStateName(state), s_State.steps, bird->m_wakeMeter, at.x, at.y, s_State.updates);
    s_State.birdState = state;
}

// Follows the gate through opening, the vehicle's passing and shutting. Each milestone holds a
// negative step until it happens and then the step it happened in, which both stops it from
// printing twice and lets the next one begin. pressedAt and releasedAt are only read here, so they
// must be set before the opening or the shutting can be noticed.
void SampleLevelPilot::WatchGate()
{
    if (!s_State.gateLooked)
    {
        // Set before the searches, so a level without a gate pays for the two lookups by name once
        // and not on each call. A gate or switch that appears later is not picked up.
        s_State.gateLooked = true;
        TE::GameObject* object = TE::GameObject::Find(S("Gate"));
        auto* gate = TE::Object::op_Implicit(object) ? object->GetComponent<HingedGate>() : nullptr;
        // A missing component is stored as a plain nullptr, so the test after the lookup can be an
        // ordinary pointer comparison.
        s_State.gate = TE::Object::op_Implicit(gate) ? gate : nullptr;
        TE::GameObject* plateObject = TE::GameObject::Find(S("Switch"));
        auto* plate =
            TE::Object::op_Implicit(plateObject) ? plateObject->GetComponent<PressureSwitch>() : nullptr;
        s_State.plate = TE::Object::op_Implicit(plate) ? plate : nullptr;
    }
    HingedGate* gate = s_State.gate;
    if (gate == nullptr || s_State.plate == nullptr)
        return;
    // The switch goes up (unpressed, its release pending) in the step its last presser leaves it.
    const bool pressed = s_State.plate->get_IsPressed();
    // Catches the change from pressed to unpressed, which needs the value of the previous call;
    // that is why plateWasPressed is renewed only afterwards. A later release overwrites the step,
    // so the latest one is kept.
    if (s_State.plateWasPressed && !pressed)
        s_State.plateUpAt = s_State.steps;
    s_State.plateWasPressed = pressed;
    const bool kinematic = gate->m_leafBody->get_isKinematic();
    float angle = gate->m_leaf->get_localEulerAngles().z;
    // Brings the angle into the range from -180 to 180, so a leaf swung the other way prints as a
    // negative turn: 270 becomes -90, while 90 stays as it is.
    if (angle > 180.0f)
        angle -= 360.0f;
    // The step count can stay at 5 over several calls, so the flag is needed as well to send the
    // press once.
    if (!s_State.otherIdSent && s_State.steps == 5)
    {
        s_State.otherIdSent = true;
        const int32_t before = gate->m_motion;
        // Raised just around the Send, so that code reading the flag can tell this trial press
        // from one made by the vehicle.
        s_State.sendingOtherId = true;
        EventManager::Send<SwitchPressedEvent>(SwitchPressedEvent{8});
        s_State.sendingOtherId = false;
        std::printf("SampleLevelPilot: a press of switch 8 left the gate %s (motion %d, then %d)\n",
                    gate->m_motion == before && before == HingedGate::kResting && kinematic
                        ? "shut and frozen"
                        : "moving",
                    before, gate->m_motion);
    }
    // The gate rests both when shut and when open, so resting alone proves nothing. Only a rest
    // that follows a press counts as the opening; without the pressedAt test the gate would be
    // reported open from the start.
    if (s_State.pressedAt >= 0 && s_State.gateOpenAt < 0 && gate->m_motion == HingedGate::kResting)
    {
        // The branch below asks for the leaf's body again one step later. With the opening at step
        // 40 it prints at step 41, where 40 == 41 - 1.
        s_State.gateOpenAt = s_State.steps;
        std::printf("SampleLevelPilot: the gate opened at step %d (hinge within 1 degree of 90: %s, leaf "
                    "snapped to %.1f degrees, kinematic: %s) in frame %d\n",
                    s_State.steps,
                    std::fabs(90.0f - std::fabs(gate->m_hinge->get_angle())) < 1.0f ? "yes" : "no", angle,
                    kinematic ? "yes" : "no", s_State.updates + 1);
    }
    else if (s_State.gateOpenAt >= 0 && s_State.gateOpenAt == s_State.steps - 1)
        std::printf("SampleLevelPilot: the open gate is kinematic a step later: %s\n",
                    kinematic ? "yes" : "no");
    // Looked for only once the gate is open, and until it has been found, so the parts are not
    // gathered on each call for the whole run.
    if (s_State.gateOpenAt >= 0 && s_State.lastPartLeftAt < 0)
        if (Contraption* running = Running(FindLevel()))
        {
            // Starts far to the right so that the first part replaces it, then keeps the smallest
            // x. Half a unit is taken off each part's centre to get its rear edge.
            float rear = 1e30f;
            rt::Array<BasePart*>* parts = running->GetComponentsInChildren<BasePart>();
            for (int32_t p = 0; parts != nullptr && p < parts->Length(); ++p)
                rear = std::min(rear, (*parts)[p]->get_transform()->get_position().x - 0.5f);
            // The hindmost part decides: with its centre at 13.4 the rear is 12.9 and the vehicle
            // still counts as on the switch, with 13.6 it is 13.1 and the vehicle has left.
            if (rear > 13.0f)
            {
                s_State.lastPartLeftAt = s_State.steps;
                std::printf("SampleLevelPilot: the vehicle's last part left the switch at step %d\n",
                            s_State.steps);
            }
        }
    // The same resting state as for the opening, told apart by releasedAt: a rest after the
    // release is the shut position. The check one step later works as it does for the open gate.
    if (s_State.releasedAt >= 0 && s_State.gateShutAt < 0 && gate->m_motion == HingedGate::kResting)
    {
        s_State.gateShutAt = s_State.steps;
        std::printf(
            "SampleLevelPilot: the gate shut at step %d (leaf snapped to %.1f degrees) in frame %d\n",
            s_State.steps, angle, s_State.updates + 1);
    }
    else if (s_State.gateShutAt >= 0 && s_State.gateShutAt == s_State.steps - 1)
        std::printf("SampleLevelPilot: the shut gate is kinematic a step later: %s\n",
                    kinematic ? "yes" : "no");
}

// Notes the break once. The flag and the step stored here are what RetryAfterBreak waits on and
// counts from.
void SampleLevelPilot::WatchCrate()
{
    if (!s_State.crateSeen || s_State.crateBroken)
        return;
    BreakableProp* crate = FindCrate();
    if (crate == nullptr || !crate->get_IsBroken())
        return;
    s_State.crateBroken = true;
    s_State.crateBrokeAt = s_State.steps;
    std::printf("SampleLevelPilot: the crate broke at its impact, step %d in frame %d\n", s_State.steps,
                s_State.updates + 1);
}

// The driver's speed is stored at the end of each call and printed at the start of a later one.
// When the rock is found broken, the line therefore shows the speed from the call before, not the
// one left after the blow. Moving the last assignment up would lose that.
void SampleLevelPilot::WatchRock()
{
    if (!s_State.rockSeen)
        return;
    auto* driver = RunningPart<BasePart>(FindLevel(), vehicle::kTypeDriver);
    auto* body = driver != nullptr ? rt::As<TE::Rigidbody>(driver->GetCachedComponent()) : nullptr;
    if (!s_State.rockBroken)
        if (BreakableProp* rock = FindProp("Rock"); rock != nullptr && rock->get_IsBroken())
        {
            s_State.rockBroken = true;
            std::printf(
                "SampleLevelPilot: the rock broke at step %d under the driver, which struck it at %.2f, "
                "in frame %d\n",
                s_State.steps, s_State.driverSpeed, s_State.updates + 1);
        }
    // Renewed on every call that gets this far, also after the rock broke. Without a live body the
    // speed is 0, so no old value is carried on.
    s_State.driverSpeed =
        body != nullptr && TE::Object::op_Implicit(body) ? body->get_velocity().get_magnitude() : 0.0f;
}

// Prints a line for each change of expression. An expression without a clip name of its own is
// still reported, with "its clip kept" in the clip's place, and the name is converted only when
// there is one.
void SampleLevelPilot::WatchFace()
{
    auto* face = RunningPart<CharacterPart>(FindLevel(), vehicle::kTypeDriver);
    if (face == nullptr || !TE::Object::op_Implicit(face->m_face) ||
        face->m_expression == s_State.faceExpression)
        return;
    s_State.faceExpression = face->m_expression;
    rt::String* clip = CharacterPart::GetExpressionClipName(face->m_expression);
    std::printf("SampleLevelPilot: the driver's face shows expression %d (%s) at step %d in frame %d\n",
                face->m_expression, clip != nullptr ? rt::StringToUtf8(clip).c_str() : "its clip kept",
                s_State.steps, s_State.updates + 1);
}

// Three watches that do not depend on one another: the skid wheel's force, the core part going off
// and on, and the pickup count. Each has its own memory in s_State, so one that has finished does
// not stop the others.
void SampleLevelPilot::WatchRoll()
{
    LevelManager* level = FindLevel();
    if (level == nullptr || LevelName() != "roll")
        return;
    // The normal force must be above zero because the line divides by it. A drive force of 0.3
    // against 1.5 prints as 0.20. The first contact that qualifies is the only one logged.
    if (!s_State.skidLogged)
        if (SkidWheel* wheel = RunningPart<SkidWheel>(level, 6);
            wheel != nullptr && wheel->m_onSkidSurface && wheel->m_lastNormalForce > 0.0f)
        {
            s_State.skidLogged = true;
            std::printf("SampleLevelPilot: the skid wheel's drive force on the skid patch at step %d is "
                        "%.2f of normal ground's (%.3f against %.3f)\n",
                        s_State.steps, wheel->m_lastDriveForce / wheel->m_lastNormalForce,
                        wheel->m_lastDriveForce, wheel->m_lastNormalForce);
        }
    if (CorePart* core = RunningPart<CorePart>(level, vehicle::kTypeDriver))
    {
        // The two steps are filled in order. The second branch needs coreOffAt, so a core part
        // that is on from the start is not taken for one switched on again. Only the first off and
        // on is logged.
        if (s_State.coreOffAt < 0 && !core->IsEnabled())
        {
            s_State.coreOffAt = s_State.steps;
            std::printf("SampleLevelPilot: the disable zone switched the core part off at step %d, x = %.2f in "
                        "frame %d\n",
                        s_State.steps, core->get_transform()->get_position().x, s_State.updates + 1);
        }
        else if (s_State.coreOffAt >= 0 && s_State.coreOnAt < 0 && core->IsEnabled())
        {
            // Off at step 120 and on at step 270 gives 150 steps; with a fixed step of 0.02 s that
            // prints as 3.00 s.
            s_State.coreOnAt = s_State.steps;
            std::printf("SampleLevelPilot: the core part is on again at step %d, %d steps (%.2f s) later\n",
                        s_State.steps, s_State.coreOnAt - s_State.coreOffAt,
                        (s_State.coreOnAt - s_State.coreOffAt) * TE::Time::get_fixedDeltaTime());
        }
    }
    // Tests for a difference and not for an increase, so a count that drops back is printed and
    // remembered too. Two pickups counted between calls give one line with the new total.
    if (level->m_collectedCount != s_State.pickupsSeen)
    {
        s_State.pickupsSeen = level->m_collectedCount;
        std::printf("SampleLevelPilot: the bonus pickup counted at step %d: %d pickup%s in frame %d\n",
                    s_State.steps, s_State.pickupsSeen, s_State.pickupsSeen == 1 ? "" : "s", s_State.updates + 1);
    }
}

// Reports the first strike on the two levels named here, then stays quiet. The level's name is
// tested before the scene is searched, so other levels skip the search.
void SampleLevelPilot::WatchCarrierTarget()
{
    if (s_State.targetStruck || (LevelName() != "carrier" && LevelName() != "roll"))
        return;
    auto* target = TE::Object::FindObjectOfType<CarrierTarget>();
    if (!TE::Object::op_Implicit(target) || !target->get_IsStruck())
        return;
    s_State.targetStruck = true;
    BasePart* core = RunningPart<BasePart>(FindLevel(), vehicle::kTypeDriver);
    PropMeshBatcher* batcher = PropMeshBatcher::get_Instance();
    const TE::Vector3 at = target->get_transform()->get_position();
    std::printf("SampleLevelPilot: the carrier target at (%.2f, %.2f) struck at step %d, the core part at x = "
                "%.2f, its face %s, %d props drawn, in frame %d\n",
                at.x, at.y, s_State.steps - 1, core != nullptr ? core->get_transform()->get_position().x : 0.0f,
                TE::Object::op_Implicit(target->m_visual) && target->m_visual->get_activeSelf() ? "shown" : "gone",
                batcher != nullptr && batcher->m_props != nullptr ? batcher->m_props->get_Count() : 0,
                s_State.updates + 1);
    // The instance is asked for only when it exists. A mode of -1 in the output means there was no
    // session, and 0 is the counter's default.
    GameSession* session = GameSession::IsInstantiated() ? GameSession::get_Instance() : nullptr;
    std::printf(
        "SampleLevelPilot: the session in mode %d, the strike counter at %d\n",
        session != nullptr ? session->get_Mode() : -1,
        GameProgress::GetInt(S(CarrierTarget::kStrikeCounterKey), 0, GameProgress::kLocal, nullptr));
}

// Watches the two pickups and the blast. The pickups come first because the method returns early
// once the blast is logged; they must still be noticed after it.
void SampleLevelPilot::WatchPropDrive()
{
    LevelManager* level = FindLevel();
    if (level == nullptr || LevelName() != "propdrive")
        return;
    Contraption* running = Running(level);
    BasePart* core = RunningPart<BasePart>(level, vehicle::kTypeDriver);
    const float coreX = core != nullptr ? core->get_transform()->get_position().x : 0.0f;
    // Each name is paired with a pointer to its own flag, so one loop body serves both pickups and
    // writes the right flag through the pointer.
    for (auto [name, taken] : {std::pair<const char*, bool*>{"Star", &s_State.starTaken},
                               std::pair<const char*, bool*>{"Gem", &s_State.gemTaken}})
    {
        TE::GameObject* object = TE::GameObject::Find(S(name));
        auto* item = TE::Object::op_Implicit(object) ? object->GetComponent<CollectibleItem>() : nullptr;
        if (*taken || !TE::Object::op_Implicit(item) || !item->get_IsCollected())
            continue;
        *taken = true;
        std::printf("SampleLevelPilot: the %s taken at step %d, the core part at x = %.2f, in frame %d\n", name,
                    s_State.steps, coreX, s_State.updates + 1);
    }
    if (s_State.blastLogged)
        return;
    // The box counts its explosion in the progress store as it goes off, and leaves the scene soon after.
    const int32_t exploded =
        GameProgress::GetInt(rt::StringNew(ExplosiveBox::kExplosionCounterKey), 0, GameProgress::kLocal, nullptr);
    // The counter is kept in the store and may already hold explosions from before this run, so
    // its value at step 1 is the baseline. With 4 stored, the blast is seen when the count reads
    // 5. The baseline must be taken before the comparison below.
    if (s_State.steps == 1)
        s_State.explosionsBefore = exploded;
    if (exploded > s_State.explosionsBefore)
    {
        s_State.blastLogged = true;
        std::printf("SampleLevelPilot: the explosive box went off at the vehicle's impact at step %d, the core "
                    "part at x = %.2f, in frame %d\n",
                    s_State.steps - 1, coreX, s_State.updates + 1);
        std::printf("SampleLevelPilot: explosions counted %d\n", exploded);
        rt::Array<TE::Rigidbody*>* now =
            running != nullptr ? running->GetComponentsInChildren<TE::Rigidbody>() : nullptr;
        // The stored velocities come from the last call before the blast was noticed, so the
        // difference is what the bodies gained since. The impulse is its length times the mass:
        // from (1, 0, 0) to (4, 4, 0) is a change of 5, and with a mass of 2 that prints 10.000.
        // Bodies are matched by name, so one that is gone or new gets no line.
        for (const PilotState::BodyVelocity& b : s_State.lastVelocities)
            for (int32_t i = 0; now != nullptr && i < now->Length(); ++i)
                if (TE::Rigidbody* body = (*now)[i];
                    TE::Object::op_Implicit(body) && rt::StringToUtf8(body->get_gameObject()->get_name()) == b.name)
                    std::printf("SampleLevelPilot: blast step impulse on %s: %.3f (mass %.3f)\n", b.name.c_str(),
                                (body->get_velocity() - b.velocity).get_magnitude() * body->get_mass(),
                                body->get_mass());
        return;
    }
    // Until the blast, every call replaces the whole list. This must come after the blast's
    // comparison, which would otherwise measure the velocities against themselves.
    s_State.lastVelocities.clear();
    rt::Array<TE::Rigidbody*>* found =
        running != nullptr ? running->GetComponentsInChildren<TE::Rigidbody>() : nullptr;
    for (int32_t b = 0; found != nullptr && b < found->Length(); ++b)
        if (TE::Rigidbody* body = (*found)[b]; TE::Object::op_Implicit(body))
            s_State.lastVelocities.push_back(
                {rt::StringToUtf8(body->get_gameObject()->get_name()), body->get_velocity()});
    // Sorted by name so that the impulse lines come out in an order that does not hang on how the
    // components were listed.
    std::sort(s_State.lastVelocities.begin(), s_State.lastVelocities.end(),
              [](const PilotState::BodyVelocity& a, const PilotState::BodyVelocity& b) { return a.name < b.name; });
}

// The chain is looked up only once the crate has been seen and until the first tear, which is the
// only one reported.
void SampleLevelPilot::WatchChain()
{
    JointChain* chain = s_State.crateSeen && !s_State.chainTorn ? FindChain() : nullptr;
    if (chain == nullptr)
        return;
    const int32_t joined = JoinedLinks(chain);
    // A whole chain has one joint more than it has links. With 8 links, 9 joints are whole and
    // return here; 8 or fewer mean that one has let go.
    if (joined > chain->m_links->get_Count())
        return;
    s_State.chainTorn = true;
    s_State.chainTornAt = s_State.steps;
    std::printf("SampleLevelPilot: the chain lost a link at step %d (%d of %d joints hold) in frame %d\n",
                s_State.steps, joined, chain->m_links->get_Count() + 1, s_State.updates + 1);
}

// Sends the run back to building once, kStepsAfterBreak steps after the last break that is
// expected. WatchCrate and WatchChain supply the flags and steps it reads.
void SampleLevelPilot::RetryAfterBreak()
{
    if (!s_State.crateSeen || s_State.retried || !s_State.crateBroken || !s_State.running)
        return;
    // With a chain the retry waits for it to tear as well.
    const int32_t last = s_State.linksSeen > 0 ? s_State.chainTornAt : s_State.crateBrokeAt;
    // The tear must be tested as well as the step, since chainTornAt means nothing before it. With
    // the crate broken at step 200 and the chain torn at 260, the wait counts from 260.
    if ((s_State.linksSeen > 0 && !s_State.chainTorn) || s_State.steps < last + kStepsAfterBreak)
        return;
    // Set before the command goes out, so that no later call can send it a second time.
    s_State.retried = true;
    std::printf("SampleLevelPilot: back to building at step %d\n", s_State.steps);
    EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::BackToBuilding});
    Enter(Phase::WaitRestored);
}

// Waits for the level to be building again, then compares the crate, the rock and the chain with
// what was recorded before the run. The first thing that differs fails the check and returns; only
// when all that is present matches does the pilot go on to the next phase.
void SampleLevelPilot::CheckRestored(LevelManager* level)
{
    if (level == nullptr || level->get_GameState() != LevelState::Building)
    {
        if (s_State.waited > kAnswerFrames)
            Fail("the level did not go back to building");
        return;
    }
    // The same counter serves both waits and is not restarted here when the level reaches
    // building, so the rest is part of the whole wait and not added to it.
    if (s_State.waited < kRestFrames)
        return;
    BreakableProp* crate = FindCrate();
    if (crate == nullptr)
    {
        Fail("the crate is gone");
        return;
    }
    TE::Transform* t = crate->get_transform();
    const TE::Vector3 at = t->get_localPosition();
    const TE::Quaternion turn = t->get_localRotation();
    auto* body = crate->GetComponent<TE::Rigidbody>();
    // A crate without a live body gives false here and so fails the check, just as a moving one
    // does.
    const bool kinematic = TE::Object::op_Implicit(body) && body->get_isKinematic();
    // Compared exactly and without a tolerance: the pose has to be the recorded numbers
    // themselves, so a crate that merely settled close to its old place counts as different.
    const bool same = at.x == s_State.crateAt.x && at.y == s_State.crateAt.y &&
                      at.z == s_State.crateAt.z && turn.x == s_State.crateTurn.x &&
                      turn.y == s_State.crateTurn.y && turn.z == s_State.crateTurn.z &&
                      turn.w == s_State.crateTurn.w;
    std::printf("SampleLevelPilot: state 1: crate at (%.2f, %.2f), %s, %s, %s in frame %d\n", at.x, at.y,
                same ? "its snapshot's pose" : "not its snapshot's pose",
                crate->get_IsBroken() ? "broken" : "whole", kinematic ? "at rest" : "moving",
                s_State.updates);
    if (!same || crate->get_IsBroken() || !kinematic)
    {
        Fail("the crate did not return to its snapshot");
        return;
    }
    // Asked only where a rock was recorded. A rock that cannot be found leaves r null, which makes
    // the test below false before the rock itself is touched, and so ends in the failure.
    if (s_State.rockSeen)
    {
        BreakableProp* rock = FindProp("Rock");
        TE::Transform* r = rock != nullptr ? rock->get_transform() : nullptr;
        const TE::Vector3 a = r != nullptr ? r->get_localPosition() : TE::Vector3{};
        const TE::Quaternion q = r != nullptr ? r->get_localRotation() : TE::Quaternion{};
        const TE::Vector3 a0 = s_State.rockAt;
        const TE::Quaternion q0 = s_State.rockTurn;
        const bool back = r != nullptr && !rock->get_IsBroken() && a.x == a0.x && a.y == a0.y &&
                          a.z == a0.z && q.x == q0.x && q.y == q0.y && q.z == q0.z && q.w == q0.w;
        std::printf("SampleLevelPilot: state 1: rock %s\n",
                    back ? "at its snapshot's pose, whole" : "not back");
        if (!back)
        {
            Fail("the rock did not return to its snapshot");
            return;
        }
    }
    if (JointChain* chain = FindChain(); chain != nullptr)
    {
        const int32_t links = chain->m_links->get_Count();
        const int32_t joined = JoinedLinks(chain);
        // A link's hinge as it was while building: the same break force and axis.
        int32_t placed = 0;
        // Bounded by both the links present now and the links recorded, so neither side is read
        // past its count. A shortfall on either side shows up in the test below.
        for (int32_t i = 0; i < links && i < s_State.linksSeen; ++i)
            if (auto* hinge = chain->m_links->get_Item(i)->GetComponent<TE::HingeJoint>();
                TE::Object::op_Implicit(hinge) && hinge->get_breakForce() == s_State.linkBreakForce[i])
            {
                const TE::Vector3 a = hinge->get_axis(), a0 = s_State.linkAxis[i];
                placed += a.x == a0.x && a.y == a0.y && a.z == a0.z ? 1 : 0;
            }
        std::printf(
            "SampleLevelPilot: state 1: chain of %d links, %d of %d joints hold, %d hinges as their "
            "snapshot (break force %.2f)\n",
            links, joined, links + 1, placed, s_State.linkBreakForce[0]);
        // For 8 recorded links this wants 9 joints holding, 8 hinges with their old break force
        // and axis, and 8 links now. Counting joints alone would miss a hinge made anew with other
        // values.
        if (joined != links + 1 || placed != links || links != s_State.linksSeen)
        {
            Fail("the chain did not get its links back");
            return;
        }
    }
    Enter(Phase::TapPlay);
}

// The path for a person playing: nothing is tapped here, the method only reports and answers the
// retry key. The phase moves on once the level is building, which keeps the loading line from
// being printed again.
void SampleLevelPilot::Watch(LevelManager* level)
{
    if (s_State.phase == Phase::FindLevel)
    {
        BuildModeController* build = FindBuild(level);
        if (build != nullptr && level->get_GameState() == LevelState::Building)
        {
            // In the game Escape is its back key (the level pauses); a level alone quits on it.
            std::printf("SampleLevelPilot: level '%s' loaded, building with %d stock entries on %d grid "
                        "rows (play with the mouse; R builds again or loads the level anew, Escape %s)\n",
                        LevelName().c_str(), build->m_entries->get_Count(), level->get_GridRows(),
                        InputListenerHub::IsInstantiated() ? "pauses" : "quits");
            s_State.phase = Phase::Watch;
        }
    }
    for (int32_t i = 0; i < TE::Input::get_touchCount(); ++i)
    {
        const TE::Touch t = TE::Input::GetTouch(i);
        const TE::TouchPhase phase = t.get_phase();
        // Moves in between are left out, so a drag gives two lines however long it lasts.
        if (phase == TE::TouchPhase::Began || phase == TE::TouchPhase::Ended)
            std::printf("SampleLevelPilot: touch %d %s at (%.0f, %.0f)\n", t.get_fingerId(),
                        phase == TE::TouchPhase::Began ? "began" : "ended", t.get_position().x,
                        t.get_position().y);
    }
    // The level's pause as the person's back key or the window's focus gives and takes it.
    if (level != nullptr && s_State.phase == Phase::Watch)
    {
        const int32_t state = level->get_GameState();
        // Both kinds of pause count as one, so only entering or leaving a pause prints.
        const bool paused = state == LevelState::RunPaused || state == LevelState::BuildPaused;
        if (paused != s_State.windowPaused)
        {
            s_State.windowPaused = paused;
            std::printf("SampleLevelPilot: %s\n", paused ? "paused" : "resumed");
        }
    }
    // Counts calls from the goal until the stars are reported. ReportStars is told through its
    // second argument when kStarFrames is reached. Without a goal the count goes back to 0, so the
    // next run starts its own wait.
    if (s_State.goal && !s_State.reported)
    {
        ++s_State.waited;
        ReportStars(level, s_State.waited >= kStarFrames);
    }
    else if (!s_State.goal)
        s_State.waited = 0;
    // R: a run that is on or over goes back to building with the vehicle as it was built, for the
    // next try (the level's own command, as its HUD's back button sends it); while building, the
    // level's scene loads anew, as the player's start-up first loaded it.
    if (TE::Input::GetKeyDown(kRetryKey) && level != nullptr)
    {
        if (level->get_GameState() != LevelState::Building)
        {
            std::printf("SampleLevelPilot: back to building\n");
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::BackToBuilding});
        }
        else
        {
            // The active scene's own name is used, so whichever level is loaded loads itself
            // again.
            rt::String* scene = TE::SceneManagement::SceneManager::GetActiveScene().get_name();
            std::printf("SampleLevelPilot: loading the level anew (scene '%s')\n",
                        rt::StringToUtf8(scene).c_str());
            // The progress store is written first, as the game's own scene loads write it.
            GameProgress::Save();
            TE::SceneManagement::SceneManager::LoadScene(scene);
        }
    }
    // Output to a pipe or a file is held back in a buffer, so the lines are pushed out at the end
    // of each call for whoever follows along.
    std::fflush(stdout);
}

} // namespace sample_level_pilot
