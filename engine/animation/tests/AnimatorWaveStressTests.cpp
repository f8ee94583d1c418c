// Animators made in code through both passes on 0, 1 and 7 job workers, for ./dev tsan as well: rigs each
// in a hierarchy of its own, rigs side by side under one parent (one transform tree written by several
// threads at once) and rigs rooted at another rig's bone (both write that bone: the nested one in a later
// wave). Every frame's hash of the written local positions and of the nested roots' is the same on every
// worker count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/director/DirectorManager.h"
#include "engine/animation/director/Playable.h"
#include "engine/animation/playables/AnimatorControllerPlayable.h"
#include "engine/animation/tests/AnimationTestStartup.h"
#include "engine/animation/tests/ControllerStepWave.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "tools/controllerbuilder/ControllerBuilder.h"
#include "tools/muscleclip/MuscleClipBuilder.h"

namespace
{
#if defined(__SANITIZE_THREAD__)
constexpr int kFrames = 12;
#else
constexpr int kFrames = 40;
#endif
constexpr int kBones = 6;
constexpr float kLength = 1.5f;

// A rig of kBones bones under `root` (a new object under `parent` when null) with an animator on the root.
GameObject* MakeRig(const char* name, AnimatorController* controller, Transform* parent, float speed,
                    std::vector<Transform*>& bones, GameObject* root = nullptr)
{
    const char* const transformOnly[] = {"Transform", nullptr};
    if (root == nullptr)
    {
        root = CreateGameObject(name, transformOnly);
        if (parent != nullptr)
            root->GetTransform()->SetParent(parent);
    }
    for (int b = 0; b < kBones; ++b)
    {
        GameObject* bone = CreateGameObject(("Bone" + std::to_string(b)).c_str(), transformOnly);
        bone->GetTransform()->SetParent(root->GetTransform());
        bones.push_back(bone->GetTransform());
    }
    auto* animator = static_cast<Animator*>(AddComponent(*root, Animator::kClassID));
    animator->SetRuntimeAnimatorController(controller);
    animator->SetSpeed(speed);
    animator->EnsureBound();
    return root;
}

struct Rigs
{
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    AnimatorController* controller = CreateObjectOfClass<AnimatorController>();
    std::vector<GameObject*> tops;
    std::vector<Animator*> animators;
    std::vector<Transform*> bones;

    Rigs()
    {
        MuscleClipBuilder clipBuilder;
        // The root's position (the empty path), then each bone's.
        for (int b = -1; b < kBones; ++b)
        {
            const std::string name = b < 0 ? std::string() : "Bone" + std::to_string(b);
            GenericBinding position;
            position.path = CRC32(name.c_str(), name.size());
            position.attribute = kTransformBindingPosition;
            position.classID = kTransformClassID;
            for (int axis = 0; axis < 3; ++axis)
            {
                std::vector<HermiteKey> curve;
                for (int k = 0; k < 4; ++k)
                    curve.push_back({kLength * float(k) / 3.0f, std::sin(float(k + b + axis)), 0.0f, 0.0f});
                clipBuilder.AddStreamedCurve(curve, position);
            }
        }
        clipBuilder.SetTiming(0.0f, kLength, true);
        clip->SetName("Sway");
        clip->SetWrapMode(kClipWrapLoop);
        clipBuilder.BuildInto(*clip);
        ControllerBuilder build;
        ControllerLayerDesc layer{"Base Layer", false, 1.0f, {}, {}, {}};
        layer.states.push_back(ControllerStateDesc{"Sway", 0, -1, {}, 1.0f, true});
        build.layers.push_back(layer);
        build.clipLengths = {kLength};
        build.BuildInto(*controller, {clip});

        int n = 0;
        auto speed = [&n]() { return 0.5f + 0.1f * float(n++ % 9); };
        // Rigs of their own.
        for (int i = 0; i < 12; ++i)
            tops.push_back(MakeRig("Alone", controller, nullptr, speed(), bones));
        // Rigs side by side in one tree.
        for (int i = 0; i < 4; ++i)
        {
            const char* const transformOnly[] = {"Transform", nullptr};
            GameObject* holder = CreateGameObject("Holder", transformOnly);
            tops.push_back(holder);
            for (int j = 0; j < 3; ++j)
                MakeRig("Side", controller, holder->GetTransform(), speed(), bones);
        }
        // Rigs whose root is a bone of another rig: both write that bone's position, the inner one last.
        for (int i = 0; i < 4; ++i)
        {
            std::vector<Transform*> outerBones;
            GameObject* outer = MakeRig("Outer", controller, nullptr, speed(), outerBones);
            tops.push_back(outer);
            bones.insert(bones.end(), outerBones.begin(), outerBones.end());
            MakeRig("Inner", controller, nullptr, speed(), bones, &outerBones[1]->GetGameObject());
        }
        dynamic_array<Object*, alignof(Object*)> found;
        Object::FindObjectsOfType(Animator::kClassID, found, false);
        for (Object* object : found)
            animators.push_back(static_cast<Animator*>(object));
    }
    ~Rigs()
    {
        for (GameObject* top : tops)
            DestroyGameObjectHierarchy(*top);
        DestroyObject(controller);
        DestroyObject(clip);
    }
};

uint64_t HashBones(const std::vector<Transform*>& bones)
{
    uint64_t hash = 1469598103934665603ull;
    for (Transform* bone : bones)
    {
        const Vector3f p = bone->GetLocalPosition();
        uint32_t bits[3];
        std::memcpy(bits, &p, sizeof(bits));
        for (uint32_t word : bits)
            for (int i = 0; i < 4; ++i)
                hash = (hash ^ ((word >> (8 * i)) & 0xFF)) * 1099511628211ull;
    }
    return hash;
}

// Each frame's hash after the controllers' step (the director's native walk in a wave) and both passes.
std::vector<uint64_t> RunFrames(uint32_t workers)
{
    DestroyJobQueue();
    CreateJobQueueWithWorkerCount(workers);
    Rigs rigs;
    std::vector<DirectorGraph> graphs(rigs.animators.size());
    std::vector<OutputEntry> entries;
    for (size_t i = 0; i < rigs.animators.size(); ++i)
        entries.push_back({&graphs[i], rigs.animators[i], -1, rigs.animators[i]->GetControllerPlayable(), 0});
    std::vector<uint64_t> hashes;
    double time = 0.0;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        time += 1.0 / 30.0;
        StepControllersInWave(entries, time);
        Animator::UpdateFirstPass(entries);
        Animator::UpdateSecondPass(entries);
        hashes.push_back(HashBones(rigs.bones));
    }
    DestroyJobQueue();
    return hashes;
}
} // namespace

TEST(AnimatorWaveStress, SeparateSideBySideAndNestedRigsWriteAlikeOnEveryWorkerCount)
{
    const std::vector<uint64_t> alone = RunFrames(0);
    ASSERT_EQ(alone.size(), size_t(kFrames));
    EXPECT_NE(alone.front(), alone.back()) << "the rigs move";
    for (uint32_t workers : {1u, 7u})
        EXPECT_EQ(alone, RunFrames(workers)) << workers << " workers";
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterTransformClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterAnimationClassCallbacks();
    };
    return startup;
}
