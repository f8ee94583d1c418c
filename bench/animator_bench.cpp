// 500 generic animators, each with 30 transforms under its root and a controller of one looping state
// whose clip moves every transform, one frame each: the controller step, the wave of evaluations over the
// job workers and the writes through the animators' bindings, against a hand-written single-threaded loop
// that evaluates the same Hermite keys at the same time and sets the same local positions (goal with 1
// worker: 1.3 times its time or less; 0, 4 and 7 workers reported beside it, 0 running every evaluation on
// the main thread, so the hand-off's share shows), with the time of the controllers' step, the first pass
// and the second pass per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/AnimationBench.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/director/DirectorManager.h"
#include "engine/animation/playables/AnimatorControllerPlayable.h"
#include "engine/animation/tests/ControllerStepWave.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/transform/Transform.h"
#include "tools/controllerbuilder/ControllerBuilder.h"
#include "tools/muscleclip/MuscleClipBuilder.h"

namespace
{
constexpr int kAnimators = 500;
constexpr int kBones = 30;
constexpr int kKeys = 5;
constexpr float kLength = 2.0f;
constexpr double kFrame = 1.0 / 60.0;

float KeyValue(int b, int axis, int k)
{
    const float t = kLength * float(k) / float(kKeys - 1);
    return 0.2f * float(axis + 1) * std::sin(3.1415927f * t + 0.1f * float(b));
}

struct Scene
{
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    AnimatorController* controller = CreateObjectOfClass<AnimatorController>();
    // keys[b * 3 + axis]
    std::vector<std::vector<HermiteKey>> keys;
    std::vector<Animator*> animators;
    std::vector<std::vector<Transform*>> bones;

    Scene()
    {
        MuscleClipBuilder clipBuilder;
        for (int b = 0; b < kBones; ++b)
        {
            const std::string name = "Bone" + std::to_string(b);
            GenericBinding position;
            position.path = CRC32(name.c_str(), name.size());
            position.attribute = kTransformBindingPosition;
            position.classID = kTransformClassID;
            for (int axis = 0; axis < 3; ++axis)
            {
                std::vector<HermiteKey> curve;
                for (int k = 0; k < kKeys; ++k)
                    curve.push_back({kLength * float(k) / float(kKeys - 1), KeyValue(b, axis, k), 0.0f, 0.0f});
                clipBuilder.AddStreamedCurve(curve, position);
                keys.push_back(curve);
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

        const char* const transformOnly[] = {"Transform", nullptr};
        for (int i = 0; i < kAnimators; ++i)
        {
            GameObject* root = CreateGameObject("Rig", transformOnly);
            std::vector<Transform*> rigBones;
            for (int b = 0; b < kBones; ++b)
            {
                GameObject* bone = CreateGameObject(("Bone" + std::to_string(b)).c_str(), transformOnly);
                bone->GetTransform()->SetParent(root->GetTransform());
                rigBones.push_back(bone->GetTransform());
            }
            auto* animator = static_cast<Animator*>(AddComponent(*root, Animator::kClassID));
            animator->SetRuntimeAnimatorController(controller);
            animator->EnsureBound();
            animators.push_back(animator);
            bones.push_back(rigBones);
        }
    }
};

std::unique_ptr<Scene>& SceneHolder()
{
    static std::unique_ptr<Scene> scene;
    return scene;
}

Scene& TheScene()
{
    if (!SceneHolder())
        SceneHolder() = std::make_unique<Scene>();
    return *SceneHolder();
}

// The rigs go before the process ends: the animators' value arrays are reached through offsets only, which
// the leak check cannot follow, so rigs left alive at exit would read as leaks.
void DestroyTheScene()
{
    if (GetJobQueue() != nullptr)
        DestroyJobQueue();
    if (std::unique_ptr<Scene>& scene = SceneHolder())
    {
        for (Animator* animator : scene->animators)
            DestroyGameObjectHierarchy(animator->GetGameObject());
        scene.reset();
    }
}

void UseWorkers(int workers)
{
    if (GetJobQueue() != nullptr)
        DestroyJobQueue();
    CreateJobQueueWithWorkerCount(uint32_t(workers));
}

void BM_AnimatorsFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    UseWorkers(int(state.range(0)));
    std::vector<OutputEntry> entries;
    std::vector<DirectorGraph> graphs(scene.animators.size());
    for (size_t i = 0; i < scene.animators.size(); ++i)
        entries.push_back({&graphs[i], scene.animators[i], -1, scene.animators[i]->GetControllerPlayable(), 0});
    double time = 0.0;
    // Each step's time per frame beside the total: the controllers' step, the first pass (the wave of
    // evaluations, then events and root motion on the main thread) and the second (the waves of transform
    // writes, then the change messages on the main thread).
    using Clock = std::chrono::steady_clock;
    double stepUs = 0, firstUs = 0, secondUs = 0;
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        time += kFrame;
        // The controllers' step as the director's stage makes it (the native prepare walk of each entry in a
        // wave that gives each thread the same entries frame after frame), then the two passes.
        StepControllersInWave(entries, time);
        const Clock::time_point t1 = Clock::now();
        Animator::UpdateFirstPass(entries);
        const Clock::time_point t2 = Clock::now();
        Animator::UpdateSecondPass(entries);
        const Clock::time_point t3 = Clock::now();
        stepUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
        firstUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
        secondUs += std::chrono::duration<double, std::micro>(t3 - t2).count();
    }
    const double frames = double(state.iterations());
    state.counters["step_us"] = stepUs / frames;
    state.counters["first_us"] = firstUs / frames;
    state.counters["second_us"] = secondUs / frames;
    if (!scene.animators[0]->IsBound())
        state.SkipWithError("the animators did not bind");
    state.counters["animators"] = kAnimators;
    state.counters["workers"] = double(state.range(0));
}
BENCHMARK(BM_AnimatorsFrame)->Arg(0)->Arg(1)->Arg(4)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HandWrittenFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        const float t = float(std::fmod(time, double(kLength)));
        for (const std::vector<Transform*>& rig : scene.bones)
            for (int b = 0; b < kBones; ++b)
            {
                const std::vector<HermiteKey>* curve = &scene.keys[size_t(b) * 3];
                rig[size_t(b)]->SetLocalPosition(
                    Vector3f(EvaluateHermiteKeys(curve[0], t), EvaluateHermiteKeys(curve[1], t), EvaluateHermiteKeys(curve[2], t)));
            }
    }
    state.counters["animators"] = kAnimators;
}
BENCHMARK(BM_HandWrittenFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    const int result = RunAnimationBenchmarks(argc, argv);
    DestroyTheScene();
    return result;
}
