// A bone of a skeleton as a scene object: in follow mode the object takes the bone's place (position,
// rotation and scale as its follow flags say), in override mode the object drives the bone, so moving the
// object moves the bone and whatever hangs on it. Our skeletal runtime keeps no bone poses, so the
// component is the bone's stand-in object: the skeleton, the bone's name, the mode and the flags.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct SkeletonAnimation;

struct SkeletonBoneController : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kFollow = 0;
    static constexpr int32_t kOverride = 1;

    SkeletonAnimation* m_skeleton;
    rt::String* m_boneName;
    int32_t m_mode;
    bool m_followPosition;
    bool m_followRotation;
    bool m_followScale;

    void Ctor();
    // A new object named after the bone under the parent (the scene's root for null) with a controller for
    // that skeleton and bone in the given mode and with the three follow flags; null without a skeleton
    // or a bone name.
    static SkeletonBoneController* Create(SkeletonAnimation* skeleton, rt::String* boneName, int32_t mode,
                                          bool followPosition, bool followRotation, bool followScale,
                                          TorvoEngine::Transform* parent);
    static void RegisterClass(rt::Image* image);
};
