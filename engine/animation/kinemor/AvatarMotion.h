#pragma once
// The avatar steps after a controller evaluation: the evaluated root motion moves the avatar's root pose,
// for a humanoid about a pivot between the feet; the feet are kept from sliding faster than the root and
// their own motion allow; the second human pose is prepared for inverse kinematics, solved, and retargeted
// onto the avatar's skeleton. Every step touches only the records of one animator.
#include "engine/animation/kinemor/Workspace.h"

#include <cstdint>

namespace kinemor
{
enum AvatarFoot : int32_t
{
    kLeftFootGoal = 0,
    kRightFootGoal = 1,
};

// Below these the feet are held entirely; above the upper limit they may move twice as fast.
constexpr float kFootHoldSpeed = 0.1f;               // metres per second
constexpr float kFootHoldAngularSpeed = 0.17453292f; // 10 degrees per second
constexpr float kFootFreeAngularSpeed = 1.7453293f;  // 100 degrees per second
constexpr float kFootFreeSpeed = 1.0f;

// An avatar with a human whose skeleton has nodes.
bool IsHumanAvatar(const AvatarConstant* constant);

// The transform the motion output moves over its delta time.
xform RootDelta(const MotionOutput& motion);

void ApplyRootDelta(const AvatarConstant* constant, const AvatarInput& input, const AvatarOutput& output,
                    AvatarMemory& memory);
void ComputeRootWithPivot(const AvatarConstant* constant, const AvatarInput& input, AvatarMemory& memory,
                          AvatarWorkspace& workspace, AvatarOutput& output);
// The second human pose for the IK steps: with `copyPose` from the evaluated pose, else from the second
// pose as the layers blended it; retargeted into the workspace's first two skeleton poses, every IK weight
// cleared, then the feet stabilised when the evaluation asked for foot IK.
void PrepareInverseKinematics(const AvatarConstant* constant, const AvatarInput& input, AvatarOutput& output,
                              AvatarMemory& memory, AvatarWorkspace& workspace, bool copyPose);
void StabilizeFoot(AvatarFoot foot, const AvatarConstant* constant, const AvatarInput& input,
                   AvatarMemory& memory, AvatarWorkspace& workspace, AvatarOutput& output);
// Solves the second pose's goals on the human skeleton when any goal or look-at weight is set (the full pass
// also takes each goal's hint from the skeleton), remembers the feet goals for the next stabilisation and
// clears every weight. The local pose is the workspace's first skeleton pose, its global pose the second.
void SolveInverseKinematics(const AvatarConstant* constant, AvatarOutput& output, AvatarMemory& memory,
                            AvatarWorkspace& workspace, bool fullPass);
// Puts the solved human pose (the workspace's first skeleton pose, local) onto the avatar's skeleton: the
// output's skeleton pose becomes the avatar's default pose with every node of the human skeleton placed
// where the human pose has it, in the avatar's own space (node 0 the identity), nodes below a human node
// following it; node 0 then takes the root pose. Nothing without a human, a skeleton or an output pose.
void RetargetToAvatarSkeleton(const AvatarConstant* constant, AvatarOutput& output, AvatarMemory& memory,
                              AvatarWorkspace& workspace);
} // namespace kinemor
