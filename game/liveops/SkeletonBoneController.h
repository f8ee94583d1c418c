// A bone of a skeleton as a scene object: in follow mode the object takes the bone's place (position and
// rotation as its follow flags say), in override mode the object drives the bone, so moving the object
// moves the bone and whatever hangs on it. The bone lives in the skeleton's pose (SkeletonAnimation):
// its world transform there is in the skeleton object's space, which the skeleton's transform maps into
// the scene. Each late update applies the mode; an override ends when the controller goes. The skeleton's
// bones are flat (x, y and a rotation about z); the follow scale flag is kept for the callers that copy
// it, as a bone here has no scale of its own.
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
    // Follow: the object moves to the bone. Override: the bone takes the object's place (position, and the
    // object's rotation about z while the rotation flag is set; else the bone keeps its local rotation).
    // Nothing without a skeleton or for a bone the skeleton lacks.
    void Apply();
    void LateUpdate() { Apply(); }
    void OnDestroy();
    static void RegisterClass(rt::Image* image);
};
