// One link of a jointed chain, or its end anchor: a breakable prop whose life the chain drives. The
// chain initialises it once after a build and restarts its reset whenever the chain has lost a joint;
// the reset freezes the link, puts back its captured local pose and hinge, and after one more physics
// step lets it move again (the end anchor stays kinematic).
#pragma once

#include "game/vehicle/level/BreakableProp.h"

struct JointChainLink : BreakableProp
{
    bool m_staysKinematic;

    // No game-state events, holding joint or copy material: only the transform and the hinge.
    void Awake();
    // A link is initialised only by its chain (InitializeLink); the prop's own start-up is empty here.
    void Start() {}
    void Initialize() {}
    void InitializeLink(bool staysKinematic);
    // The local pose and the hinge's settings, without its collision and preprocessing flags (a new
    // record keeps both off, so every restore turns them off).
    void SaveState();
    void StartReset();
    void RestorePose();
    // A broken hinge comes back with the captured settings; no holding joint is made.
    void RestoreJoints();
    void ActivatePhysics();
    // Frozen at once; pose and hinge after one fixed step; free (or kinematic for the anchor) after
    // the next.
    rt::Iterator ResetRoutine();

    static void RegisterClass(rt::Image* image);
};
