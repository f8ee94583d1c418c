// The animation module object as the classes of other modules meet it: the bindings they register through
// it bind clip curves, and it maps bone path hashes onto an optimised animator's avatar skeleton.
#include <gtest/gtest.h>

#include "engine/animation/KinemorAnimationModule.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/Avatar.h"
#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/animation/kinemor/Workspace.h"
#include "engine/meshes/BlendShapeBinding.h"
#include "engine/meshes/BlendShapeData.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/tests/BlendShapeChannels.h"
#include "engine/meshes/MeshEditing.h"
#include "engine/meshes/SkinnedMeshRenderer.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"

#include <string>
#include <vector>

namespace
{
// Component class names for CreateGameObject, ended by a null pointer in place of a count.
const char* const kSkinnedObject[] = {"Transform", "SkinnedMeshRenderer", nullptr};
const char* const kAnimatorObject[] = {"Transform", "Animator", nullptr};

// A mesh of one vertex with three blend-shape channels "shape0" to "shape2".
Mesh* ShapedMesh()
{
    // The caller owns the mesh and has to destroy it.
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    const float xyz[] = {0, 0, 0};
    SetMeshVertices(*mesh, xyz, 1);
    // Taken by reference, so that the channels are added to the mesh's own data and not to a copy.
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    // Each channel gets a different offset along z, 1, 2 and 3, and its number in the name equals
    // its index: "shape2" is channel 2.
    for (int c = 0; c < 3; ++c)
        meshes_test::AddOneFrameChannel(shapes, ("shape" + std::to_string(c)).c_str(), {0},
                                        Vector3f(0, 0, float(c + 1)));
    return mesh;
}

// An avatar constant whose skeleton has the three nodes 0x11, 0x22 and 0x33 (it lives as long as the test's
// avatar uses it).
struct ThreeNodeSkeleton
{
    uint32_t ids[3] = {0x11u, 0x22u, 0x33u};
    kinemor::Skeleton skeleton;
    kinemor::AvatarConstant constant;
    ThreeNodeSkeleton()
    {
        skeleton.m_NodeCount = 3;
        skeleton.m_IDs.Set(ids);
        // The constant points at the skeleton inside this same object. That is why copying is
        // deleted below: a copy's constant could still refer to the skeleton of the object it was
        // copied from.
        constant.m_AvatarSkeleton = &skeleton;
    }
    ThreeNodeSkeleton(const ThreeNodeSkeleton&) = delete;
    ThreeNodeSkeleton& operator=(const ThreeNodeSkeleton&) = delete;
};
} // namespace

TEST(KinemorAnimationModuleTest, TheClassesBindingsRegisteredThroughTheModuleNameTheirCustomTypes)
{
    // The lookup of registered bindings is called on the concrete class, hence the cast. It gives
    // null both for a missing module and for one of another type, and the assertion catches
    // either.
    KinemorAnimationModule* module = dynamic_cast<KinemorAnimationModule*>(Kinemor::GetKinemorAnimation());
    ASSERT_NE(module, nullptr) << "the module's start-up publishes it";
    struct Case
    {
        int32_t classID;
        const char* attribute;
        // Tells the two kinds of curve apart. The same class and attribute appear with both
        // values, and only one of them has a custom type: "blendShape.shape2" gives 20 with false
        // and 0 with true.
        bool pptr;
        uint8_t customType;
    };
    // The rect transform (224), the skinned mesh renderer (137) and the sprite renderer (212), each with
    // the wrong kind of curve beside.
    const Case cases[] = {
        {224, "m_LocalPosition.z", false, 28}, {224, "m_LocalPosition.z", true, 0},
        {137, "blendShape.shape2", false, 20}, {137, "blendShape.shape2", true, 0},
        {212, "m_Sprite", true, 23},           {212, "m_Sprite", false, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CreateGenericBinding("", c.classID, 0, c.attribute, c.pptr).customType, c.customType)
            << c.classID << " " << c.attribute << " " << c.pptr;
        // Type 0 means that no custom binding applies, so there is nothing to look up for it.
        if (c.customType != 0)
        {
            EXPECT_NE(module->GetRegisteredBinding(c.customType), nullptr) << int(c.customType);
        }
    }
    // Indices just outside the range on both sides, -1 and the count itself, must answer null
    // instead of reading past the table.
    EXPECT_EQ(module->GetRegisteredBinding(-1), nullptr);
    EXPECT_EQ(module->GetRegisteredBinding(kCustomBindingTypeCount), nullptr);
}

TEST(KinemorAnimationModuleTest, ABlendShapeCurveWritesItsChannelsWeight)
{
    GameObject* object = CreateGameObject("Face", kSkinnedObject);
    auto* renderer = object->QueryComponent<SkinnedMeshRenderer>();
    Mesh* mesh = ShapedMesh();
    // The renderer refers to its mesh by instance ID, not by pointer.
    renderer->SetMesh(mesh->GetInstanceID());

    const GenericBinding binding = CreateGenericBinding("", 137, 0, "blendShape.shape2", false);
    BoundCurve bound;
    // Binding looks the channel name up on the object's current mesh, so the mesh has to be set
    // before this. The lines below use the bound curve, hence the assertions.
    ASSERT_EQ(BindCurve(binding, *object, bound), kBoundFloatValue);
    ASSERT_NE(bound.customBinding, nullptr);
    // Writes through the curve and then reads the renderer directly: channel 2 must hold 40 while
    // channel 0 stays at 0, which shows that the name was resolved to the right index.
    SetCurveFloatValue(bound, 40.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(2), 40.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(0), 0.0f);
    EXPECT_EQ(GetCurveFloatValue(bound), 40.0f);
    // The index in the serialized path is the channel's index, 2 for "shape2".
    EXPECT_EQ(bound.customBinding->CurveAttributeToSerializedPath(bound),
              "m_BlendShapeWeights.Array.data[2]");

    BoundCurve missing;
    EXPECT_EQ(BindCurve(CreateGenericBinding("", 137, 0, "blendShape.nose", false), *object, missing),
              kBindingMissed)
        << "a channel the mesh lacks binds nothing";
    DestroyObject(object);
    DestroyObject(mesh);
}

TEST(KinemorAnimationModuleTest, BonesMapOntoTheSkeletonOfAnOptimisedAnimator)
{
    Kinemor::KinemorAnimation* module = Kinemor::GetKinemorAnimation();
    ASSERT_NE(module, nullptr);
    GameObject* object = CreateGameObject("Rig", kAnimatorObject);
    auto* animator = object->QueryComponent<Animator>();
    Avatar* avatar = CreateObjectOfClass<Avatar>();
    avatar->SetName("Hero");

    ThreeNodeSkeleton skeleton;
    avatar->SetAvatarConstant(&skeleton.constant);

    // The order differs from the skeleton's, so a mapping that merely counted up would fail.
    const uint32_t hashes[] = {0x33u, 0x11u, 0x22u};
    // 7 is no index of a three-node skeleton, so an entry that still holds it was not written.
    uint16_t out[3] = {7, 7, 7};
    objects_test::LogCapture log;
    EXPECT_FALSE(module->MapBones(animator, hashes, 3, out))
        << "an animator with its transforms maps nothing";
    EXPECT_EQ(out[0], 7);
    animator->SetHasTransformHierarchy(false);
    // Even a request for zero bones fails without an avatar; the same call succeeds once the
    // avatar is set. Neither refusal so far logs anything.
    EXPECT_FALSE(module->MapBones(animator, hashes, 0, out)) << "no avatar";
    EXPECT_EQ(log.Entries().size(), 0u);

    animator->SetAvatar(avatar);
    EXPECT_TRUE(module->MapBones(animator, hashes, 0, out)) << "no bones";
    ASSERT_TRUE(module->MapBones(animator, hashes, 3, out));
    // Each output is the node whose ID equals the hash at the same place: 0x33 is node 2, 0x11 is
    // node 0 and 0x22 is node 1.
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(log.Entries().size(), 0u);

    // 0x99 is not in the skeleton. It stands in the middle to show what happens to the entries
    // before and after it.
    const uint32_t stray[] = {0x22u, 0x99u, 0x11u};
    uint16_t partial[3] = {7, 7, 7};
    EXPECT_FALSE(module->MapBones(animator, stray, 3, partial));
    EXPECT_EQ(partial[0], 1);
    EXPECT_EQ(partial[1], 0xFFFF) << "the missing bone is -1";
    EXPECT_EQ(partial[2], 7) << "the mapping stops there";
    // Asserted, because the next lines read entry 0. One failed mapping gives exactly one message,
    // and it carries the avatar's instance ID.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "The input bones do not match the skeleton of the Avatar(Hero).\nPlease check if the Avatar is "
              "generated in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.");
    EXPECT_EQ(log.Entries()[0].instanceID, avatar->GetInstanceID());

    // A null animator is refused even with zero bones.
    EXPECT_FALSE(module->MapBones(nullptr, hashes, 0, out));
    animator->SetAvatar(nullptr);
    // The constant lives on this function's stack, so the avatar lets go of it before either is
    // destroyed.
    avatar->SetAvatarConstant(nullptr);
    DestroyObject(object);
    DestroyObject(avatar);
}

namespace
{
// A mesh of one skinned vertex whose two bones are named 0x22 and 0x33, rooted at 0x11.
Mesh* NamedBoneMesh()
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    const float xyz[] = {0, 0, 0};
    SetMeshVertices(*mesh, xyz, 1);
    BoneInfluence skin[1];
    // One bone carries the full weight of the vertex.
    skin[0].weight[0] = 1;
    SetMeshBoneWeights(*mesh, skin, 1);
    // There is one bind pose for each of the two bone names below.
    const Matrix4x4f poses[2] = {Matrix4x4f(Matrix4x4f::kIdentity), Matrix4x4f(Matrix4x4f::kIdentity)};
    SetMeshBindposes(*mesh, poses, 2);
    // The order of these hashes is the order of the mesh's bones, and so of the skeleton indices a
    // renderer gets from them.
    mesh->m_BoneNameHashes.push_back(0x22u);
    mesh->m_BoneNameHashes.push_back(0x33u);
    mesh->m_RootBoneNameHash = 0x11u;
    return mesh;
}
} // namespace

// The skeleton indices belong to one mesh and to an empty bone list: another mesh or bone transforms of
// its own drop them (an empty bone list keeps them).
TEST(KinemorAnimationModuleTest, ARenderersSkeletonMappingGoesWithItsMeshAndBones)
{
    // Animator and renderer share one object, and MapAnimatorBones takes no argument: the renderer
    // has to find the animator itself.
    const char* const components[] = {"Transform", "Animator", "SkinnedMeshRenderer", nullptr};
    GameObject* object = CreateGameObject("Rig", components);
    auto* animator = object->QueryComponent<Animator>();
    auto* renderer = object->QueryComponent<SkinnedMeshRenderer>();
    Avatar* avatar = CreateObjectOfClass<Avatar>();
    ThreeNodeSkeleton skeleton;
    avatar->SetAvatarConstant(&skeleton.constant);
    // An animator that still has its transforms maps no bones, as the test above shows.
    animator->SetHasTransformHierarchy(false);
    animator->SetAvatar(avatar);
    // Both meshes have the same content, so the mapping dropped below can only be due to the
    // change of mesh, not to different bone names.
    Mesh* first = NamedBoneMesh();
    Mesh* second = NamedBoneMesh();
    renderer->SetMesh(first->GetInstanceID());

    ASSERT_TRUE(renderer->MapAnimatorBones());
    // 0x22 and 0x33 are nodes 1 and 2 of the skeleton. The root bone's hash, 0x11 at node 0, adds
    // no entry.
    EXPECT_EQ(renderer->GetSkeletonBoneIndices(), (std::vector<uint16_t>{1, 2}));
    renderer->SetBones({});
    EXPECT_EQ(renderer->GetSkeletonBoneIndices().size(), 2u) << "an empty bone list keeps the mapping";

    renderer->SetMesh(second->GetInstanceID());
    EXPECT_TRUE(renderer->GetSkeletonBoneIndices().empty()) << "another mesh drops the mapping";
    ASSERT_TRUE(renderer->MapAnimatorBones()) << "and maps again";

    renderer->SetBones({object->GetTransform()->GetInstanceID()});
    EXPECT_TRUE(renderer->GetSkeletonBoneIndices().empty()) << "bone transforms drop the mapping";
    // With bone transforms of its own the renderer refuses to map at all, although mesh, animator
    // and avatar are still in place.
    EXPECT_FALSE(renderer->MapAnimatorBones());

    DestroyObject(object);
    // The object with the animator is gone by now; the avatar must still drop the pointer to the
    // local skeleton before it is destroyed.
    avatar->SetAvatarConstant(nullptr);
    DestroyObject(avatar);
    DestroyObject(first);
    DestroyObject(second);
}
