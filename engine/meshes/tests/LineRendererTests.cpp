// The line renderer below the device: the strip's vertices (texture coordinates, half widths, colours, the
// zero side vector of a segment along the view ray), the bounds in world and local space, the defaults of a
// reset, the copy on write of a shared point list, and the stored form with the former name of the space
// flag.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/meshes/LineRenderer.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace
{
void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " component " << i;
}

// A camera at (0, 0, -10) looking along +z: world x and y are camera x and y, depth is -z.
LineParameters FrontCameraParameters()
{
    LineParameters p;
    p.worldToCamera.SetTranslate(Vector3f(0, 0, 10));
    p.worldToCamera.Get(2, 2) = -1.0f;
    p.worldToCamera.Get(2, 3) = -10.0f;
    p.worldToCamera.InvertGeneral3D(p.cameraToWorld);
    return p;
}

GameObject* MakeLineObject()
{
    const char* const components[] = {"Transform", "LineRenderer", nullptr};
    return CreateGameObject("Line", components);
}
} // namespace

TEST(LineStrip, ThreePointsGiveTheirTexCoordsHalfWidthsAndColours)
{
    LineParameters p = FrontCameraParameters();
    p.startWidth = 2.0f;
    p.endWidth = 0.0f;
    p.m_StartColor = ColorRGBA32(255, 0, 0, 255);
    p.m_EndColor = ColorRGBA32(0, 0, 255, 55);
    const Vector3f points[3] = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}};
    LineVertex out[6];
    BuildLineStrip(p, points, 3, out);

    const float u[3] = {0.0f, 0.5f, 1.0f};
    const float half[3] = {1.0f, 0.5f, 0.0f};
    const ColorRGBA32 colors[3] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(128, 0, 128, 155),
                                   ColorRGBA32(0, 0, 255, 55)};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const LineVertex& a = out[2 * i];
        const LineVertex& b = out[2 * i + 1];
        EXPECT_FLOAT_EQ(a.uv[0], u[i]);
        EXPECT_FLOAT_EQ(a.uv[1], 1.0f);
        EXPECT_FLOAT_EQ(b.uv[0], u[i]);
        EXPECT_FLOAT_EQ(b.uv[1], 0.0f);
        // The pair straddles the point across the segment, half the width to either side, in the plane
        // facing the camera.
        EXPECT_NEAR(std::fabs(a.position.y - b.position.y), 2.0f * half[i], 1e-5f);
        ExpectNear((a.position + b.position) * 0.5f, points[i], "centre");
        EXPECT_NEAR(a.position.x, points[i].x, 1e-5f);
        EXPECT_EQ(a.color, colors[i]);
        EXPECT_EQ(b.color, colors[i]);
    }
}

TEST(LineStrip, SegmentAlongTheViewRayHasNoWidth)
{
    LineParameters p = FrontCameraParameters();
    p.startWidth = p.endWidth = 1.0f;
    // From the camera straight ahead: the side vector is zero and both vertices of each point coincide.
    const Vector3f points[2] = {{0, 0, 0}, {0, 0, 5}};
    LineVertex out[4];
    BuildLineStrip(p, points, 2, out);
    for (int i = 0; i < 2; ++i)
    {
        ExpectNear(out[2 * i].position, points[i], "first");
        ExpectNear(out[2 * i + 1].position, points[i], "second");
    }
}

TEST(LineRenderer, BoundsFollowTheSpaceOfThePoints)
{
    GameObject* go = MakeLineObject();
    go->GetTransform()->SetPosition(Vector3f(10, 0, 0));
    LineRenderer* line = go->QueryComponent<LineRenderer>();
    line->SetVertexCount(3);
    line->SetPosition(0, Vector3f(-1, 0, 0));
    line->SetPosition(1, Vector3f(1, 2, 0));
    line->SetPosition(2, Vector3f(0, -2, 4));

    // World space: the points' box is the world box whatever the transform.
    line->SetUseWorldSpace(true);
    ExpectNear(line->GetWorldAABB().GetCenter(), Vector3f(0, 0, 2), "world centre");
    ExpectNear(line->GetWorldAABB().GetExtent(), Vector3f(1, 2, 2), "world extent");
    ExpectNear(line->GetLocalAABB().GetCenter(), Vector3f(-10, 0, 2), "local centre");

    // Local space: the points move with the transform, and so does the world box.
    line->SetUseWorldSpace(false);
    ExpectNear(line->GetLocalAABB().GetCenter(), Vector3f(0, 0, 2), "local centre");
    ExpectNear(line->GetWorldAABB().GetCenter(), Vector3f(10, 0, 2), "moved centre");
    go->GetTransform()->SetPosition(Vector3f(0, 5, 0));
    ExpectNear(line->GetWorldAABB().GetCenter(), Vector3f(0, 5, 2), "moved again");
    EXPECT_EQ(line->GetPositions()[1], Vector3f(1, 2, 0));

    // No points: an empty box at the origin, never a box of infinities.
    line->SetVertexCount(0);
    ExpectNear(line->GetWorldAABB().GetCenter(), Vector3f(0, 5, 0), "empty centre");
    ExpectNear(line->GetWorldAABB().GetExtent(), Vector3f(0, 0, 0), "empty extent");
    DestroyObject(go);
}

TEST(LineRenderer, ResetDefaultsAndCopyOnWrite)
{
    LineRenderer* line = CreateObjectOfClass<LineRenderer>();
    EXPECT_EQ(line->GetVertexCount(), 0);
    EXPECT_EQ(line->GetParameters().m_StartColor, ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(line->GetReflectionProbeUsage(), 0u);
    EXPECT_EQ(line->GetLightProbeUsage(), 0u);
    line->SetWidth(3.0f, 4.0f);
    line->Reset();
    ASSERT_EQ(line->GetVertexCount(), 2);
    EXPECT_EQ(line->GetPositions()[0], Vector3f(0, 0, 0));
    EXPECT_EQ(line->GetPositions()[1], Vector3f(0, 0, 1));
    EXPECT_TRUE(line->GetUseWorldSpace());
    EXPECT_EQ(line->GetParameters().m_StartColor, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(line->GetParameters().m_EndColor, ColorRGBA32(255, 255, 255, 255));
    // Reset leaves the widths.
    EXPECT_EQ(line->GetParameters().startWidth, 3.0f);
    EXPECT_EQ(line->GetParameters().endWidth, 4.0f);

    // A held list (as a build job holds it) is never changed: the edit goes to a copy.
    LineRenderer::LinePoints* held = const_cast<LineRenderer::LinePoints*>(line->GetPointList());
    held->AddRef();
    line->SetPosition(1, Vector3f(7, 8, 9));
    EXPECT_NE(line->GetPointList(), held);
    EXPECT_EQ(held->m_Positions[1], Vector3f(0, 0, 1));
    EXPECT_EQ(line->GetPositions()[1], Vector3f(7, 8, 9));
    EXPECT_TRUE(held->IsSoleHolder());
    held->Release();
    // The renderer's own list is edited in place.
    const LineRenderer::LinePoints* own = line->GetPointList();
    line->SetPosition(0, Vector3f(1, 1, 1));
    EXPECT_EQ(line->GetPointList(), own);
    DestroyObject(line);
}

namespace
{
// The stored widths and colours.
struct OldParameters
{
    float startWidth = 1.0f, endWidth = 1.0f;
    uint32_t startColor = 0, endColor = 0;
    static const char* GetTypeString() { return "LineParameters"; }
    static constexpr bool MightContainPPtr() { return false; }
    struct Color
    {
        uint32_t& rgba;
        static const char* GetTypeString() { return "ColorRGBA"; }
        static constexpr bool MightContainPPtr() { return false; }
        template <class T> void Transfer(T& transfer)
        {
            transfer.SetVersion(2);
            transfer.Transfer(rgba, "rgba");
        }
    };
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(startWidth, "startWidth");
        transfer.Transfer(endWidth, "endWidth");
        Color start{startColor}, end{endColor};
        transfer.Transfer(start, "m_StartColor");
        transfer.Transfer(end, "m_EndColor");
    }
};

// The line as older data stored it: the space flag under its former name.
struct OldLine
{
    std::vector<Vector3f> points;
    OldParameters parameters;
    bool worldSpace = false;
    static const char* GetTypeString() { return "LineRenderer"; }
    static constexpr bool MightContainPPtr() { return false; }
    struct Point
    {
        float x, y, z;
        static const char* GetTypeString() { return "Vector3f"; }
        static constexpr bool MightContainPPtr() { return false; }
        template <class T> void Transfer(T& transfer)
        {
            transfer.Transfer(x, "x");
            transfer.Transfer(y, "y");
            transfer.Transfer(z, "z");
        }
    };
    template <class T> void Transfer(T& transfer)
    {
        std::vector<Point> stored;
        for (const Vector3f& p : points)
            stored.push_back(Point{p.x, p.y, p.z});
        transfer.Transfer(stored, "m_Positions");
        transfer.Transfer(parameters, "m_Parameters");
        transfer.Transfer(worldSpace, "m_WorldSpace");
    }
};

void ExpectSameLine(const LineRenderer& a, const LineRenderer& b)
{
    ASSERT_EQ(a.GetVertexCount(), b.GetVertexCount());
    for (int32_t i = 0; i < a.GetVertexCount(); ++i)
        EXPECT_EQ(a.GetPositions()[i], b.GetPositions()[i]) << i;
    EXPECT_EQ(a.GetParameters().startWidth, b.GetParameters().startWidth);
    EXPECT_EQ(a.GetParameters().endWidth, b.GetParameters().endWidth);
    EXPECT_EQ(a.GetParameters().m_StartColor, b.GetParameters().m_StartColor);
    EXPECT_EQ(a.GetParameters().m_EndColor, b.GetParameters().m_EndColor);
    EXPECT_EQ(a.GetUseWorldSpace(), b.GetUseWorldSpace());
}
} // namespace

TEST(LineRenderer, StoredFieldsRoundTripAndTheFormerSpaceFlagName)
{
    LineRenderer* line = CreateObjectOfClass<LineRenderer>();
    line->Reset();
    line->SetVertexCount(3);
    line->SetPosition(2, Vector3f(1.5f, -2.0f, 3.25f));
    line->SetWidth(0.5f, 2.0f);
    line->SetColors(ColorRGBAf(1, 0.5f, 0, 1), ColorRGBAf(0, 0.25f, 1, 0.5f));
    line->SetUseWorldSpace(false);

    // The streamed form.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*line, bytes, kNoTransferInstructionFlags));
    LineRenderer* again = CreateObjectOfClass<LineRenderer>();
    again->Reset();
    ASSERT_TRUE(DeserializeObjectFromBytes(*again, bytes, kNoTransferInstructionFlags));
    ExpectSameLine(*line, *again);

    // The type tree names the fields as stored data does.
    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        line->TransferTypeTree(writer);
    }
    const std::string dump = DumpTypeTree(tree.Root());
    for (const char* field : {"m_Positions", "m_Parameters", "startWidth", "endWidth", "m_StartColor",
                              "m_EndColor", "rgba", "m_UseWorldSpace", "LineParameters", "ColorRGBA"})
        EXPECT_NE(dump.find(field), std::string::npos) << field;

    // Read by that tree (the safe reader), into a line whose list another holder shares.
    LineRenderer* safe = CreateObjectOfClass<LineRenderer>();
    LineRenderer::LinePoints* held = const_cast<LineRenderer::LinePoints*>(safe->GetPointList());
    held->AddRef();
    {
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
        safe->TransferSafeRead(reader);
        reader.EndReading();
    }
    ExpectSameLine(*line, *safe);
    EXPECT_TRUE(held->m_Positions.empty());
    held->Release();

    // Older data names the flag "m_WorldSpace".
    for (bool flag : {true, false})
    {
        OldLine old;
        old.points = {{1, 2, 3}, {4, 5, 6}};
        old.parameters.startWidth = 0.75f;
        old.parameters.endColor = ColorRGBA32(1, 2, 3, 4).AsUInt32();
        old.worldSpace = flag;
        TypeTree oldTree;
        GenerateTypeTree(old, "LineRenderer", oldTree);
        dynamic_array<uint8_t> oldBytes(kMemTempAlloc);
        WriteSerializedBytes(
            oldBytes, 0, [](StreamedBinaryWriter& w, void* o) { static_cast<OldLine*>(o)->Transfer(w); },
            &old);
        LineRenderer* read = CreateObjectOfClass<LineRenderer>();
        read->SetUseWorldSpace(!flag);
        MemoryCacheReader cache(oldBytes);
        SafeBinaryReader reader(0, kMemDefault, oldTree.Root(), 0, static_cast<int32_t>(oldBytes.size()),
                                &cache);
        read->TransferSafeRead(reader);
        reader.EndReading();
        EXPECT_EQ(read->GetUseWorldSpace(), flag);
        ASSERT_EQ(read->GetVertexCount(), 2);
        EXPECT_EQ(read->GetPositions()[1], Vector3f(4, 5, 6));
        EXPECT_EQ(read->GetParameters().startWidth, 0.75f);
        EXPECT_EQ(read->GetParameters().m_EndColor, ColorRGBA32(1, 2, 3, 4));
        DestroyObject(read);
    }
    DestroyObject(safe);
    DestroyObject(again);
    DestroyObject(line);
}
