// A skinned two-bone arm drawn by a camera frame on the OpenGL ES device (software rasteriser) through the
// player's own start-up: the second bone moved by (1, 1, 0) bends the arm, compared with a stored PNG; the
// blend-shape mixes at 50 and 100 move the tip by half and all of the shape; the renderer's bounds follow
// its root bone; and an animation binding by channel name still drives the right channel after the
// mesh's channels are renamed and reordered.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/meshes/BlendShapeBinding.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/tests/BlendShapeChannels.h"
#include "engine/meshes/MeshEditing.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/meshes/tests/GlesFrameFixture.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/shaders/Material.h"
#include "tools/imagediff/ImageDiff.h"

using namespace forward_frame;

namespace
{
const char* ScratchPrefix()
{
    return "torvo-skinned";
}

// An arm along x from -3 to 3, 1 high: columns at x = -3, 0 and 3 (two vertices each); the left column on
// bone 0, the middle one half on each bone, the right one on bone 1; bind poses identity. Channel "lift"
// raises the right column by 2; channel "tilt" moves the middle column by (0, -1, 0).
// With `deformableFirst` the skin is set before the colours, so that the colours join the second stream
// and the first one holds the positions alone (the layout the device's skinning writes).
Mesh* MakeArm(std::vector<Object*>& owned, bool deformableFirst = false)
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    owned.insert(owned.begin(), mesh);
    BoneInfluence skin[6];
    for (int v = 0; v < 6; ++v)
    {
        const int column = v / 2;
        if (column == 1)
        {
            skin[v].weight[0] = 0.5f;
            skin[v].weight[1] = 0.5f;
            skin[v].boneIndex[1] = 1;
        }
        else
        {
            skin[v].weight[0] = 1;
            skin[v].boneIndex[0] = column == 0 ? 0 : 1;
        }
    }
    const float xyz[] = {-3, -0.5f, 0, -3, 0.5f, 0, 0, -0.5f, 0, 0, 0.5f, 0, 3, -0.5f, 0, 3, 0.5f, 0};
    SetMeshVertices(*mesh, xyz, 6);
    if (deformableFirst)
        SetMeshBoneWeights(*mesh, skin, 6);
    const uint8_t colors[] = {255, 60,  60, 255, 255, 60, 60,  255, 60, 255, 60,  255,
                              60,  255, 60, 255, 60,  60, 255, 255, 60, 60,  255, 255};
    SetMeshColors32(*mesh, colors, 6);
    const uint32_t triangles[] = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3};
    SetMeshIndices(*mesh, triangles, 12, 0, kPrimitiveTriangles, true);
    if (!deformableFirst)
        SetMeshBoneWeights(*mesh, skin, 6);
    const Matrix4x4f poses[2] = {Matrix4x4f(Matrix4x4f::kIdentity), Matrix4x4f(Matrix4x4f::kIdentity)};
    SetMeshBindposes(*mesh, poses, 2);
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    meshes_test::AddOneFrameChannel(shapes, "lift", {4, 5}, Vector3f(0, 2, 0));
    meshes_test::AddOneFrameChannel(shapes, "tilt", {2, 3}, Vector3f(0, -1, 0));
    return mesh;
}

class SkinnedRigScene : public mesh_frames::GlesFrameTest
{
protected:
    void SetUp() override { SetUpRig(false); }
    void SetUpRig(bool deformableFirst)
    {
        SetUpFrame(false);
        m_Mesh = MakeArm(m_Objects, deformableFirst);
        const char* const skinned[] = {"Transform", "SkinnedMeshRenderer", nullptr};
        const char* const plain[] = {"Transform", nullptr};
        GameObject* go = CreateGameObject("Arm", skinned);
        m_Objects.push_back(go);
        for (GameObject*& bone : m_Bones)
        {
            bone = CreateGameObject("Bone", plain);
            m_Objects.push_back(bone);
        }
        m_Renderer = go->QueryComponent<SkinnedMeshRenderer>();
        m_Renderer->SetMaterialCount(1);
        m_Renderer->SetMaterial(m_Material->GetInstanceID(), 0);
        m_Renderer->SetMesh(m_Mesh->GetInstanceID());
        m_Renderer->SetBones(
            {m_Bones[0]->GetTransform()->GetInstanceID(), m_Bones[1]->GetTransform()->GetInstanceID()});
        m_Renderer->SetQuality(2);
    }

    static bool Lit(const imagediff::Image& image, float x, float y)
    {
        const uint8_t* p = Probe(image, x, y);
        return p[0] + p[1] + p[2] > 150;
    }

    Mesh* m_Mesh = nullptr;
    GameObject* m_Bones[2] = {nullptr, nullptr};
    SkinnedMeshRenderer* m_Renderer = nullptr;
};
} // namespace

TEST_F(SkinnedRigScene, TheSecondBoneBendsTheArm)
{
    const imagediff::Image rest = Render();
    EXPECT_TRUE(Lit(rest, 2.5f, 0.0f));
    EXPECT_FALSE(Lit(rest, 3.5f, 1.0f));
    m_Bones[1]->GetTransform()->SetPosition(Vector3f(1, 1, 0));
    m_Renderer->SkinImmediately();
    const imagediff::Image bent = Render();
    gles_test::ExpectMatchesGolden(bent, TORVO_MESHES_TEST_DATA, "SkinnedRigScene.png", 8, 0.5,
                                   "mesh-golden-failures");
    // The tip moved by (1, 1, 0), the root stayed, the middle by half of it.
    EXPECT_TRUE(Lit(bent, 3.8f, 1.0f));
    EXPECT_FALSE(Lit(bent, 2.5f, -0.4f));
    EXPECT_TRUE(Lit(bent, -2.8f, 0.0f));
    EXPECT_TRUE(Lit(bent, 0.5f, 0.8f));
}

TEST_F(SkinnedRigScene, BlendShapeMixes)
{
    struct Case
    {
        float weight;
        float tipY; // the right column's centre
    };
    const Case cases[] = {{0, 0}, {50, 1}, {100, 2}};
    for (const Case& c : cases)
    {
        m_Renderer->SetBlendShapeWeight(0, c.weight);
        m_Renderer->SkinImmediately();
        const imagediff::Image image = Render();
        EXPECT_TRUE(Lit(image, 2.9f, c.tipY)) << c.weight;
        EXPECT_FALSE(Lit(image, 2.9f, c.tipY + 0.8f)) << c.weight;
        EXPECT_FALSE(Lit(image, 2.9f, c.tipY - 0.8f)) << c.weight;
    }
}

TEST_F(SkinnedRigScene, TheBoundsFollowTheRootBone)
{
    GameObject* root = m_Bones[0];
    m_Renderer->SetRootBone(root->GetTransform()->GetInstanceID());
    const Vector3f before = m_Renderer->GetWorldAABB().GetCenter();
    root->GetTransform()->SetPosition(Vector3f(0, 2, 0));
    m_Renderer->MarkTransformDirty();
    const Vector3f after = m_Renderer->GetWorldAABB().GetCenter();
    EXPECT_NEAR(after.y - before.y, 2.0f, 1e-4f);
    EXPECT_NEAR(m_Renderer->GetWorldMatrix().Get(1, 3), 2.0f, 1e-5f);
}

TEST_F(SkinnedRigScene, RenamedAndReorderedChannelsStillBind)
{
    BlendshapePropertyBinding binding;
    Kinemor::BindingRecord record;
    ASSERT_TRUE(binding.GenerateBinding("blendShape.lift", false, record));
    // The mesh is rebuilt with its channels the other way round and "tilt" renamed.
    BlendShapeData& shapes = m_Mesh->GetBlendShapeData();
    std::swap(shapes.channels[0], shapes.channels[1]);
    shapes.channels[0].name.Assign("lean", kMemDynamicArray);
    shapes.channels[0].nameHash = BlendShapeNameHash("lean");
    Kinemor::BoundValue bound;
    ASSERT_EQ(binding.BindToTarget(m_Renderer, record, bound),
              BlendshapePropertyBinding::kBoundFloatValueType);
    EXPECT_EQ(bound.boundIndex, 1);
    binding.SetFloatValue(bound, 100);
    m_Renderer->SkinImmediately();
    const imagediff::Image image = Render();
    EXPECT_TRUE(Lit(image, 2.9f, 2.0f)) << "the lift channel moved the tip";
}

// The same arm with its positions alone in the first stream, skinned by the device when the player setting
// "gpuSkinning" allows it.
class SkinnedRigOnTheDevice : public SkinnedRigScene
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetPlayerSettingsPtr(), nullptr);
        m_Setting = GetPlayerSettingsPtr()->gpuSkinning;
        SetUpRig(DeformableFirst());
        if (!GetGraphicsCaps().hasGPUSkinning)
            GTEST_SKIP() << "not on this machine: an OpenGL ES context with transform feedback";
    }
    void TearDown() override
    {
        GetPlayerSettingsPtr()->gpuSkinning = m_Setting;
        SkinnedRigScene::TearDown();
    }
    virtual bool DeformableFirst() const { return true; }
    bool m_Setting = false;
};

// The arm's colours share the first stream with its positions: the device captures the whole stream, the
// positions skinned and the colours carried over.
class SkinnedRigOnTheDeviceWholeStream : public SkinnedRigOnTheDevice
{
protected:
    bool DeformableFirst() const override { return false; }
};

TEST_F(SkinnedRigOnTheDeviceWholeStream, ColoursInTheFirstStreamStillSkinOnTheDevice)
{
    ASSERT_NE(m_Mesh->GetSharedData().vertexData.m_Streams[0].channelMask & ChannelBit(kShaderChannelColor),
              0u);
    GetPlayerSettingsPtr()->gpuSkinning = true;
    m_Bones[1]->GetTransform()->SetPosition(Vector3f(1, 1, 0));
    ASSERT_TRUE(m_Renderer->SkinImmediately());
    EXPECT_EQ(m_Device->SkinProgramCount(), 1u) << "the device built the skinning program";
    EXPECT_TRUE(m_Renderer->GetSkinnedVertices().empty()) << "nothing was skinned on the processor";
    // Bent as the processor bends it, in the same colours.
    gles_test::ExpectMatchesGolden(Render(), TORVO_MESHES_TEST_DATA, "SkinnedRigScene.png", 8, 0.5,
                                   "mesh-golden-failures");
}

TEST_F(SkinnedRigOnTheDevice, TheDeviceBendsTheArmAsTheProcessorDoes)
{
    ASSERT_EQ(m_Mesh->GetSharedData().vertexData.m_Streams[0].channelMask, ChannelBit(kShaderChannelVertex));
    GetPlayerSettingsPtr()->gpuSkinning = true;
    m_Bones[1]->GetTransform()->SetPosition(Vector3f(1, 1, 0));
    ASSERT_TRUE(m_Renderer->MaySkinOnGPU());
    ASSERT_TRUE(m_Renderer->SkinImmediately());
    EXPECT_EQ(m_Device->SkinProgramCount(), 1u) << "the device built the skinning program";
    EXPECT_EQ(m_Device->QueuedSkinJobCount(), 0u) << "the batch ran";
    EXPECT_TRUE(m_Renderer->GetSkinnedVertices().empty()) << "nothing was skinned on the processor";
    const imagediff::Image bent = Render();
    // The processor's picture of the same pose.
    gles_test::ExpectMatchesGolden(bent, TORVO_MESHES_TEST_DATA, "SkinnedRigScene.png", 8, 0.5,
                                   "mesh-golden-failures");

    // The frame's batch skins the next pose on the device too: the bone back at rest straightens the arm.
    m_Bones[1]->GetTransform()->SetPosition(Vector3f(0, 0, 0));
    std::vector<SkinnedMeshRenderer*> skinned;
    m_Renderer->SetNeedsSkin(true);
    SkinnedMeshRenderer::SkinAllVisible(true, &skinned);
    const imagediff::Image rest = Render();
    EXPECT_TRUE(Lit(rest, 2.5f, 0.0f));
    EXPECT_FALSE(Lit(rest, 3.8f, 1.0f));
    EXPECT_TRUE(m_Renderer->GetSkinnedVertices().empty());
}

TEST_F(SkinnedRigOnTheDevice, TheProcessorSkinsWhenTheDeviceMayNot)
{
    const struct
    {
        const char* what;
        bool setting;
        float blendWeight;
    } cases[] = {
        {"the player setting is off", false, 0.0f},
        {"a blend shape is active", true, 100.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetPlayerSettingsPtr()->gpuSkinning = c.setting;
        m_Renderer->SetBlendShapeWeight(0, c.blendWeight);
        ASSERT_TRUE(m_Renderer->SkinImmediately());
        EXPECT_EQ(m_Device->SkinProgramCount(), 0u);
        EXPECT_FALSE(m_Renderer->GetSkinnedVertices().empty());
    }
}

TORVO_ENGINE_TEST_STARTUP()
{
    return mesh_frames::GlesFrameStartup<&ScratchPrefix>();
}
