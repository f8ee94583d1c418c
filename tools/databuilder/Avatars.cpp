/*
 * Builds humanoid avatars from the "avatar.N" lines of a sample. The bones and their offsets come
 * from one fixed table, which is turned into a skeleton, a pose and the human data that refers to
 * them; a line chooses only the name and the scale. Each line is checked in full before its avatar
 * is added, and the first bad one ends the run with 2, leaving earlier avatars in place.
 */
#include "tools/databuilder/Avatars.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/animation/animator/Avatar.h"
#include "engine/animation/animator/AvatarStoredForm.h"
#include "engine/animation/kinemor/HumanConstant.h"
#include "engine/animation/kinemor/HumanTraits.h"
#include "engine/core/utilities/Hash.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleObjectLines.h"

namespace
{
// One row of the table below. A row's position is the human bone's number, so the rows must keep
// the order of the kinemor bone constants.
struct TPoseBone
{
    int32_t parent; // the parent bone, -1: node 0
    float x, y, z;  // from the parent, in the parent's space
};

// Arms along x, legs down y, the face towards +z; metres.
constexpr TPoseBone kTPose[kinemor::kHumanBoneCount] = {
    {-1, 0.0f, 1.0f, 0.0f},                // Hips
    {kinemor::kHips, -0.1f, -0.05f, 0.0f}, // LeftUpperLeg
    {kinemor::kHips, 0.1f, -0.05f, 0.0f},  // RightUpperLeg
    {kinemor::kLeftUpperLeg, 0.0f, -0.45f, 0.0f},
    {kinemor::kRightUpperLeg, 0.0f, -0.45f, 0.0f},
    {kinemor::kLeftLowerLeg, 0.0f, -0.42f, 0.0f},
    {kinemor::kRightLowerLeg, 0.0f, -0.42f, 0.0f},
    {kinemor::kHips, 0.0f, 0.1f, 0.0f},    // Spine
    {kinemor::kSpine, 0.0f, 0.15f, 0.0f},  // Chest
    {kinemor::kChest, 0.0f, 0.25f, 0.0f},  // Neck
    {kinemor::kNeck, 0.0f, 0.1f, 0.0f},    // Head
    {kinemor::kChest, -0.05f, 0.2f, 0.0f}, // LeftShoulder
    {kinemor::kChest, 0.05f, 0.2f, 0.0f},  // RightShoulder
    {kinemor::kLeftShoulder, -0.12f, 0.0f, 0.0f},
    {kinemor::kRightShoulder, 0.12f, 0.0f, 0.0f},
    {kinemor::kLeftUpperArm, -0.28f, 0.0f, 0.0f},
    {kinemor::kRightUpperArm, 0.28f, 0.0f, 0.0f},
    {kinemor::kLeftLowerArm, -0.25f, 0.0f, 0.0f},
    {kinemor::kRightLowerArm, 0.25f, 0.0f, 0.0f},
    {kinemor::kLeftFoot, 0.0f, -0.06f, 0.14f}, // LeftToes
    {kinemor::kRightFoot, 0.0f, -0.06f, 0.14f},
    {kinemor::kHead, -0.03f, 0.06f, 0.08f}, // LeftEye
    {kinemor::kHead, 0.03f, 0.06f, 0.08f},
    {kinemor::kHead, 0.0f, -0.02f, 0.04f}, // Jaw
};

uint32_t PathHash(const std::string& path)
{
    return CRC32(path.data(), path.size());
}

// The stored form of the T-pose humanoid, its human skeleton also the avatar's.
StoredAvatar TPoseHumanoid(float scale)
{
    StoredSkeleton skeleton;
    StoredSkeletonPose pose;
    std::vector<std::string> paths(kinemor::kHumanBoneCount);
    // Node 0 has no parent and no joint axes, hence -1 twice. It shifts the numbering: bone b is
    // node b + 1 in m_Node, m_ID and the pose, but stays b in m_AxesArray.
    skeleton.m_Node.push_back({-1, -1});
    skeleton.m_ID.push_back(PathHash(""));
    pose.m_X.emplace_back();
    for (int b = 0; b < kinemor::kHumanBoneCount; ++b)
    {
        const TPoseBone& bone = kTPose[b];
        const std::string name = kinemor::BoneName(b);
        // The parent's path must already be built, so a parent has to stand in an earlier row than
        // its children.
        paths[size_t(b)] = bone.parent < 0 ? name : paths[size_t(bone.parent)] + "/" + name;
        // The hips' parent -1 becomes node 0, and LeftUpperLeg, whose parent is bone 0, gets node
        // 1. The second number is the index of the bone's axes.
        skeleton.m_Node.push_back({bone.parent + 1, b});
        skeleton.m_ID.push_back(PathHash(paths[size_t(b)]));
        kinemor::xform x;
        // Only the translation is set; the rest of the transform keeps its defaults.
        x.t = {bone.x, bone.y, bone.z};
        pose.m_X.push_back(x);
        StoredBoneAxes axes;
        axes.m_Min = {-1.0f, -1.0f, -1.0f, 0.0f};
        axes.m_Max = {1.0f, 1.0f, 1.0f, 0.0f};
        axes.m_Type = 1;
        skeleton.m_AxesArray.push_back(axes);
    }
    // A bone's length is the distance to its child; the feet's, the height of the foot goals.
    for (int b = kinemor::kHumanBoneCount - 1; b >= 0; --b)
        if (const TPoseBone& bone = kTPose[b]; bone.parent >= 0)
            skeleton.m_AxesArray[size_t(bone.parent)].m_Length =
                std::sqrt(bone.x * bone.x + bone.y * bone.y + bone.z * bone.z);
    // The loop runs from the last bone down, so a bone with several children keeps the distance to
    // the lowest-numbered one: the chest ends with the neck's 0.25. For the feet it wrote the
    // distance to the toes, about 0.152, which is replaced here, so this must come after it.
    skeleton.m_AxesArray[kinemor::kLeftFoot].m_Length = skeleton.m_AxesArray[kinemor::kRightFoot].m_Length =
        0.06f;

    StoredAvatar avatar;
    // The avatar and its human part get the same skeleton and pose, so a node number means the
    // same bone in both.
    avatar.m_AvatarSkeleton = skeleton;
    avatar.m_AvatarSkeletonPose = pose;
    avatar.m_DefaultPose = pose;
    avatar.m_IsHuman = true;
    avatar.m_Human.m_Skeleton = skeleton;
    avatar.m_Human.m_SkeletonPose = pose;
    for (int b = 0; b < kinemor::kHumanBoneCount; ++b)
    {
        // Maps human bone b to its node, one further on because of node 0.
        avatar.m_Human.m_HumanBoneIndex.push_back(b + 1);
        avatar.m_Human.m_HumanBoneMass.push_back(1.0f);
    }
    avatar.m_Human.m_Scale = scale;
    avatar.m_RootMotionBoneIndex = 1; // the hips
    // The hips' transform in the T-pose, at (0, 1, 0); it must belong to the node chosen on the
    // line before.
    avatar.m_RootMotionBoneX = pose.m_X[1];
    return avatar;
}
} // namespace

int WriteAvatars(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                 std::map<std::string, Avatar*>& out)
{
    for (int i = 1; i <= kAvatarCount; ++i)
    {
        const std::string key = "avatar." + std::to_string(i);
        const std::string text = Get(sample, key.c_str());
        if (text.empty())
            continue;
        const std::vector<std::string> fields = SplitFields(text, '|');
        std::string problem;
        float scale = 1.0f;
        if (fields.size() < 2 || fields[0].empty() || fields[1] != "humanoid")
            problem = "expected \"name | humanoid | scale S\"";
        // Stops at the first bad option, so that one is reported. When "scale" is repeated, the
        // last value counts.
        for (size_t f = 2; f < fields.size() && problem.empty(); ++f)
        {
            const auto [option, rest] = SplitOption(fields[f]);
            // ParseFloats writes straight into `scale`, so the tests after it look at the new
            // value; zero, negative and non-finite scales are refused.
            if (!(option == "scale" && ParseFloats(rest, &scale, 1) && std::isfinite(scale) && scale > 0.0f))
                problem = "\"" + fields[f] + "\" is not \"scale S\" (above 0)";
        }
        // Names must be unique across all lines because `out` is keyed by them, and a second entry
        // would replace the first.
        if (problem.empty() && out.count(fields[0]) != 0)
            problem = "an avatar \"" + fields[0] + "\" is listed twice";
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key).c_str(), problem.c_str());
            return 2;
        }
        Avatar* avatar = AddFileObject<Avatar>(to);
        avatar->SetName(fields[0].c_str());
        avatar->SetStoredForm(TPoseHumanoid(scale));
        out[fields[0]] = avatar;
        std::printf("  avatar %s: a humanoid of %d bones\n", fields[0].c_str(), kinemor::kHumanBoneCount);
    }
    return 0;
}
