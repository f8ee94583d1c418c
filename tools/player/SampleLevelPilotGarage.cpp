// The sample level pilot on "garage": the thrust part fired and watched through its phases, the time stop,
// the pull handle tapped and dragged.
#include "tools/player/SampleLevelPilotState.h"

namespace sample_level_pilot
{

// Taps the thrust part of the garage's running vehicle, then prints how its burn, the time stop
// and the pull handle go. Garage moves s_State.phase from TapThrust through WaitThrust to
// WatchThrust. The watchers keep what they last saw in s_State, so a call that finds nothing new
// prints nothing. DragHandle scripts one long pull, OnHandlePulled counts the pulls that fire, and
// EndGarage hashes the bodies and quits the player.
void SampleLevelPilot::Garage(LevelManager* level)
{
    Contraption* running = Running(level);
    if (running == nullptr)
    {
        if (s_State.waited > kAnswerFrames)
            Fail("the garage's run has no vehicle");
        return;
    }
    auto* thrust = rt::As<ThrustPart>(running->FindPartByType(kThrustType));
    if (!TE::Object::op_Implicit(thrust))
    {
        Fail("the garage's vehicle has no thrust part");
        return;
    }
    switch (s_State.phase)
    {
    case Phase::TapThrust:
        if (s_State.waited < kSettleFrames)
            return;
        // WatchThrust reads the part from here instead of searching the vehicle again, and does
        // nothing while this is null.
        s_State.thrust = thrust;
        if (TapAt(thrust->get_transform()->get_position()))
            Enter(Phase::WaitThrust);
        break;
    case Phase::WaitThrust:
        if (thrust->m_fired)
        {
            std::printf("SampleLevelPilot: the thrust part fired by a touch at step %d\n", s_State.steps);
            std::fflush(stdout);
            Enter(Phase::WatchThrust);
        }
        else if (s_State.waited > kAnswerFrames)
            Fail("the touch on the thrust part did not fire it");
        break;
    default:
        break;
    }
}

void SampleLevelPilot::WatchThrust()
{
    ThrustPart* thrust = s_State.thrust;
    if (thrust == nullptr || s_State.thrustEndedAt >= 0 || !TE::Object::op_Implicit(thrust) ||
        !thrust->m_fired)
        return;
    // Seconds since the trigger pick the phase. With a fuse of 0.5 s and a burn of 2 s, 0.3 is the
    // fuse, 0.5 to 2.5 the full push, and 2.6 the fade while m_ignited holds, else the end.
    const float t = TE::Time::get_time() - thrust->m_ignitionTime;
    const float burnEnd = thrust->m_fuseTime + thrust->m_burnTime;
    const int32_t phase = t < thrust->m_fuseTime ? 0 : t <= burnEnd ? 1 : thrust->m_ignited ? 2 : 3;
    if (phase == s_State.thrustPhase)
        return;
    s_State.thrustPhase = phase;
    static const char* const kNames[] = {"fuse", "full push", "fade", "ended"};
    std::printf("SampleLevelPilot: thrust %s from step %d (%.2f s after the trigger, strength %.2f)\n",
                kNames[phase], s_State.steps, t, thrust->StrengthAt(t));
    std::fflush(stdout);
    // Set once; the check at the top then ends the watching for good.
    if (phase == 3)
        s_State.thrustEndedAt = s_State.steps;
}

void SampleLevelPilot::WatchTimeStop()
{
    if (!IsGarage() || !s_State.running || s_State.timeResumed)
        return;
    const float scale = TE::Time::get_timeScale();
    if (!s_State.timePaused)
    {
        // The pause is tested before the scale, so the frame that finds the game paused is not
        // counted as a slowed one.
        if (GameTime::get_IsPaused())
        {
            s_State.timePaused = true;
            std::printf("SampleLevelPilot: the time stop paused the game after %d slowed frames at step %d\n",
                        s_State.slowFrames, s_State.steps);
            std::fflush(stdout);
        }
        else if (scale < 1.0f)
            ++s_State.slowFrames;
        return;
    }
    // Both must hold: a game no longer paused but still below full speed has not resumed yet.
    if (!GameTime::get_IsPaused() && scale >= 1.0f)
    {
        s_State.timeResumed = true;
        std::printf("SampleLevelPilot: time runs again at step %d\n", s_State.steps);
        std::fflush(stdout);
    }
}

void SampleLevelPilot::DragHandle()
{
    auto* handle = TE::Object::FindObjectOfType<PullHandle>();
    // A handle that is busy, locked or off its rest leaves handleDragged unset, and nothing is
    // scripted.
    if (!TE::Object::op_Implicit(handle) || handle->IsPulling() || handle->m_locked)
        return;
    TE::Transform* cord = handle->m_handle;
    if (!TE::Object::op_Implicit(cord) ||
        (cord->get_localPosition() - handle->m_restPose).get_magnitude() > 0.01f)
        return;
    TE::Vector3 at = cord->get_position();
    ak::Point from{};
    if (!ViewPointOf(at, &from))
    {
        Fail("no main camera");
        return;
    }
    // One finger's script: the touch at k, four moves of 0.4 units at k+2, k+4, k+6 and k+8, the
    // lift at k+10. The points are worked out now, from the camera as it stands.
    uint64_t k = NextRefresh();
    std::string script = Step(k, "touch 1 " + At(from));
    for (int32_t i = 0; i < 4; ++i)
    {
        at.y -= 0.4f;
        ak::Point to{};
        ViewPointOf(at, &to);
        k += 2;
        script += ";" + Step(k, "move 1 " + At(to));
    }
    Script(script + ";" + Step(k + 2, "lift 1"));
    s_State.handleDragged = true;
    s_State.waited = 0;
    std::printf("SampleLevelPilot: the pull cord dragged down 1.6 units from its rest\n");
}

void SampleLevelPilot::OnHandlePulled()
{
    // Pulls by tap and by drag share this count.
    ++s_State.handlePulls;
    std::printf("SampleLevelPilot: the pull handle fired (%d) in frame %d\n", s_State.handlePulls,
                s_State.updates);
    std::fflush(stdout);
}

void SampleLevelPilot::EndGarage()
{
    s_State.ended = true;
    int32_t bodies = 0;
    // steps is a count, the printed step an index from 0: after 120 steps the last one is 119.
    const int32_t step = s_State.steps - 1;
    const uint64_t hash = BodiesHash(FindLevel(), step, &bodies);
    std::printf("SampleLevelPilot: collectibles counted: %d of the first kind, %d of the second\n",
                GameProgress::GetCollectedCountA(), GameProgress::GetCollectedCountB());
    std::printf(
        "SampleLevelPilot: garage done at step %d in frame %d, bodies hash %016llx over %d bodies\n",
        step, s_State.updates + 1, (unsigned long long)hash, bodies);
    RevisitCollectibles();
    std::fflush(stdout);
    s_State.phase = Phase::Done;
    TE::Application::Quit();
}

} // namespace sample_level_pilot
