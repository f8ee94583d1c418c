// 200 legacy animation components, each cross-fading between two looping states of 20 position curves,
// one frame tick each, against a hand-written loop that evaluates the same curves at the same clip times,
// blends the two by the states' weights and sets the 20 local positions (goal: 1.5 times its time or
// less).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/AnimationBench.h"
#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/legacy/Animation.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/transform/Transform.h"

namespace
{
// Measures one frame of cross-fading on many animation components, then the same number of curve
// evaluations and position writes done by hand. Both benchmarks use one scene, built on first use
// and kept for the whole run, in which all components share two clips. The hand-written side
// copies the curves out of those clips and writes to the same bone transforms that the components
// were set up over.
constexpr int kComponents = 200;
constexpr int kCurves = 20;
// Nine keys make eight steps, so over 2 seconds the keys are 0.25 s apart and the last one falls
// exactly on the clip's end.
constexpr int kKeys = 9;
constexpr float kLength = 2.0f;
constexpr double kFrame = 1.0 / 60.0;

AnimationClip* MakeClip(const char* name, float phase)
{
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(true);
    clip->SetWrapMode(kClipWrapLoop);
    for (int c = 0; c < kCurves; ++c)
    {
        Vector3Curve curve;
        // Must match the bone names that Scene gives to the children of each rig.
        curve.path = ("Bone" + std::to_string(c)).c_str();
        for (int k = 0; k < kKeys; ++k)
        {
            const float t = kLength * static_cast<float>(k) / (kKeys - 1);
            // The sine has a period of 2 seconds, the clip's length, so the first and last keys
            // agree and the loop has no jump.
            const float v = std::sin(t * 3.1415927f + phase + 0.1f * static_cast<float>(c));
            curve.curve.AddKey(KeyframeTpl<Vector3f>(t, Vector3f(v, 0.5f * v, static_cast<float>(c))));
        }
        clip->GetPositionCurves().push_back(curve);
    }
    // Comes after the last curve is added, so the notice covers the finished clip.
    clip->NotifyChanged();
    return clip;
}

struct Scene
{
    // The clips are made by the member initialisers, so they exist before the constructor's body
    // hands them to the components.
    AnimationClip* walk = MakeClip("Walk", 0.0f);
    AnimationClip* run = MakeClip("Run", 1.0f);
    std::vector<Animation*> components;
    std::vector<std::vector<Transform*>> bones;

    Scene()
    {
        // The null pointer ends the list of component names.
        const char* const transformOnly[] = {"Transform", nullptr};
        for (int i = 0; i < kComponents; ++i)
        {
            GameObject* root = CreateGameObject("Rig", transformOnly);
            std::vector<Transform*> rigBones;
            for (int c = 0; c < kCurves; ++c)
            {
                GameObject* bone = CreateGameObject(("Bone" + std::to_string(c)).c_str(), transformOnly);
                bone->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
                rigBones.push_back(bone->QueryComponent<Transform>());
            }
            auto* animation = static_cast<Animation*>(AddComponent(*root, Animation::kClassID));
            animation->SetPlayAutomatically(false);
            // Both clips must be in the list before Play and CrossFade ask for them by name.
            animation->GetClips().push_back(PPtr<AnimationClip>(walk));
            animation->GetClips().push_back(PPtr<AnimationClip>(run));
            animation->Play("Walk", Animation::kStopSameLayer);
            // A fade long enough that both states stay in it for the whole run.
            animation->CrossFade("Run", 1.0e6f, Animation::kStopSameLayer);
            // Ticks once at time 0, so the first step is taken here and not in the timed loop,
            // whose clock starts one frame later.
            animation->Tick(0.0);
            components.push_back(animation);
            bones.push_back(rigBones);
        }
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_LegacyComponentsTick(benchmark::State& state)
{
    Scene& scene = TheScene();
    double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        for (Animation* animation : scene.components)
            animation->Tick(time);
    }
    state.counters["components"] = kComponents;
}
BENCHMARK(BM_LegacyComponentsTick)->Unit(benchmark::kMicrosecond);

void BM_HandWrittenBlend(benchmark::State& state)
{
    Scene& scene = TheScene();
    std::vector<AnimationCurveVec3> walk, run;
    // Holds copies of the curves, made before timing starts, so the loop doesn't pay for reaching
    // them through the clips.
    for (int c = 0; c < kCurves; ++c)
    {
        walk.push_back(scene.walk->GetPositionCurves()[static_cast<size_t>(c)].curve);
        run.push_back(scene.run->GetPositionCurves()[static_cast<size_t>(c)].curve);
    }
    double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        // Does the looping by hand: a time of 2.5 s reads the curves at 0.5 s.
        const float t = std::fmod(static_cast<float>(time), kLength);
        // A fixed half share for each clip; the blend costs the same arithmetic at any weight.
        const float w = 0.5f;
        for (const std::vector<Transform*>& rig : scene.bones)
            for (int c = 0; c < kCurves; ++c)
            {
                // Evaluated again for every rig, though t is the same for all of them, because
                // each component has its own curves to sample: 200 rigs of 20 bones and 2 clips
                // make 8000 evaluations a frame.
                const Vector3f a = walk[static_cast<size_t>(c)].EvaluateClamp(t);
                const Vector3f b = run[static_cast<size_t>(c)].EvaluateClamp(t);
                rig[static_cast<size_t>(c)]->SetLocalPosition(a * (1.0f - w) + b * w);
            }
    }
    state.counters["components"] = kComponents;
}
BENCHMARK(BM_HandWrittenBlend)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunAnimationBenchmarks(argc, argv);
}
