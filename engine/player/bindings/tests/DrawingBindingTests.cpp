// Immediate drawing for scripts on the engine's device: GL primitives and their modes, the orthographic
// load and the matrix stack, plug-in events, meshes drawn now only after a pass was applied, inert gizmos,
// gradients whose finalizer frees the native gradient alone, and the display list the engine rebuilds.
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/bindings/DisplayQueries.h"
#include "engine/player/bindings/GraphicsStateReset.h"
#include "engine/player/bindings/ScriptPass.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/shaders/Shader.h"
#include "platform/runtime/ClassBuilder.h"

namespace drawing_binding_tests
{
namespace TE = TorvoEngine;
using bindtest::Raised;

// Holds the ID the callback received last. The test that uses it first sets it to -1, so a
// callback that never ran can't pass for event 7.
int32_t g_PluginEvent = -1;
void PluginCallback(int32_t eventID)
{
    g_PluginEvent = eventID;
}

// Gives each test a null device of its own, installed as the engine's current device, and an empty
// script pass. The GL and Graphics calls in the tests take no device argument, so the results are
// read back through m_Device.
class DrawingBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = CreateNullGfxDevice();
        SetGfxDevice(m_Device);
        // The pass state lives outside the fixture, so one recorded by an earlier test would
        // otherwise still count as applied here and DrawMeshNow would not log its refusal.
        bindings::CurrentScriptPass() = bindings::ScriptPassState{};
    }
    void TearDown() override
    {
        bindings::CurrentScriptPass() = bindings::ScriptPassState{};
        // The engine's device pointer is cleared before the delete, so it never points at a freed
        // device. The fixture owns the device; SetGfxDevice only installs it.
        SetGfxDevice(nullptr);
        delete m_Device;
    }
    GfxDevice* m_Device = nullptr;
    rt::Frame m_Frame;
};

TEST_F(DrawingBindingTest, GLPrimitivesReachTheDeviceAndUnknownModesRaise)
{
    TE::GL::Begin(TE::GL::TRIANGLES);
    TE::GL::TexCoord2(0.5f, 0.5f);
    TE::GL::Vertex3(0, 0, 0);
    TE::GL::Vertex3(1, 0, 0);
    TE::GL::Vertex3(0, 1, 0);
    TE::GL::End();
    // The count covers the last finished primitive, not a running total: it is 3 here and 4 after
    // the quad below, not 7.
    EXPECT_EQ(m_Device->GetImmediateVertexCount(), 3u);

    TE::GL::Begin(TE::GL::QUADS);
    for (int i = 0; i < 4; ++i)
        TE::GL::Vertex3(static_cast<float>(i), 0, 0);
    TE::GL::End();
    EXPECT_EQ(m_Device->GetImmediateVertexCount(), 4u);

    // Raised gives the exception back as "Type: message", so this comparison pins both the type
    // and the full text.
    EXPECT_EQ(Raised([] { TE::GL::Begin(2); }), "TorvoException: Invalid mode for GL.Begin");
}

// Compares all 16 elements without stopping at the first difference. The caller's line is passed
// in because a failure inside this helper would otherwise report only the helper's own line.
void ExpectMatrixAt(int line, const Matrix4x4f& actual, const Matrix4x4f& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(actual.m_Data[i], expected.m_Data[i]) << "element " << i << ", line " << line;
}
// Has to be a macro: __LINE__ then expands where the check is written, not inside a function.
#define ExpectMatrix(actual, expected) ExpectMatrixAt(__LINE__, actual, expected)

TEST_F(DrawingBindingTest, LoadOrthoAndTheThreeMatrixStacks)
{
    const Matrix4x4f identity(Matrix4x4f::kIdentity);
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    Matrix4x4f world(identity);
    // Row 0, column 3 is the x translation. A shift of 5 makes the matrix easy to tell from the
    // identity that an empty pop applies.
    world.Get(0, 3) = 5.0f;
    m_Device->SetWorldMatrix(world);
    m_Device->SetProjectionMatrix(world);

    {
        // A pop with nothing pushed: once per stack, and the identity bottoms are applied.
        objects_test::LogCapture log;
        TE::GL::PopMatrix();
        EXPECT_EQ(log.CountExact("Matrix stack empty"), 3u);
        ExpectMatrix(m_Device->GetProjectionMatrix(), identity);
        ExpectMatrix(m_Device->GetWorldMatrix(), identity);
    }

    // The empty pop above left the identity as world matrix, so it is set again. The projection
    // stays at the identity, which is what the push below saves and the later pop must bring back
    // in place of the ortho matrix.
    m_Device->SetWorldMatrix(world);
    TE::GL::PushMatrix();
    TE::GL::LoadOrtho();
    ExpectMatrix(m_Device->GetProjectionMatrix(), ortho);
    ExpectMatrix(m_Device->GetViewMatrix(), identity);
    ExpectMatrix(m_Device->GetWorldMatrix(), world); // the script's world matrix stays
    TE::GL::PopMatrix();
    ExpectMatrix(m_Device->GetProjectionMatrix(), identity);
    ExpectMatrix(m_Device->GetWorldMatrix(), world);

    {
        // Fifteen pushes fit; the sixteenth is refused on each stack.
        objects_test::LogCapture log;
        for (int i = 0; i < 16; ++i)
            TE::GL::PushMatrix();
        // Sixteen pushes against a depth of 15 leave one refused push, logged once for each of the
        // world, view and projection stacks: 3 lines.
        EXPECT_EQ(log.CountExact("Matrix stack full depth reached"), 3u);
        for (int i = 0; i < 15; ++i)
            TE::GL::PopMatrix();
        // The refused push took no slot and dropped no earlier entry, so fifteen pops exactly
        // empty the stacks without an error.
        EXPECT_EQ(log.Count("Matrix stack empty"), 0u);
    }
}

// Each pop gives back what the matching push saved, the last push first; a new start of the script
// runtime (which registers the bodies again) begins with empty stacks, whatever a run left pushed.
TEST_F(DrawingBindingTest, PopsRestoreTheirPushesInReverseAndANewStartBeginsEmpty)
{
    const Matrix4x4f identity(Matrix4x4f::kIdentity);
    // Each matrix moves along a different axis, so a pop that returned the wrong entry, or mixed
    // two of them, would show in the elements.
    Matrix4x4f a(identity), b(identity), c(identity);
    a.Get(0, 3) = 1.0f;
    b.Get(1, 3) = 2.0f;
    c.Get(2, 3) = 3.0f;
    auto setAll = [&](const Matrix4x4f& m)
    {
        m_Device->SetViewMatrix(m); // the view first: setting it resets the world matrix
        m_Device->SetWorldMatrix(m);
        m_Device->SetProjectionMatrix(m);
    };
    // Takes the line as an argument because ExpectMatrix used in here would report the lambda's
    // own line for each call.
    auto expectAll = [&](int line, const Matrix4x4f& m)
    {
        ExpectMatrixAt(line, m_Device->GetWorldMatrix(), m);
        ExpectMatrixAt(line, m_Device->GetViewMatrix(), m);
        ExpectMatrixAt(line, m_Device->GetProjectionMatrix(), m);
    };
    // With a in effect the first push saves a, and with b in effect the second saves b; c is never
    // pushed. The first pop therefore replaces c with b and the second replaces b with a.
    setAll(a);
    TE::GL::PushMatrix();
    setAll(b);
    TE::GL::PushMatrix();
    setAll(c);
    TE::GL::PopMatrix();
    expectAll(__LINE__, b);
    TE::GL::PopMatrix();
    expectAll(__LINE__, a);

    TE::GL::PushMatrix();
    TE::GL::PushMatrix();
    // Two entries are still pushed at this point. Registering again must drop them, so the single
    // pop below finds all three stacks empty, logs 3 lines and applies the identity instead of a.
    RegisterDrawingBindings();
    objects_test::LogCapture log;
    TE::GL::PopMatrix();
    EXPECT_EQ(log.CountExact("Matrix stack empty"), 3u);
    expectAll(__LINE__, identity);
}

TEST_F(DrawingBindingTest, AStateResetKeepsTheMatricesAndLeavesTheScriptStacksAlone)
{
    const Matrix4x4f identity(Matrix4x4f::kIdentity);
    Matrix4x4f world(identity), view(identity), projection(identity);
    world.Get(0, 3) = 5.0f;
    view.Get(1, 3) = -2.0f;
    projection.Get(2, 2) = 0.5f;
    m_Device->SetProjectionMatrix(projection);
    // The view goes in before the world matrix because setting the view resets the world matrix;
    // in the other order the shift of 5 would be lost.
    m_Device->SetViewMatrix(view);
    m_Device->SetWorldMatrix(world);
    // A forced cull mode is state the reset has to clear. Its return to -1, no forced mode, proves
    // that the reset ran and did not merely leave the matrices alone.
    m_Device->SetForceCullMode(2);

    objects_test::LogCapture log;
    // With all 15 slots taken, a reset that saved the matrices by pushing them on the script's
    // stacks would log the full-depth error and fail the empty-log check below.
    for (int i = 0; i < 15; ++i) // the script's stacks are full
        TE::GL::PushMatrix();
    GraphicsStateResetKeepMatrices();
    EXPECT_EQ(m_Device->GetForcedCullMode(), -1);
    ExpectMatrix(m_Device->GetWorldMatrix(), world);
    ExpectMatrix(m_Device->GetViewMatrix(), view);
    ExpectMatrix(m_Device->GetProjectionMatrix(), projection);
    // Fifteen pops without an "empty" error show that the reset left all the script's entries in
    // place.
    for (int i = 0; i < 15; ++i)
        TE::GL::PopMatrix();
    EXPECT_TRUE(log.Entries().empty());
    ExpectMatrix(m_Device->GetWorldMatrix(), world);
}

TEST_F(DrawingBindingTest, ViewportRectanglesAreRoundedToPixels)
{
    struct Case
    {
        TE::Rect rect;
        RectInt pixels;
    };
    // The edges are rounded, not the size. In the first case x runs from 10.4 to 110.7, rounded to
    // 10 and 111, which gives a width of 101 although 100.3 alone would round to 100; y runs from
    // 20.6 to 70.8, rounded to 21 and 71, a height of 50. In the last case the far edges -10 and
    // -3 become 0, so the size grows to 20 by 5.
    const Case cases[] = {
        {{10.4f, 20.6f, 100.3f, 50.2f}, {10, 21, 101, 50}},
        {{0, 0, 640, 480}, {0, 0, 640, 480}},
        {{-20.0f, -5.0f, 10.0f, 2.0f}, {-20, -5, 20, 5}}, // far edges below 0 become 0
    };
    for (const Case& c : cases)
    {
        TE::GL::Viewport(c.rect);
        EXPECT_EQ(m_Device->GetViewport(), c.pixels) << c.rect.x;
    }
}

TEST_F(DrawingBindingTest, PluginEventsCallBackAndANullCallbackRaises)
{
    g_PluginEvent = -1;
    // The callback crosses the script boundary as a plain address, so the function pointer is cast
    // to void* here and called with the event ID, on the spot as the next check shows.
    TE::GL::IssuePluginEvent(reinterpret_cast<void*>(&PluginCallback), 7);
    EXPECT_EQ(g_PluginEvent, 7);
    const std::string raised = Raised([] { TE::GL::IssuePluginEvent(nullptr, 1); });
    EXPECT_NE(raised.find("ArgumentException"), std::string::npos) << raised;
    EXPECT_NE(raised.find("Null callback specified."), std::string::npos) << raised;
}

TEST_F(DrawingBindingTest, DrawMeshNowNeedsAPassAndGizmosDoNothing)
{
    TE::Mesh* mesh = rt::NewObject<TE::Mesh>();
    objects_test::LogCapture log;
    // SetUp left no pass applied, so the draw is refused with a log line and no exception. A null
    // mesh, by contrast, raises even though no pass is applied either.
    TE::Graphics::DrawMeshNow(mesh, TE::Matrix4x4::get_identity());
    EXPECT_EQ(log.Count("DrawMesh requires material.SetPass before!"), 1u);
    // rfind with position 0 returns 0 only if the text starts with the given name, so the message
    // after the exception type is left open.
    EXPECT_EQ(Raised([] { TE::Graphics::DrawMeshNow(nullptr, TE::Matrix4x4::get_identity()); }).rfind(
                  "NullReferenceException", 0),
              0u);

    TE::Gizmos::DrawLine(TE::Vector3{0, 0, 0}, TE::Vector3{1, 1, 1});
    TE::Gizmos::DrawCube(TE::Vector3{0, 0, 0}, TE::Vector3{1, 1, 1});
    TE::Gizmos::set_color(TE::Color{1, 0, 0, 1});
    // The one entry is the DrawMesh refusal from above: the gizmo calls added no log line, and the
    // vertex count shows that they drew nothing.
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(m_Device->GetImmediateVertexCount(), 0u);

    // The test destroys the native mesh itself instead of leaving it to the script wrapper's
    // lifetime. The cached pointer may be null, in which case there is nothing to destroy.
    if (::Object* native = Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(mesh)))
        DestroyObject(native);
}

TEST_F(DrawingBindingTest, AMeshDrawnNowAfterAPassKeepsTheMatricesInEffect)
{
    // The state a successful Material.SetPass leaves: its shader and the channels the pass reads.
    ::Shader* shader = CreateObjectOfClass<::Shader>();
    // The pass keeps the shader's instance ID and not a pointer, so a shader destroyed later can
    // be noticed by a failed lookup, which the end of this test relies on.
    bindings::CurrentScriptPass().shaderID = shader->GetInstanceID();
    // The mask has one bit per shader channel. Only the position bit is set, matching the mesh
    // below, which has vertices and no other channel.
    bindings::CurrentScriptPass().channels.channelMask = 1u << kShaderChannelVertex;

    TE::Mesh* mesh = rt::NewObject<TE::Mesh>();
    auto* positions = rt::NewObject<rt::List<TE::Vector3>>();
    const TE::Vector3 corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (const TE::Vector3& p : corners)
        positions->Add(p);
    mesh->SetVertices(positions);
    // The count is raised before the triangles are set, since the second SetTriangles call
    // addresses sub-mesh 1.
    mesh->set_subMeshCount(2);
    rt::Array<int32_t>* first = rt::NewArray<int32_t>(3);
    rt::Array<int32_t>* second = rt::NewArray<int32_t>(3);
    // The first triangle gets corners 0, 1, 2 and the second 2, 3, 0, as (i + 2) % 4 wraps from 3
    // back to 0. Together they cover the square, one triangle per sub-mesh.
    for (int32_t i = 0; i < 3; ++i)
    {
        (*first)[i] = i;
        (*second)[i] = (i + 2) % 4;
    }
    mesh->SetTriangles(first, 0);
    mesh->SetTriangles(second, 1);

    const Matrix4x4f identity(Matrix4x4f::kIdentity);
    Matrix4x4f world(identity), view(identity);
    world.Get(0, 3) = 3.0f;
    view.Get(1, 3) = 4.0f;
    m_Device->SetViewMatrix(view);
    m_Device->SetWorldMatrix(world);
    objects_test::LogCapture log;
    // The mesh is placed at x = 7 while the device's world matrix is at x = 3, so a draw that left
    // its own placement behind would fail the world matrix check.
    const TE::Matrix4x4 placed =
        TE::Matrix4x4::TRS(TE::Vector3{7, 0, 0}, TE::Quaternion::get_identity(), TE::Vector3{1, 1, 1});
    TE::Graphics::DrawMeshNow(mesh, placed); // every sub-mesh
    TE::Graphics::Internal_DrawMeshNow2(mesh, placed, 1);
    EXPECT_TRUE(log.Entries().empty());
    ExpectMatrix(m_Device->GetViewMatrix(), view);
    ExpectMatrix(m_Device->GetWorldMatrix(), world);

    // The pass's shader was destroyed since: logged, and the matrices are not touched.
    DestroyObject(shader);
    // Changing the view as well makes the world matrix go in last again, since the view setter
    // resets it.
    m_Device->SetViewMatrix(identity);
    m_Device->SetWorldMatrix(world);
    TE::Graphics::DrawMeshNow(mesh, placed);
    // The same capture has been open since before the two successful draws, so a count of 1
    // belongs to this refused draw alone.
    EXPECT_EQ(log.Count("DrawMesh requires material.SetPass before!"), 1u);
    ExpectMatrix(m_Device->GetWorldMatrix(), world);
    if (::Object* native = Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(mesh)))
        DestroyObject(native);
}

TEST_F(DrawingBindingTest, GradientFinalizerFreesTheNativeGradientOnce)
{
    TE::Gradient* gradient = rt::NewObject<TE::Gradient>();
    ASSERT_NE(gradient->m_Ptr, nullptr);
    // Called directly rather than through the collector, so the moment of the free is fixed.
    // Clearing m_Ptr is what makes the second call harmless, and also a later one by the
    // collector.
    gradient->Finalize();
    EXPECT_EQ(gradient->m_Ptr, nullptr);
    gradient->Finalize(); // nothing left to free
    EXPECT_EQ(gradient->m_Ptr, nullptr);
}

TEST_F(DrawingBindingTest, TheDisplayListIsRebuiltWithTheFirstAsMain)
{
    rt::Array<void*>* handles = rt::NewArray<void*>(3);
    // The handles are the integers 1 to 3 cast to pointers. The list stores them as they are, in
    // order, so they can be compared afterwards.
    for (int i = 0; i < 3; ++i)
        (*handles)[i] = reinterpret_cast<void*>(static_cast<intptr_t>(i + 1));
    TE::Display::RecreateDisplayList(handles);
    ASSERT_EQ(TE::Display::displays->Length(), 3);
    EXPECT_EQ(TE::Display::main, (*TE::Display::displays)[0]);
    EXPECT_EQ(TE::Display::main->nativeDisplay, reinterpret_cast<void*>(1));
    EXPECT_EQ((*TE::Display::displays)[2]->nativeDisplay, reinterpret_cast<void*>(3));

    // Remembered so that the failed rebuild below can be shown to leave the main display as it
    // was. An empty handle array has no first element to become main, hence the index exception.
    TE::Display* main = TE::Display::main;
    EXPECT_EQ(Raised([] { TE::Display::RecreateDisplayList(rt::NewArray<void*>(0)); }).rfind(
                  "IndexOutOfRangeException", 0),
              0u);
    EXPECT_EQ(TE::Display::main, main);
    TE::Display::FireDisplaysUpdated(); // no listener: nothing happens

    // Without a screen both extents are 0; the mouse is never relative to another display.
    EXPECT_EQ(main->get_renderingWidth(), 0);
    EXPECT_EQ(main->get_systemHeight(), 0);
    const TE::Vector3 relative = TE::Display::RelativeMouseAt(TE::Vector3{10, 20, 0});
    EXPECT_EQ(relative.x, 0.0f);
    EXPECT_EQ(relative.z, 0.0f);
}

// The query takes whole pixels: a position is truncated toward zero, one past the integer range is held at
// its end and one that is no number is 0, whatever the position a script passes.
int32_t g_RelativeX = -1, g_RelativeY = -1;
TEST_F(DrawingBindingTest, RelativeMouseAtHandsTheQueryWholePixelsForAnyPosition)
{
    struct Case
    {
        float in;
        int32_t out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Casting a NaN or an out-of-range float to an integer is undefined in C++, so these inputs
    // need explicit handling before the query is called. 2147483520 is the largest float below
    // 2^31 (the step there is 128) and must pass unchanged, not be held at INT32_MAX.
    const Case cases[] = {{10.9f, 10},        {-10.9f, -10},       {0.0f, 0},
                          {nan, 0},           {inf, INT32_MAX},    {-inf, INT32_MIN},
                          {1e20f, INT32_MAX}, {-1e20f, INT32_MIN}, {2147483520.0f, 2147483520}};
    // The call's slot may be resolved already (it is never cleared): the recorder takes it for this test.
    using RelativeMouseAt = TE::icall::FnPtr<TE::icall::Id::Display_RelativeMouseAtImpl>;
    // A lambda without captures converts to the plain function pointer a slot holds. It can't
    // reach the test's locals, so it reports through the two globals.
    const RelativeMouseAt recorder = [](int32_t x, int32_t y, int32_t* rx, int32_t* ry)
    {
        g_RelativeX = x;
        g_RelativeY = y;
        *rx = 0;
        *ry = 0;
        return 0;
    };
    auto& slot = TE::icall::g_slots[static_cast<int>(TE::icall::Id::Display_RelativeMouseAtImpl)];
    // The exchange installs the recorder and returns the earlier entry in one step. That entry may
    // be null if the call was not resolved yet, and it is put back either way.
    const void* previous = slot.exchange(reinterpret_cast<const void*>(recorder));
    for (const Case& c : cases)
    {
        // The same value goes in as x and y, so each case checks both conversions.
        TE::Display::RelativeMouseAt(TE::Vector3{c.in, c.in, 0});
        EXPECT_EQ(g_RelativeX, c.out) << c.in;
        EXPECT_EQ(g_RelativeY, c.out) << c.in;
    }
    // The slot table outlasts the test. Without this, later RelativeMouseAt calls would still
    // reach the recorder.
    slot.store(previous);
}

// A display manager of two screens keyed by handle: 1 is 640 x 480 rendering at half size, 2 is 1920 x 1080.
struct FakeDisplay
{
    intptr_t handle;
    int32_t systemWidth, systemHeight, renderingWidth, renderingHeight;
};
const FakeDisplay kFakeDisplays[] = {{1, 640, 480, 320, 240}, {2, 1920, 1080, 1920, 1080}};
// Collects the handle of each size query in call order, which shows whom a getter asked and how
// often.
std::vector<intptr_t> g_AskedDisplays;
// Serves both kinds of query: rendering picks the rendering size over the system size. A handle
// that is not in the table answers -1 by -1, a size none of the checks expect, so a wrong handle
// can't go unnoticed.
void FakeSize(void* display, int32_t* width, int32_t* height, bool rendering)
{
    g_AskedDisplays.push_back(reinterpret_cast<intptr_t>(display));
    *width = *height = -1;
    for (const FakeDisplay& d : kFakeDisplays)
        if (d.handle == reinterpret_cast<intptr_t>(display))
        {
            *width = rendering ? d.renderingWidth : d.systemWidth;
            *height = rendering ? d.renderingHeight : d.systemHeight;
        }
}

TEST_F(DrawingBindingTest, EachDisplayAsksThePlatformForTheSizesOfItsOwnHandle)
{
    ScriptDisplayQueries queries;
    queries.systemSize = [](void* d, int32_t* w, int32_t* h) { FakeSize(d, w, h, false); };
    queries.renderingSize = [](void* d, int32_t* w, int32_t* h) { FakeSize(d, w, h, true); };
    SetScriptDisplayQueries(queries);
    g_AskedDisplays.clear();
    // The handles are given in reverse, 2 before 1, so a display that asked by its position in the
    // list instead of its handle would get the other screen's size.
    rt::Array<void*>* handles = rt::NewArray<void*>(2);
    (*handles)[0] = reinterpret_cast<void*>(intptr_t{2});
    (*handles)[1] = reinterpret_cast<void*>(intptr_t{1});
    TE::Display::RecreateDisplayList(handles);
    TE::Display* first = (*TE::Display::displays)[0];
    TE::Display* second = (*TE::Display::displays)[1];
    EXPECT_EQ(first->get_systemWidth(), 1920);
    EXPECT_EQ(second->get_systemWidth(), 640);
    EXPECT_EQ(second->get_systemHeight(), 480);
    EXPECT_EQ(second->get_renderingWidth(), 320);
    EXPECT_EQ(second->get_renderingHeight(), 240);
    // Five getters make five queries, so nothing is cached between them: the first display asks
    // for handle 2 once, the second for handle 1 four times.
    EXPECT_EQ(g_AskedDisplays, (std::vector<intptr_t>{2, 1, 1, 1, 1}));
    // The queries are shared by all displays and outlive the test, so the empty set is put back.
    // The display objects stay usable and fall back at their next call.
    SetScriptDisplayQueries(ScriptDisplayQueries{});
    // Without the platform's queries every display answers the engine screen's size (none here: 0).
    EXPECT_EQ(second->get_systemWidth(), 0);
    // Still five: the last getter no longer reached the fake queries.
    EXPECT_EQ(g_AskedDisplays.size(), 5u);
}

TEST_F(DrawingBindingTest, RectOffsetsKeepFourValuesAndShrinkRectangles)
{
    TE::RectOffset* fresh = rt::NewObject<TE::RectOffset>();
    ASSERT_NE(fresh->m_Ptr, nullptr);
    // The bitwise OR is 0 only when all four values are 0.
    EXPECT_EQ(fresh->get_left() | fresh->get_right() | fresh->get_top() | fresh->get_bottom(), 0);

    // Remove moves the corner by left and top and takes both sides off the size: 100 - (5 + 10) =
    // 85 and 50 - (2 + 3) = 45. Negative offsets grow the rectangle: 30 - (-4) = 34. In the last
    // case the integer sum INT32_MAX + 1 wraps to INT32_MIN, yet the expected width is still
    // hugely negative, so Remove must not compute it from that wrapped sum.
    struct Case
    {
        int32_t left, right, top, bottom;
        TE::Rect in, out;
        int32_t horizontal, vertical;
    } cases[] = {
        {5, 10, 2, 3, {0, 0, 100, 50}, {5, 2, 85, 45}, 15, 5},
        {-4, 0, 0, -6, {10, 20, 30, 40}, {6, 20, 34, 46}, -4, -6},
        {60, 60, 0, 0, {0, 0, 100, 10}, {60, 0, -20, 10}, 120, 0}, // wider than the rectangle: negative width
        {INT32_MAX, 1, 0, 0, {0, 0, 1, 1}, {2147483648.0f, 0, 1 - 2147483648.0f, 1}, INT32_MIN, 0},
    };
    for (const Case& c : cases)
    {
        // The constructor takes left, right, top, bottom, in that order; the unequal values of the
        // first case would expose a swap.
        TE::RectOffset* o = rt::NewObject<TE::RectOffset>(c.left, c.right, c.top, c.bottom);
        const TE::Rect r = o->Remove(c.in);
        EXPECT_EQ(r.x, c.out.x) << c.left;
        EXPECT_EQ(r.y, c.out.y) << c.left;
        EXPECT_EQ(r.width, c.out.width) << c.left;
        EXPECT_EQ(r.height, c.out.height) << c.left;
        EXPECT_EQ(o->get_horizontal(), c.horizontal) << c.left;
        EXPECT_EQ(o->get_vertical(), c.vertical) << c.left;
        EXPECT_EQ(o->get_bottom(), c.bottom);
    }

    // The finalizer frees the record once; the object then has none and every call raises "GetRef".
    TE::RectOffset* gone = rt::NewObject<TE::RectOffset>(1, 2, 3, 4);
    gone->Finalize();
    EXPECT_EQ(gone->m_Ptr, nullptr);
    gone->Finalize();
    for (auto call :
         std::initializer_list<void (*)(TE::RectOffset*)>{
             [](TE::RectOffset* o) { o->get_left(); }, [](TE::RectOffset* o) { o->set_top(1); },
             [](TE::RectOffset* o) { o->get_vertical(); }, [](TE::RectOffset* o) { o->Remove(TE::Rect{}); }})
        EXPECT_EQ(Raised([&] { call(gone); }), "NullReferenceException: GetRef");
    // Calls the body directly with a null receiver. It must raise the same "GetRef" error as an
    // object whose record was freed.
    EXPECT_EQ(Raised([] { TE::icall::Call<TE::icall::Id::RectOffset_get_horizontal>(nullptr); }),
              "NullReferenceException: GetRef");

    // A style's record is the style's: the finalizer of its view leaves it.
    TE::RectOffset* view = rt::NewObject<TE::RectOffset>(7, 0, 0, 0);
    void* record = view->m_Ptr;
    // A non-null source marks the record as borrowed, which is all the finalizer looks at here:
    // fresh is itself a RectOffset, not a style.
    view->m_SourceStyle = fresh;
    view->Finalize();
    EXPECT_EQ(view->m_Ptr, record);
    EXPECT_EQ(view->get_left(), 7);
    // This view in fact allocated its own record, so the mark is removed and a last Finalize frees
    // it.
    view->m_SourceStyle = nullptr;
    view->Finalize();
}

std::vector<int32_t> g_Delivered;
TE::CullingGroup* g_Group = nullptr;
bool g_RemoveSelf = false;
void OnStateChanged(TE::CullingGroupEvent event)
{
    // Packs an event into one number, index, previous and current state as its digits: {1, 1, 0}
    // becomes 110 and {2, 0, 1} becomes 201. This is unambiguous while the states stay below 10.
    g_Delivered.push_back(event.m_Index * 100 + event.m_PrevState * 10 + event.m_ThisState);
    // Removes the listener from inside its own call, the way a script unsubscribes while events
    // are still being delivered.
    if (g_RemoveSelf)
        g_Group->m_OnStateChanged = nullptr;
}

TEST_F(DrawingBindingTest, CullingGroupEventsAreDeliveredUntilTheListenerLeaves)
{
    TE::CullingGroup* group = rt::NewObject<TE::CullingGroup>();
    g_Group = group;
    TE::CullingGroupEvent events[3] = {{0, 0, 1}, {1, 1, 0}, {2, 0, 1}};
    TE::CullingGroup::SendEvents(group, events, 3); // no listener: dropped
    EXPECT_EQ(Raised([&] { TE::CullingGroup::SendEvents(nullptr, events, 2); }).rfind("NullReferenceException", 0),
              0u);

    group->m_OnStateChanged = rt::NewDelegate<TE::CullingGroupStateChanged, &OnStateChanged>();
    g_Delivered.clear();
    g_RemoveSelf = false;
    // With a listener present, a count of 0 must not call it, even though the array holds events.
    TE::CullingGroup::SendEvents(group, events, 0);
    EXPECT_TRUE(g_Delivered.empty());
    TE::CullingGroup::SendEvents(group, events, 3);
    EXPECT_EQ(g_Delivered, (std::vector<int32_t>{1, 110, 201}));

    g_Delivered.clear();
    g_RemoveSelf = true;
    // The listener leaves during the first event, so the other two are dropped. The delivery
    // therefore has to look at m_OnStateChanged again before each event; a delegate read once up
    // front would still receive 110 and 201.
    TE::CullingGroup::SendEvents(group, events, 3);
    EXPECT_EQ(g_Delivered, (std::vector<int32_t>{1}));
    g_Group = nullptr;
}
} // namespace drawing_binding_tests
