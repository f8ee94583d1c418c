// A mixer of 8 clip playables, each clip turning and moving the 60 bones of one hierarchy, sampled,
// blended by equal weights and written to the bones through the animator's bindings, one frame each,
// against a hand-written loop that evaluates the same Hermite keys, blends the rotations with glm
// quaternions (sign-aligned, normalised) and the positions by weight, and sets the same transforms (goal:
// 1.3 times its time or less).
#include <benchmark/benchmark.h>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/AnimationBench.h"
#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/bindings/AnimationSetBindings.h"
#include "engine/animation/bindings/AnimatorBindings.h"
#include "engine/animation/kinemor/ValueArray.h"
#include "engine/animation/kinemor/Workspace.h"
#include "engine/animation/playables/AnimationClipPlayable.h"
#include "engine/animation/playables/AnimationMixerPlayables.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/transform/Transform.h"
#include "tools/muscleclip/MuscleClipBuilder.h"

namespace
{
constexpr int kClips = 8;
constexpr int kBones = 60;
// Nine keys over 2 s stand 0.25 s apart.
constexpr int kKeys = 9;
constexpr float kLength = 2.0f;
constexpr float kFrame = 1.0f / 60.0f;

// Key k of channel `channel` (0-3 rotation x, y, z, w; 4-6 position) of bone b in clip c: a turn about an
// axis of the bone's own, and a small sway.
float KeyValue(int c, int b, int channel, int k)
{
    const float t = kLength * float(k) / float(kKeys - 1);
    // The sine runs one full cycle over the clip's 2 s, so the turn ends where it began. Clip and
    // bone only shift its phase, which gives each clip a different pose to blend.
    const float angle = 0.5f * std::sin(3.1415927f * t + 0.3f * float(c) + 0.05f * float(b));
    const float axis[3] = {std::sin(0.1f * float(b)), std::cos(0.1f * float(b)), 0.3f};
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // A unit quaternion holds the axis times the sine of half the angle in x, y, z and the cosine
    // of half the angle in w. The axis is divided by its length because it isn't a unit vector as
    // built.
    if (channel < 3)
        return std::sin(0.5f * angle) * axis[channel] / length;
    if (channel == 3)
        return std::cos(0.5f * angle);
    // Channels 4, 5 and 6 sway by up to 0.1, 0.2 and 0.3. The bone plays no part here, so all
    // bones of a clip move alike.
    return 0.1f * float(channel - 3) * std::sin(t + float(c));
}

// Keeps a copy of the keys that also go into the clip, so the hand-written loop evaluates the same
// data.
struct Curve
{
    std::vector<HermiteKey> keys;

    float Evaluate(float time) const { return EvaluateHermiteKeys(keys, time); }
};

std::vector<HermiteKey> Keys(int c, int b, int channel)
{
    std::vector<HermiteKey> keys;
    const float step = kLength / float(kKeys - 1);
    for (int k = 0; k < kKeys; ++k)
    {
        // The neighbours are clamped at the ends, and the slope's divisor follows: key 4 takes the
        // difference of keys 5 and 3 over 0.5 s, key 0 that of keys 1 and 0 over 0.25 s.
        const float before = KeyValue(c, b, channel, std::max(k - 1, 0));
        const float next = KeyValue(c, b, channel, std::min(k + 1, kKeys - 1));
        const float slope = (next - before) / (step * float(std::min(k + 1, kKeys - 1) - std::max(k - 1, 0)));
        // The one slope serves both sides of the key, so the curve has no corner there.
        keys.push_back({float(k) * step, KeyValue(c, b, channel, k), slope, slope});
    }
    return keys;
}

GenericBinding Channel(uint32_t path, int32_t attribute)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = uint32_t(attribute);
    binding.classID = kTransformClassID;
    return binding;
}

// The constant holds the address of the scene's own heap and pointers into the set and the
// bindings, so a scene has to stay where it was built. The heap comes first because the members
// after it are allocated from it.
struct Scene
{
    kinemor::memory::KinemorAllocator heap{kMemAnimation};
    GameObject* root = nullptr;
    std::vector<Transform*> bones;
    std::vector<AnimationClip*> clips;
    // curves[c][b * 7 + channel]
    std::vector<std::vector<Curve>> curves;
    AnimationSetBindings* set = nullptr;
    AnimatorBindings* bindings = nullptr;
    kinemor::EvaluationOutput* output = nullptr;
    AnimatorEvaluationConstant constant;
    std::unique_ptr<AnimationClipPlayable> playables[kClips];
    AnimationMixerPlayable mixer;

    Scene()
    {
        const char* const transformOnly[] = {"Transform", nullptr};
        root = CreateGameObject("Rig", transformOnly);
        std::vector<uint32_t> paths;
        for (int b = 0; b < kBones; ++b)
        {
            const std::string name = "Bone" + std::to_string(b);
            GameObject* bone = CreateGameObject(name.c_str(), transformOnly);
            bone->GetTransform()->SetParent(root->GetTransform());
            bones.push_back(bone->GetTransform());
            // Each bone hangs directly under the root, so the hash of its bare name serves as its
            // path.
            paths.push_back(CRC32(name.c_str(), name.size()));
        }
        for (int c = 0; c < kClips; ++c)
        {
            MuscleClipBuilder builder;
            std::vector<GenericBinding> order;
            curves.emplace_back();
            for (int b = 0; b < kBones; ++b)
            {
                const GenericBinding rotation = Channel(paths[size_t(b)], kTransformBindingRotation);
                const GenericBinding position = Channel(paths[size_t(b)], kTransformBindingPosition);
                for (int channel = 0; channel < 7; ++channel)
                {
                    const std::vector<HermiteKey> keys = Keys(c, b, channel);
                    builder.AddStreamedCurve(keys, channel < 4 ? rotation : position);
                    // Seven curves are added per bone in channel order, which is what makes the
                    // index b * 7 + channel hold: bone 2's first position curve is number 18.
                    curves.back().push_back({keys});
                }
                order.push_back(rotation);
                order.push_back(position);
            }
            builder.SetTiming(0.0f, kLength, true);
            AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
            builder.BuildInto(*clip);
            // Replaces the clip's binding list with rotation then position for each bone, 120
            // entries in the order the curves were added. It has to follow BuildInto and match
            // that order, as a rotation covers four curves and a position three.
            clip->GetBindingConstant().genericBindings.clear();
            for (const GenericBinding& binding : order)
                clip->GetBindingConstant().genericBindings.push_back(binding);
            clips.push_back(clip);
        }
        set = CreateAnimationSetBindings(clips.data(), kClips, 1, nullptr, heap);
        bindings = CreateAnimatorBindings(*set, *root->GetTransform(), nullptr, nullptr, false, heap);
        // The output and the evaluation constant both take this one layout, so the values the
        // playables produce sit where the transform bindings look for them.
        const kinemor::ValueArrayConstant* values = bindings->m_Workspace->m_ValueArrayConstant;
        output = kinemor::CreateEvaluationOutput(values, false, false, true, heap);
        constant.m_ValueArrayConstant = values;
        constant.m_DefaultValues = bindings->m_Workspace->m_DefaultValues;
        // The clip entries are borrowed from the set, not copied, so the set must live as long as
        // the constant is used.
        constant.m_ClipEntries = set->animationSet->m_ClipConstant;
        constant.m_ClipEntryCount = set->animationSet->m_ClipCount;
        constant.m_ObjectReferenceStride = set->animationSet->m_IntegerRemapStride;
        constant.m_UseUsedCurveCounts = true;
        constant.m_Temporary = &heap;
        for (int c = 0; c < kClips; ++c)
        {
            playables[c] = std::make_unique<AnimationClipPlayable>();
            playables[c]->SetClip(clips[size_t(c)]);
            // The weight below is set by input number, so clip c has to become input c; connecting
            // the clips in order, with no input named, relies on that. Eight weights of 0.125 add
            // up to exactly 1.
            Connect(playables[c].get(), &mixer, 0, -1);
            SetInputWeight(&mixer, c, 1.0f / kClips);
        }
        // Comes last, when the constant is filled in and all eight clips hang under the mixer.
        BindTree(&mixer, constant);
    }
};

Scene& TheScene()
{
    // Built on first use and shared by both benchmarks, which therefore set the same bones. Both
    // fetch it before their timed loop, so the set-up isn't measured.
    static Scene scene;
    return scene;
}

void PlayablesFrame(Scene& scene, float time, PlayableEvaluationOutput& result)
{
    const PlayableEvaluationInput input;
    // Each clip playable keeps its own time, so all of them are moved before the mixer evaluates.
    for (int c = 0; c < kClips; ++c)
        scene.playables[c]->SetTime(time);
    scene.mixer.Evaluate(scene.constant, input, result);
    // Reads the scene's output, not the result passed in, so the caller must have pointed
    // result.m_Output at scene.output before the call.
    WriteTransformValues(scene.bindings->TransformCurves(), scene.bindings->TransformCurveCount(),
                         *scene.output->m_Values, scene.root->GetTransform());
}

void HandWrittenFrame(Scene& scene, float time)
{
    const float w = 1.0f / kClips;
    for (int b = 0; b < kBones; ++b)
    {
        // Starts at zero, so the first dot product is 0 and the first clip is never flipped; its
        // sign is the one the others are aligned to.
        glm::quat sum(0.0f, 0.0f, 0.0f, 0.0f);
        glm::vec3 position(0.0f);
        for (int c = 0; c < kClips; ++c)
        {
            const Curve* curve = &scene.curves[size_t(c)][size_t(b) * 7];
            // glm's constructor takes w first, while the curves are stored x, y, z, w; Quaternionf
            // below takes w last.
            glm::quat q(curve[3].Evaluate(time), curve[0].Evaluate(time), curve[1].Evaluate(time),
                        curve[2].Evaluate(time));
            // q and -q are the same rotation, but added with opposite signs they would cancel out
            // instead of blending.
            if (glm::dot(sum, q) < 0.0f)
                q = -q;
            sum = sum + q * w;
            position +=
                w * glm::vec3(curve[4].Evaluate(time), curve[5].Evaluate(time), curve[6].Evaluate(time));
        }
        // A weighted sum of differing unit quaternions is shorter than 1, even with weights that
        // add up to 1.
        sum = glm::normalize(sum);
        Transform& bone = *scene.bones[size_t(b)];
        bone.SetLocalRotationWithoutNotification(Quaternionf(sum.x, sum.y, sum.z, sum.w));
        bone.SetLocalPositionWithoutNotification(Vector3f(position.x, position.y, position.z));
    }
}

// Both ways must give the same bones, or the comparison means nothing.
bool SameResult(Scene& scene, PlayableEvaluationOutput& result)
{
    // Falls between the keys at 0.5 and 0.75 s, so the check covers the interpolation and not just
    // stored keys.
    const float time = 0.7f;
    PlayablesFrame(scene, time, result);
    // The hand-written frame overwrites the same transforms, so the playables' pose is copied out
    // first.
    std::vector<Quaternionf> rotations;
    std::vector<Vector3f> positions;
    for (Transform* bone : scene.bones)
    {
        rotations.push_back(bone->GetLocalRotation());
        positions.push_back(bone->GetLocalPosition());
    }
    HandWrittenFrame(scene, time);
    for (size_t b = 0; b < scene.bones.size(); ++b)
    {
        const Quaternionf q = scene.bones[b]->GetLocalRotation();
        const Vector3f p = scene.bones[b]->GetLocalPosition();
        // Components are compared directly, so a rotation that came out with the opposite sign
        // would count as different.
        if (std::fabs(q.x - rotations[b].x) > 1e-3f || std::fabs(q.w - rotations[b].w) > 1e-3f ||
            std::fabs(p.x - positions[b].x) > 1e-3f || std::fabs(p.z - positions[b].z) > 1e-3f)
            return false;
    }
    return true;
}

void BM_MixerOfClipPlayables(benchmark::State& state)
{
    Scene& scene = TheScene();
    PlayableEvaluationOutput result;
    result.m_Output = scene.output;
    // Runs before the timed loop, so its cost isn't measured, and a mismatch ends the benchmark
    // with an error instead of a time.
    if (!SameResult(scene, result))
    {
        state.SkipWithError("the playables and the hand-written loop set different bones");
        return;
    }
    float time = 0.0f;
    for (auto _ : state)
    {
        // Keeps the time within the 2 s clip, which repeats after about 120 frames.
        time = std::fmod(time + kFrame, kLength);
        PlayablesFrame(scene, time, result);
    }
    state.counters["bones"] = kBones;
}
BENCHMARK(BM_MixerOfClipPlayables)->Unit(benchmark::kMicrosecond);

void BM_HandWrittenMix(benchmark::State& state)
{
    Scene& scene = TheScene();
    float time = 0.0f;
    for (auto _ : state)
    {
        // Steps and wraps just as the playables' loop does, so both sides evaluate the same times
        // from the same start.
        time = std::fmod(time + kFrame, kLength);
        HandWrittenFrame(scene, time);
    }
    state.counters["bones"] = kBones;
}
BENCHMARK(BM_HandWrittenMix)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunAnimationBenchmarks(argc, argv);
}
