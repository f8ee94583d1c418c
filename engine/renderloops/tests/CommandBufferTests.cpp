// Command buffers: the stream layout and its checks, target resolution, and preparation and execution
// on the null device (temporaries, targets put back, globals).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/camera/RenderNode.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/renderloops/ShadowMaps.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderPropertySheet.h"

using objects_test::LogCapture;

namespace
{
// Takes the offending ID, the ID read before it and the buffer's name. When the first command is
// already bad, the previous ID is reported as 19.
const char* kUnknownFormat = "Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s";

// Walks a stream and lists (offset of the ID, ID) of every command read.
std::vector<std::pair<size_t, int32_t>> Walk(RenderingCommandBuffer& buffer, bool* failed = nullptr)
{
    // Next returns false both at the end of the stream and at a fault, so the caller needs the
    // failed flag to tell a complete walk from a stopped one.
    std::vector<std::pair<size_t, int32_t>> out;
    // The reader works on a raw pointer into the stream's vector, so nothing may append to the
    // buffer during the walk.
    RenderCommandReader reader(buffer.GetStream().data(), buffer.GetStream().size(), buffer.GetName().c_str());
    while (reader.Next())
        out.emplace_back(reader.GetOffset(), reader.GetID());
    if (failed != nullptr)
        *failed = reader.Failed();
    return out;
}

// Overwrites four bytes at a byte offset, or grows the stream with zeros first when they reach
// past its end. At offset 12 of a 12-byte stream this appends a whole ID; at offset 8 of a longer
// one it replaces a field of a command already written.
void PutInt(std::vector<uint8_t>& stream, size_t at, int32_t value)
{
    if (stream.size() < at + 4)
        stream.resize(at + 4, 0);
    // Copied bytewise because the vector holds plain bytes and the offset need not suit an
    // int32_t.
    std::memcpy(stream.data() + at, &value, 4);
}

// Gives the temporaries back and destroys their textures (the pool keeps them otherwise).
void ReleaseAndDestroyTemporaries(RenderingCommandBuffer& buffer)
{
    // The pointers are gathered first because ReleaseTemporaries empties the list. Entries whose
    // texture the pool refused are null and are left out.
    std::vector<RenderTexture*> textures;
    for (const auto& t : buffer.GetTemporaries())
        if (t.texture != nullptr)
            textures.push_back(t.texture);
    buffer.ReleaseTemporaries();
    for (RenderTexture* texture : textures)
        DestroyObject(texture);
}

// Gives a test its own null device, an empty texture pool and a host without hooks. The tests may
// therefore set hooks and count pool textures without seeing what an earlier test left.
class CommandBufferRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = CreateNullGfxDevice();
        SetGfxDevice(m_Device);
        CreateRenderTexturePool();
        // Messages reported once are remembered across tests, so a text logged earlier would
        // otherwise not be logged again and the counts below would be 0.
        ClearReportedOnceMessages();
        GetCommandBufferHost() = CommandBufferHost{};
    }
    void TearDown() override
    {
        GetCommandBufferHost() = CommandBufferHost{};
        // The pool goes while the device is still set and alive; the device is unset before it is
        // deleted so that the global never points at freed memory.
        DestroyRenderTexturePool();
        SetGfxDevice(nullptr);
        delete m_Device;
    }
    GfxDevice* m_Device = nullptr;
};
} // namespace

// ---- layout ----

struct LayoutCase
{
    const char* name;
    // A plain function pointer, which a lambda converts to only if it captures nothing.
    void (*write)(CommandBufferWriter& writer);
    std::vector<std::pair<size_t, int32_t>> commands; // (ID offset, ID)
    size_t streamSize;
};

TEST(CommandBufferLayout, CommandsSitAtTheirAlignedOffsets)
{
    // Static, so that the lambdas can use both arrays without capturing them.
    static const float kThree[3] = {1, 2, 3};
    static const uint8_t kBlock[6] = {1, 2, 3, 4, 5, 6};
    const LayoutCase cases[] = {
        {"float array of 3 is 24 bytes",
         [](CommandBufferWriter& w) {
             // The array takes ID 4, name 4, count 4 and three floats 12, which is 24 bytes. The
             // float after it takes 4 + 4 + 4 = 12, so the stream ends at 36.
             w.SetGlobalFloatArray(5, kThree, 3);
             w.SetGlobalFloat(5, 1.0f);
         },
         {{0, kRenderCommandSetGlobalFloatArray}, {24, kRenderCommandSetGlobalFloat}},
         36},
        {"ID at 4 mod 8: 8-aligned payload follows at once",
         [](CommandBufferWriter& w) {
             // The release takes 8 bytes, putting the target command's ID at 8. Its 32-byte
             // payload needs 8-byte alignment, so 4 bytes of padding follow the ID and the payload
             // runs from 16 to 48.
             w.ReleaseTemporaryRT(1);
             w.SetRenderTarget(BuiltinTarget(kBuiltinTargetCurrentActive));
         },
         {{0, kRenderCommandReleaseTemporaryRT}, {8, kRenderCommandSetRenderTarget}},
         8 + 4 + 4 + 32},
        {"ID at 0 mod 8: 4 bytes of padding before the payload",
         [](CommandBufferWriter& w) { w.SetRenderTarget(BuiltinTarget(kBuiltinTargetCurrentActive)); },
         {{0, kRenderCommandSetRenderTarget}},
         8 + 32},
        {"DrawMesh block 0: no trailing bytes",
         [](CommandBufferWriter& w) {
             // Without a block the draw fills 112 bytes, so the release has its ID there and the
             // stream ends at 112 + 8 = 120.
             w.DrawMesh(Matrix4x4f(Matrix4x4f::kIdentity), 0, 0, 0, -1);
             w.ReleaseTemporaryRT(1);
         },
         {{0, kRenderCommandDrawMesh}, {112, kRenderCommandReleaseTemporaryRT}},
         120},
        {"DrawMesh block 6: 8 trailing bytes",
         [](CommandBufferWriter& w) {
             // The six block bytes are rounded up to 8, moving the next ID from 112 to 120. A
             // reader that skipped just 6 would look for the ID at 118.
             w.DrawMesh(Matrix4x4f(Matrix4x4f::kIdentity), 0, 0, 0, -1, kBlock, 6);
             w.ReleaseTemporaryRT(1);
         },
         {{0, kRenderCommandDrawMesh}, {120, kRenderCommandReleaseTemporaryRT}},
         128},
        {"clear is 4-aligned, 28 bytes",
         [](CommandBufferWriter& w) {
             // Flags 4, colour 16, depth 4 and stencil 4 make the 28 bytes. They follow the ID
             // without padding, so the next command starts at 32 and the stream ends at 32 + 12 =
             // 44.
             const float c[4] = {0, 0, 0, 1};
             w.ClearRenderTarget(kGfxClearAll, c, 1.0f, 0);
             w.SetGlobalFloat(1, 2.0f);
         },
         {{0, kRenderCommandClearRenderTarget}, {32, kRenderCommandSetGlobalFloat}},
         44},
    };
    for (const LayoutCase& c : cases)
    {
        RenderingCommandBuffer buffer("layout");
        CommandBufferWriter writer(buffer);
        c.write(writer);
        EXPECT_EQ(c.streamSize, buffer.GetStream().size()) << c.name;
        // Starts as true so that the check below passes only if the walk really cleared it.
        bool failed = true;
        // Comparing offsets as well as IDs proves that reader and writer agree on padding, not
        // just on the order of commands.
        EXPECT_EQ(c.commands, Walk(buffer, &failed)) << c.name;
        EXPECT_FALSE(failed) << c.name;
    }
}

// A stream that breaks a check is reported as an unknown command once and read no further.
struct BrokenCase
{
    const char* name;
    void (*write)(RenderingCommandBuffer& buffer);
    int32_t reportedID;
    // The last command read whole, or 19 when the fault is in the first one.
    int32_t reportedPrevious;
    // How many commands the walk still yields before it stops at the fault.
    size_t commandsBefore;
};

TEST(CommandBufferLayout, BrokenStreamsStopAsUnknownCommands)
{
    const BrokenCase cases[] = {
        {"first ID 25", [](RenderingCommandBuffer& b) { PutInt(b.GetStream(), 0, 25); }, 25, 19, 0},
        {"unknown after a float",
         [](RenderingCommandBuffer& b) {
             // A float command is 12 bytes long, so the -7 lands exactly where the next ID is
             // read.
             CommandBufferWriter(b).SetGlobalFloat(3, 1.0f);
             PutInt(b.GetStream(), 12, -7);
         },
         -7, kRenderCommandSetGlobalFloat, 1},
        {"payload past the end",
         [](RenderingCommandBuffer& b) {
             CommandBufferWriter(b).SetGlobalMatrix(3, Matrix4x4f(Matrix4x4f::kIdentity).m_Data);
             // The matrix alone needs 64 bytes, so a stream cut to 40 keeps the ID readable but
             // not the payload.
             b.GetStream().resize(40);
         },
         kRenderCommandSetGlobalMatrix, 19, 0},
        {"array count beyond the bytes left",
         [](RenderingCommandBuffer& b) {
             const float v[4] = {1, 2, 3, 4};
             CommandBufferWriter(b).SetGlobalVectorArray(3, v, 1);
             // Offset 8 is the element count, after ID and name. A million vectors of 16 bytes
             // would need 16,000,000 bytes where one vector is present.
             PutInt(b.GetStream(), 8, 1000000);
         },
         kRenderCommandSetGlobalVectorArray, 19, 0},
        {"negative array count",
         [](RenderingCommandBuffer& b) {
             const float v[1] = {1};
             CommandBufferWriter(b).SetGlobalFloatArray(3, v, 1);
             // A negative count has to be refused as such: multiplied out, it gives a negative
             // size that would pass a plain comparison with the bytes left.
             PutInt(b.GetStream(), 8, -2);
         },
         kRenderCommandSetGlobalFloatArray, 19, 0},
        {"array count that overflows 32 bits",
         [](RenderingCommandBuffer& b) {
             const float v[16] = {};
             CommandBufferWriter(b).SetGlobalMatrixArray(3, v, 1);
             // 0x04000001 matrices of 64 bytes are 2^32 + 64 bytes. Cut to 32 bits that is 64,
             // just the one matrix present, so the size check has to multiply in a wider type.
             PutInt(b.GetStream(), 8, 0x04000001);
         },
         kRenderCommandSetGlobalMatrixArray, 19, 0},
        {"property block past the end",
         [](RenderingCommandBuffer& b) {
             CommandBufferWriter(b).DrawProcedural(Matrix4x4f(Matrix4x4f::kIdentity), 0, -1, 0, 3, 1);
             // The block size sits 84 bytes into the payload, which starts at 8. This is the
             // largest int32_t, so rounding it up to a multiple of 8 no longer fits 32 signed
             // bits.
             PutInt(b.GetStream(), 8 + 84, 0x7FFFFFFF);
         },
         kRenderCommandDrawProcedural, 19, 0},
        {"nine colour targets",
         [](RenderingCommandBuffer& b) {
             RenderTargetRef colors[1] = {BuiltinTarget(kBuiltinTargetCurrentActive)};
             CommandBufferWriter(b).SetRenderTargets(1, colors, BuiltinTarget(kBuiltinTargetCurrentActive));
             // The colour count is the first field of the payload. Nine is one more than the
             // limit, which the test after this one shows to be accepted at eight.
             PutInt(b.GetStream(), 8, 9);
         },
         kRenderCommandSetRenderTargets, 19, 0},
        {"negative colour count",
         [](RenderingCommandBuffer& b) {
             RenderTargetRef colors[1] = {BuiltinTarget(kBuiltinTargetCurrentActive)};
             CommandBufferWriter(b).SetRenderTargets(1, colors, BuiltinTarget(kBuiltinTargetCurrentActive));
             // Negative counts fail a check of their own, as an upper limit of eight alone would
             // let -1 through.
             PutInt(b.GetStream(), 8, -1);
         },
         kRenderCommandSetRenderTargets, 19, 0},
    };
    for (const BrokenCase& c : cases)
    {
        // Needed between cases too: the nine-target and negative-count cases report the same text,
        // so the second would otherwise find its message already used up.
        ClearReportedOnceMessages();
        RenderingCommandBuffer buffer("broken");
        c.write(buffer);
        // Capturing starts after the stream is written, so the count below covers the two walks
        // and nothing the writer might log.
        LogCapture log;
        bool failed = false;
        EXPECT_EQ(c.commandsBefore, Walk(buffer, &failed).size()) << c.name;
        EXPECT_TRUE(failed) << c.name;
        // A second walk meets the same fault again, yet the log must still hold the message once.
        Walk(buffer);
        char expected[160];
        std::snprintf(expected, sizeof expected, kUnknownFormat, c.reportedID, c.reportedPrevious, "broken");
        EXPECT_EQ(1u, log.CountExact(expected)) << c.name;
    }
}

// The accepted side of the limit: the same command with nine colours is a fault in the cases
// above.
TEST(CommandBufferLayout, EightColourTargetsAreAccepted)
{
    RenderingCommandBuffer buffer("eight");
    RenderTargetRef colors[8];
    for (auto& c : colors)
        c = BuiltinTarget(kBuiltinTargetCurrentActive);
    CommandBufferWriter(buffer).SetRenderTargets(8, colors, BuiltinTarget(kBuiltinTargetCurrentActive));
    bool failed = true;
    EXPECT_EQ(1u, Walk(buffer, &failed).size());
    EXPECT_FALSE(failed);
}

TEST(CommandBufferLists, CameraAndLightListsHoldReferencesInOrder)
{
    // Reference-counted objects: new gives the test one reference, and the Release calls at the
    // end drop it.
    auto* a = new RenderingCommandBuffer("a");
    auto* b = new RenderingCommandBuffer("b");
    {
        CommandBufferLists camera;
        // 23 camera lists take events 0 to 22, so the Add with event 23 below is refused.
        camera.Create(kCameraEventCount);
        CommandBufferLists light;
        light.Create(kLightEventCount);
        EXPECT_EQ(23, camera.GetListCount());
        EXPECT_EQ(4, light.GetListCount());
        camera.Add(10, a);
        camera.Add(10, b);
        light.Add(1, a);
        camera.Add(23, b); // no such event
        // The test, the camera list and the light list each hold a, giving 3. For b it is the test
        // and one camera entry, 2, which shows that the refused Add took no reference.
        EXPECT_EQ(3, a->GetRefCount());
        EXPECT_EQ(2, b->GetRefCount());
        ASSERT_EQ(2u, camera.GetList(10).size());
        EXPECT_EQ(a, camera.GetList(10)[0]);
        EXPECT_EQ(b, camera.GetList(10)[1]);
        // Releasing the camera's lists drops one reference to a; the light's list keeps its own,
        // so 3 becomes 2.
        camera.ReleaseAll();
        EXPECT_TRUE(camera.GetList(10).empty());
        EXPECT_EQ(2, a->GetRefCount());
    }
    // The light's list gave its reference back when it went out of scope, leaving the test's.
    EXPECT_EQ(1, a->GetRefCount());
    a->Release();
    b->Release();
}

// ---- resolving targets ----

namespace
{
// Indexed by built-in target type. The host's hooks are plain function pointers without a context
// argument, so the table has to be a global, and a test that uses it must first clear it.
RenderTexture* g_CameraTable[kBuiltinTargetCount];
bool HasCamera()
{
    return true;
}
RenderTexture* CameraTarget(int32_t type)
{
    // The type is not range-checked here; it has to be below kBuiltinTargetCount.
    return g_CameraTable[type];
}
} // namespace

TEST_F(CommandBufferRun, ResolveTargetFollowsTheTypeRules)
{
    RenderTexture* depthNormals = CreateObjectOfClass<RenderTexture>();
    RenderTexture* named = CreateObjectOfClass<RenderTexture>();
    for (auto& t : g_CameraTable)
        t = nullptr;
    g_CameraTable[kBuiltinTargetDepthNormals] = depthNormals;
    g_CameraTable[kBuiltinTargetDepth] = depthNormals; // 3 never resolves from the camera's table
    GetCommandBufferHost().hasCurrentCamera = &HasCamera;
    GetCommandBufferHost().getBuiltinTarget = &CameraTarget;

    RenderingCommandBuffer buffer("resolve");
    const int32_t tempName = ShaderLab::GetPropertyIndex("_ResolveTemp");
    const int32_t missingName = ShaderLab::GetPropertyIndex("_ResolveMissing");
    CommandBufferWriter writer(buffer);
    writer.GetTemporaryRT(tempName, 16, 16);
    writer.GetTemporaryRT(missingName, 0, 16); // the pool refuses: kept without a texture
    RenderNodeQueue queue;
    GlobalShaderState state;
    buffer.Prepare(state, queue);
    // Both requests are listed in the order they were written, including the refused one, which
    // lets a later lookup by its name fail with a warning instead of finding nothing to name.
    ASSERT_EQ(2u, buffer.GetTemporaries().size());
    ASSERT_NE(nullptr, buffer.GetTemporaries()[0].texture);
    EXPECT_EQ(nullptr, buffer.GetTemporaries()[1].texture);

    struct Case
    {
        const char* name;
        int32_t type;
        int32_t nameID;
        // What the caller passes in as the texture it already looked up; the call may keep or
        // replace it.
        RenderTexture* in;
        bool found;
        RenderTexture* out;
        // The exact text expected in the log, or null when the case must log nothing at all.
        const char* warning;
    };
    // A null texture with a true result means the back buffer, so callers must judge success by
    // the return value and not by the pointer. The first two cases pass a real texture in to prove
    // that it is replaced by null.
    const Case cases[] = {
        {"active target of the back buffer", 1, -1, named, true, nullptr, nullptr},
        {"camera target absent is the back buffer", 2, -1, named, true, nullptr, nullptr},
        {"depth-normals from the table", 4, -1, nullptr, true, depthNormals, nullptr},
        {"type 3 never resolves", 3, -1, nullptr, false, nullptr,
         "CommandBuffer: built-in render texture type 3 not found while executing resolve (ctx)"},
        {"type 9 never resolves", 9, -1, nullptr, false, nullptr,
         "CommandBuffer: built-in render texture type 9 not found while executing resolve (ctx)"},
        {"texture ref keeps the looked-up texture", 0, -1, named, true, named, nullptr},
        {"temporary by name", 0, tempName, nullptr, true, buffer.GetTemporaries()[0].texture, nullptr},
        {"temporary without a texture", 0, missingName, nullptr, false, nullptr,
         "CommandBuffer: temporary render texture _ResolveMissing not found while executing resolve (ctx)"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        RenderTexture* texture = c.in;
        EXPECT_EQ(c.found, buffer.ResolveTarget(c.type, c.nameID, "ctx", texture)) << c.name;
        // After a failed lookup the texture has no promised value, so it is compared just for the
        // found cases.
        if (c.found)
        {
            EXPECT_EQ(c.out, texture) << c.name;
        }
        if (c.warning != nullptr)
        {
            EXPECT_EQ(1u, log.CountExact(c.warning)) << c.name;
            // The same failure a second time, within the same capture, must leave the count at 1.
            RenderTexture* again = nullptr;
            buffer.ResolveTarget(c.type, c.nameID, "ctx", again);
            EXPECT_EQ(1u, log.CountExact(c.warning)) << c.name << ": once per text";
        }
        else
            EXPECT_TRUE(log.Entries().empty()) << c.name;
    }
    buffer.ReleaseTemporaries();
    EXPECT_TRUE(buffer.GetTemporaries().empty());
    // One free texture and not two: the refused request never had one to give back.
    EXPECT_EQ(1u, GetRenderTexturePool()->GetFreeCount());
    const int32_t created = GetRenderTexturePool()->GetCreatedCount();
    // The same requests again: the 16 by 16 one takes the free texture, so the created count
    // stands still and the free count drops to 0.
    buffer.Prepare(state, queue);
    EXPECT_EQ(created, GetRenderTexturePool()->GetCreatedCount()) << "the given-back texture is reused";
    EXPECT_EQ(0u, GetRenderTexturePool()->GetFreeCount());
    ReleaseAndDestroyTemporaries(buffer);
    DestroyObject(depthNormals);
    DestroyObject(named);
}

TEST_F(CommandBufferRun, ExecuteRestoresChangedTargetsAndSetsGlobals)
{
    RenderingCommandBuffer buffer("frame");
    const int32_t tempName = ShaderLab::GetPropertyIndex("_FrameTemp");
    const int32_t floatName = ShaderLab::GetPropertyIndex("_FrameFloat");
    CommandBufferWriter writer(buffer);
    writer.GetTemporaryRT(tempName, 32, 32, 2);
    writer.SetRenderTarget(TemporaryTarget(tempName));
    const float color[4] = {1, 0, 0, 1};
    writer.ClearRenderTarget(kGfxClearAll, color, 1.0f, 0);
    writer.SetGlobalFloat(floatName, 0.5f);
    // The texture is set under the float's own name, and the float must still be found under that
    // name afterwards.
    writer.SetGlobalTexture(floatName + 0, TemporaryTarget(tempName));

    GfxDevice& device = GetGfxDevice();
    // Remembered to prove that Execute puts back the target that was active before the buffer
    // switched to its temporary.
    RenderSurface* before = device.GetActiveRenderColorSurface(0);
    RenderNodeQueue queue;
    GlobalShaderState state;
    buffer.Prepare(state, queue);
    buffer.Execute(state, queue);
    EXPECT_EQ(before, device.GetActiveRenderColorSurface(0));
    FastPropertyName name;
    name.index = floatName;
    float value = 0;
    EXPECT_TRUE(state.properties.GetFloat(name, value));
    // The executing mark must not outlast Execute.
    EXPECT_FALSE(IsExecutingCommandBuffer());
    ReleaseAndDestroyTemporaries(buffer);
}

TEST_F(CommandBufferRun, MissingTemporaryTargetWarnsOnceAndLeavesTargets)
{
    RenderingCommandBuffer buffer("missing");
    // No command takes a temporary of this name, so the lookup fails at every run and the target
    // switch is skipped.
    CommandBufferWriter(buffer).SetRenderTarget(TemporaryTarget(ShaderLab::GetPropertyIndex("_NeverTaken")));
    GfxDevice& device = GetGfxDevice();
    RenderSurface* before = device.GetActiveRenderColorSurface(0);
    LogCapture log;
    RenderNodeQueue queue;
    GlobalShaderState state;
    // Three full rounds of prepare, execute and release, so that a warning given per frame would
    // be counted three times.
    for (int frame = 0; frame < 3; ++frame)
    {
        buffer.Prepare(state, queue);
        buffer.Execute(state, queue);
        buffer.ReleaseTemporaries();
    }
    EXPECT_EQ(1u, log.CountExact("CommandBuffer: temporary render texture _NeverTaken not found while executing "
                                 "missing (SetRenderTarget)"));
    EXPECT_EQ(before, device.GetActiveRenderColorSurface(0));
}

TEST_F(CommandBufferRun, UnknownFirstCommandExecutesNothing)
{
    RenderingCommandBuffer buffer("bad");
    PutInt(buffer.GetStream(), 0, 25);
    // Appended after the bad ID, the command itself is well formed, but with no known length for
    // ID 25 the reader cannot get to it.
    CommandBufferWriter(buffer).SetGlobalFloat(ShaderLab::GetPropertyIndex("_AfterBad"), 1.0f);
    LogCapture log;
    RenderNodeQueue queue;
    GlobalShaderState state;
    buffer.Prepare(state, queue);
    buffer.Execute(state, queue);
    // One message over Prepare and Execute together.
    EXPECT_EQ(1u, log.CountExact("Unknown RenderingCommandBuffer command: 25 (previous command: 19) in bad"));
    FastPropertyName name("_AfterBad");
    float value = 0;
    EXPECT_FALSE(state.properties.GetFloat(name, value));
}

TEST_F(CommandBufferRun, DrawsBeyondTheDeclaredNodeCountGetNoNode)
{
    RenderingCommandBuffer buffer("nodes");
    CommandBufferWriter writer(buffer);
    writer.DrawRenderer(0, 0, 0, -1);
    writer.DrawRenderer(0, 0, 0, -1);
    // Set after the writer has added two draws, so the declared count is lower than the number of
    // draws in the stream.
    buffer.SetRenderNodeCount(1);
    RenderNodeQueue queue;
    GlobalShaderState state;
    buffer.Prepare(state, queue);
    EXPECT_EQ(1u, queue.size());
    // Execute now meets a second draw that has no node in the queue. The test has no value to
    // check here; it is enough that the run comes back.
    buffer.Execute(state, queue);
}

TEST_F(CommandBufferRun, StateOnlyRunNeedsTheLightFlag)
{
    RenderingCommandBuffer buffer("light");
    const int32_t name = ShaderLab::GetPropertyIndex("_LightStateFloat");
    CommandBufferWriter writer(buffer);
    const float color[4] = {1, 1, 1, 1};
    writer.ClearRenderTarget(kGfxClearAll, color, 1.0f, 0);
    writer.SetGlobalFloat(name, 2.0f);
    GlobalShaderState state;
    FastPropertyName property;
    property.index = name;
    float value = 0;
    // Without the light flag the run leaves the global unset, although the stream holds the
    // command for it.
    buffer.ExecuteStateOnly(state, nullptr);
    EXPECT_FALSE(state.properties.GetFloat(property, value));
    buffer.SetLightStateFlag(true);
    // The same stream again with just the flag changed, so the flag alone accounts for the float
    // now being found.
    buffer.ExecuteStateOnly(state, nullptr);
    EXPECT_TRUE(state.properties.GetFloat(property, value));
    EXPECT_EQ(2.0f, value);
}

namespace
{
// Shared by both callbacks: -1 means none has run.
int32_t g_PluginEvent = -1;
void RecordPluginEvent(int32_t eventID)
{
    g_PluginEvent = eventID;
}
void UnrecordedPluginEvent(int32_t eventID)
{
    // The added 1000 tells this callback apart: had it run for event 3, the value would be 1003.
    g_PluginEvent = 1000 + eventID;
}
} // namespace

TEST_F(CommandBufferRun, PluginEventsCallOnlyRecordedCallbacks)
{
    RenderNodeQueue queue;
    GlobalShaderState state;
    {
        RenderingCommandBuffer buffer("plugin");
        // Going through the writer is what records the callback with its buffer, so the run may
        // call it.
        CommandBufferWriter(buffer).IssuePluginEvent(&RecordPluginEvent, 7);
        buffer.Prepare(state, queue);
        buffer.Execute(state, queue);
        EXPECT_EQ(7, g_PluginEvent);
    }
    {
        // A pointer the stream brings that nobody recorded is a stream fault, not a call.
        RenderingCommandBuffer buffer("forged");
        CommandBufferWriter(buffer).IssuePluginEvent(nullptr, 3);
        void (*forged)(int32_t) = &UnrecordedPluginEvent;
        // The pointer starts at 8, after the ID and 4 bytes of padding. Patching the bytes
        // directly goes past the writer, so this callback is never recorded.
        std::memcpy(buffer.GetStream().data() + 8, &forged, sizeof forged);
        LogCapture log;
        buffer.Prepare(state, queue);
        buffer.Execute(state, queue);
        // Still 7 from the first block, so neither callback ran here. The two blocks therefore
        // depend on their order.
        EXPECT_EQ(7, g_PluginEvent);
        EXPECT_EQ(1u, log.CountExact("Unknown RenderingCommandBuffer command: 18 (previous command: 19) in forged"));
    }
}

namespace
{
// Execute restores the old target before it returns, so the viewport in between can be seen just
// from a callback inside the buffer.
RectInt g_ViewportSeen;
void NoteViewport(int32_t)
{
    g_ViewportSeen = GetGfxDevice().GetViewport();
}
} // namespace

// A buffer's target switch goes through the activation: the viewport follows the new target and comes
// back with the old one.
TEST_F(CommandBufferRun, TargetsSetByABufferBringTheirViewportAndTheOldOneComesBack)
{
    RenderTexture* before = CreateObjectOfClass<RenderTexture>();
    before->SetWidth(16);
    before->SetHeight(8);
    // A small target of 16 by 8 is made active first, so that its viewport cannot be mistaken for
    // the temporary's 32 by 24.
    ASSERT_TRUE(RenderTexture::SetActive(before, 0, -1, 0, 0));
    GfxDevice& device = GetGfxDevice();
    RenderSurface* beforeSurface = device.GetActiveRenderColorSurface(0);
    ASSERT_NE(nullptr, beforeSurface);

    RenderingCommandBuffer buffer("viewport");
    const int32_t tempName = ShaderLab::GetPropertyIndex("_ViewportTemp");
    CommandBufferWriter writer(buffer);
    writer.GetTemporaryRT(tempName, 32, 24, 2);
    writer.SetRenderTarget(TemporaryTarget(tempName));
    // Placed after the target switch, as the commands run in stream order and the callback has to
    // see the new viewport.
    writer.IssuePluginEvent(&NoteViewport, 1);
    RenderNodeQueue queue;
    GlobalShaderState state;
    // Negative sizes make the checks fail if the callback never runs.
    g_ViewportSeen = RectInt{-1, -1, -1, -1};
    buffer.Prepare(state, queue);
    buffer.Execute(state, queue);
    EXPECT_EQ(32, g_ViewportSeen.width);
    EXPECT_EQ(24, g_ViewportSeen.height);
    const RectInt after = device.GetViewport();
    EXPECT_EQ(16, after.width);
    EXPECT_EQ(8, after.height);
    EXPECT_EQ(beforeSurface, device.GetActiveRenderColorSurface(0));

    // Back to the back buffer before the texture is destroyed, so that it is not destroyed while
    // active.
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    ReleaseAndDestroyTemporaries(buffer);
    DestroyObject(before);
}

// The fuzz target's starting corpus: streams of the writer, each after a byte with its render-node
// count. With TORVO_WRITE_FUZZ_CORPUS=<folder> set they are written there.
TEST(CommandBufferCorpus, WriterStreamsWalkCleanly)
{
    // Name and buffer of each stream; the pointers carry the reference from new, which the loop at
    // the end releases.
    std::vector<std::pair<const char*, RenderingCommandBuffer*>> seeds;
    const int32_t temp = ShaderLab::GetPropertyIndex("_CorpusTemp");
    const float color[4] = {0.25f, 0.5f, 0.75f, 1};
    // Eight floats are exactly the two vectors written below; the float array uses the first
    // three.
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    {
        auto* b = new RenderingCommandBuffer("targets");
        CommandBufferWriter w(*b);
        w.GetTemporaryRT(temp, 32, 32, 2);
        w.SetRenderTarget(TemporaryTarget(temp));
        w.ClearRenderTarget(kGfxClearAll, color, 1.0f, 0);
        RenderTargetRef colors[2] = {TemporaryTarget(temp), BuiltinTarget(kBuiltinTargetCameraTarget)};
        w.SetRenderTargets(2, colors, BuiltinTarget(kBuiltinTargetCameraTarget));
        w.Blit(TemporaryTarget(temp), BuiltinTarget(kBuiltinTargetCameraTarget));
        w.Blit(BuiltinTarget(kBuiltinTargetCurrentActive), BuiltinTarget(kBuiltinTargetDepthNormals));
        w.ReleaseTemporaryRT(temp);
        seeds.emplace_back("targets", b);
    }
    {
        auto* b = new RenderingCommandBuffer("globals");
        CommandBufferWriter w(*b);
        w.SetGlobalFloat(temp, 1.5f);
        w.SetGlobalVector(temp, color);
        w.SetGlobalMatrix(temp, Matrix4x4f(Matrix4x4f::kIdentity).m_Data);
        w.SetGlobalFloatArray(temp, values, 3);
        w.SetGlobalVectorArray(temp, values, 2);
        w.SetGlobalMatrixArray(temp, Matrix4x4f(Matrix4x4f::kIdentity).m_Data, 1);
        w.SetGlobalTexture(temp, BuiltinTarget(kBuiltinTargetDepthNormals));
        w.SetShadowSamplingMode(BuiltinTarget(kBuiltinTargetDepthNormals), 1);
        seeds.emplace_back("globals", b);
    }
    {
        auto* b = new RenderingCommandBuffer("draws");
        CommandBufferWriter w(*b);
        // Six bytes, not a multiple of 8, so the stream also holds a block with rounding bytes
        // before the next draw.
        const uint8_t block[6] = {1, 2, 3, 4, 5, 6};
        w.DrawRenderer(1, 2, 0, -1);
        w.DrawMesh(Matrix4x4f(Matrix4x4f::kIdentity), 3, 4, 0, 1, block, 6);
        w.DrawProcedural(Matrix4x4f(Matrix4x4f::kIdentity), 4, -1, 0, 3, 1);
        w.DrawProceduralIndirect(Matrix4x4f(Matrix4x4f::kIdentity), 4, 0, 0, 1, 0);
        seeds.emplace_back("draws", b);
    }
    // When the variable is unset this is null, and the test just checks that the streams walk
    // without a fault.
    const char* folder = std::getenv("TORVO_WRITE_FUZZ_CORPUS");
    for (auto& [name, buffer] : seeds)
    {
        bool failed = true;
        EXPECT_FALSE(Walk(*buffer, &failed).empty()) << name;
        EXPECT_FALSE(failed) << name;
        if (folder != nullptr)
        {
            const std::string path = std::string(folder) + "/" + name;
            // A file that cannot be opened is passed over and does not fail the test.
            if (FILE* f = std::fopen(path.c_str(), "wb"))
            {
                // One byte ahead of the stream, so stream offset n is file offset n + 1. The cast
                // keeps the low 8 bits, so counts up to 255 survive.
                const uint8_t count = (uint8_t)buffer->GetRenderNodeCount();
                std::fwrite(&count, 1, 1, f);
                std::fwrite(buffer->GetStream().data(), 1, buffer->GetStream().size(), f);
                std::fclose(f);
            }
        }
        buffer->Release();
    }
}

TEST_F(CommandBufferRun, AnEmptyVectorArrayAfterAFullOneIsSet)
{
    RenderingCommandBuffer buffer("arrays");
    const int32_t name = ShaderLab::GetPropertyIndex("_EmptiedArray");
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CommandBufferWriter writer(buffer);
    writer.SetGlobalVectorArray(name, values, 2);
    // A count of 0 with a valid pointer: the command has a name and a count but no elements.
    writer.SetGlobalVectorArray(name, values, 0);
    RenderNodeQueue queue;
    GlobalShaderState state;
    buffer.Prepare(state, queue);
    buffer.Execute(state, queue);
    FastPropertyName property;
    property.index = name;
    // Checks that the property is still there after the empty array, not how long it is.
    EXPECT_TRUE(state.properties.HasProperty(property));
}

// Float, vector and matrix arrays reach the pass context's sheet as arrays of their kind, with every
// element's value, and a second, longer array of the same name is cut to the first one's length.
TEST_F(CommandBufferRun, GlobalArraysOfEachKindReachTheSheet)
{
    // Sized for the largest case: the second matrix array starts 16 floats in and reads 3 * 16 =
    // 48, ending exactly at 64. The values 1 to 64 are all different, so a shifted copy shows.
    float values[64];
    for (int i = 0; i < 64; ++i)
        values[i] = (float)(i + 1);
    struct Case
    {
        const char* name;
        uint32_t kind;
        // Floats per element, used both to shift the second array's source and to size the
        // comparison.
        int32_t elementFloats;
        void (CommandBufferWriter::*set)(int32_t, const float*, int32_t);
    } cases[] = {
        {"_FloatArray", kShaderPropFloat, 1, &CommandBufferWriter::SetGlobalFloatArray},
        {"_VectorArray", kShaderPropVector, 4, &CommandBufferWriter::SetGlobalVectorArray},
        {"_MatrixArray", kShaderPropMatrix, 16, &CommandBufferWriter::SetGlobalMatrixArray},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        objects_test::LogCapture log;
        const int32_t name = ShaderLab::GetPropertyIndex(c.name);
        RenderingCommandBuffer buffer("arrays");
        CommandBufferWriter writer(buffer);
        (writer.*c.set)(name, values, 2);
        (writer.*c.set)(name, values + c.elementFloats, 3); // longer: cut to 2, shifted by one element
        RenderNodeQueue queue;
        GlobalShaderState state;
        buffer.Prepare(state, queue);
        buffer.Execute(state, queue);
        FastPropertyName property;
        property.index = name;
        // Looked up by kind as well as name, so an array stored as another kind would not be
        // found.
        const int32_t i = state.properties.FindProperty(c.kind, property);
        ASSERT_GE(i, 0);
        EXPECT_EQ(ShaderPropertySheet::DescriptorArraySize(state.properties.GetDescriptor(i)), 2);
        const float* stored = static_cast<const float*>(state.properties.GetValue(i));
        ASSERT_NE(stored, nullptr);
        // The values must come from the second array. For vectors, stored[0] is values[4] = 5 and
        // stored[7] is values[11] = 12, while the first array would have left 1 to 8.
        for (int32_t k = 0; k < 2 * c.elementFloats; ++k)
            EXPECT_EQ(stored[k], values[c.elementFloats + k]) << k;
        EXPECT_EQ(log.Count(std::string("Property (") + c.name +
                            ") exceeds previous array size (3 vs 2). Cap to previous size."),
                  1u);
    }
}

// What a light's buffers take lives until the camera that rendered the light has finished: the camera's
// release gives back its own buffers' temporaries and every light's, and a next render takes them again
// rather than piling up.
TEST_F(CommandBufferRun, TheCamerasReleaseGivesBackItsLightsTemporaries)
{
    const int32_t light = 0x7E57;
    auto* buffer = new RenderingCommandBuffer("light");
    CommandBufferWriter(*buffer).GetTemporaryRT(ShaderLab::GetPropertyIndex("_LightTemporary"), 16, 16);
    AddLightCommandBuffer(light, 0, buffer);
    // The light's list holds its own reference, so the test can give up the one from new straight
    // away.
    buffer->Release();
    RenderTexturePool& pool = *GetRenderTexturePool();
    // The baseline, so that the checks measure this test's texture and not an assumed empty pool.
    const size_t taken = pool.GetTakenCount();
    // A bare render loop with no buffers of its own; what its release gives back comes from the
    // light.
    RenderLoop camera;
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        GlobalShaderState state;
        ExecuteLightCommandBuffers(light, 0, state);
        // One more than the baseline in each of the three frames. If the release missed the
        // light's texture, the second frame would already show two more.
        EXPECT_EQ(taken + 1, pool.GetTakenCount());
        ReleaseCameraCommandBufferTemporaries(camera);
        EXPECT_EQ(taken, pool.GetTakenCount());
    }
    // The list is found through the light's ID and does not belong to the fixture, so the test has
    // to remove its buffer itself.
    RemoveLightCommandBuffers(light, -1);
}

namespace
{
RenderTexture* g_ShadowMap = nullptr;
// -1 until the callback has run, which no filter mode checked here uses.
int32_t g_FilterDuringBuffer = -1;
void ReadShadowMapFilter(int32_t)
{
    g_FilterDuringBuffer = g_ShadowMap->GetSettings().m_FilterMode;
}

// A pointer that is neither null nor a real texture, so a recorded null, meaning the back buffer,
// differs from a hook that never ran. It must not be dereferenced.
RenderTexture* g_BlitSource = reinterpret_cast<RenderTexture*>(1);
void RecordBlitSource(RenderTexture* source, RenderTexture*)
{
    g_BlitSource = source;
}

// Answers for depth-normals with the shadow map and for the other types with null.
RenderTexture* BuiltinDepthNormals(int32_t type)
{
    return type == kBuiltinTargetDepthNormals ? g_ShadowMap : nullptr;
}
} // namespace

TEST_F(CommandBufferRun, ShadowSamplingModeOneFiltersPointOnlyDuringTheBuffer)
{
    g_ShadowMap = CreateObjectOfClass<RenderTexture>();
    g_ShadowMap->SetColorFormat(3);
    // Starts at 1, so the 0 seen during the buffer and the 1 afterwards prove both the change and
    // its undoing.
    g_ShadowMap->SetFilterMode(1);
    GetCommandBufferHost().hasCurrentCamera = &HasCamera;
    GetCommandBufferHost().getBuiltinTarget = &BuiltinDepthNormals;
    RenderNodeQueue queue;
    GlobalShaderState state;
    {
        RenderingCommandBuffer buffer("shadow");
        CommandBufferWriter writer(buffer);
        writer.SetShadowSamplingMode(TextureTarget(g_ShadowMap->GetInstanceID()), 1);
        // Reads the filter from inside the run, after the mode was set; once Execute returns, the
        // old filter is back.
        writer.IssuePluginEvent(&ReadShadowMapFilter, 0);
        buffer.Prepare(state, queue);
        buffer.Execute(state, queue);
        EXPECT_EQ(0, g_FilterDuringBuffer);
        EXPECT_EQ(1, g_ShadowMap->GetSettings().m_FilterMode);
        EXPECT_EQ(0, g_ShadowMap->GetShadowSamplingMode());
    }
    {
        // Not the shadow-map format: untouched.
        RenderTexture* plain = CreateObjectOfClass<RenderTexture>();
        plain->SetFilterMode(1);
        RenderingCommandBuffer buffer("plain");
        CommandBufferWriter(buffer).SetShadowSamplingMode(TextureTarget(plain->GetInstanceID()), 1);
        buffer.Prepare(state, queue);
        buffer.Execute(state, queue);
        // Its mode still reads 2 and its filter 1, whereas the shadow map above ended with mode 0.
        EXPECT_EQ(2, plain->GetShadowSamplingMode());
        EXPECT_EQ(1, plain->GetSettings().m_FilterMode);
        DestroyObject(plain);
    }
    DestroyObject(g_ShadowMap);
    // The hook and the callback read this global, so it must not keep pointing at the destroyed
    // texture.
    g_ShadowMap = nullptr;
}

TEST_F(CommandBufferRun, BlitOfTheActiveTargetTakesTheTargetActiveWhenItRuns)
{
    RenderTexture* active = CreateObjectOfClass<RenderTexture>();
    active->SetWidth(8);
    active->SetHeight(8);
    // Created explicitly, because its surfaces are handed to the device by hand below.
    ASSERT_TRUE(active->Create());
    GetCommandBufferHost().blitCopy = &RecordBlitSource;
    RenderingCommandBuffer buffer("blit");
    CommandBufferWriter(buffer).Blit(BuiltinTarget(kBuiltinTargetCurrentActive), BuiltinTarget(kBuiltinTargetCameraTarget));
    RenderNodeQueue queue;
    GlobalShaderState state;
    buffer.Prepare(state, queue); // the back buffer is active now
    RenderTargetSetup setup;
    setup.color[0] = active->GetColorSurface();
    setup.depth = active->GetDepthSurface();
    setup.colorCount = 1;
    // Switched between Prepare and Execute on purpose: a source fixed during Prepare would be the
    // back buffer, recorded as null.
    GetGfxDevice().SetRenderTargets(setup);
    buffer.Execute(state, queue);
    EXPECT_EQ(active, g_BlitSource);
    // The blit names another destination, so this also checks that the target active before
    // Execute is active again.
    EXPECT_EQ(active->GetColorSurface(), GetGfxDevice().GetActiveRenderColorSurface(0));
    // An empty setup takes the texture's surfaces off the device before the texture is destroyed.
    GetGfxDevice().SetRenderTargets(RenderTargetSetup());
    DestroyObject(active);
}

TEST_F(CommandBufferRun, TwoTemporariesOfOneNameResolveToTheFirst)
{
    RenderingCommandBuffer buffer("twice");
    const int32_t name = ShaderLab::GetPropertyIndex("_TwiceTaken");
    CommandBufferWriter writer(buffer);
    // Different sizes, and both held at once, so the two entries cannot share a texture and the
    // comparison tells them apart.
    writer.GetTemporaryRT(name, 8, 8);
    writer.GetTemporaryRT(name, 16, 16);
    RenderNodeQueue queue;
    GlobalShaderState state;
    buffer.Prepare(state, queue);
    ASSERT_EQ(2u, buffer.GetTemporaries().size());
    RenderTexture* found = nullptr;
    // With no built-in type the lookup goes by name alone and takes the first match in the order
    // of the list.
    EXPECT_TRUE(buffer.ResolveTarget(kBuiltinTargetNone, name, "ctx", found));
    EXPECT_EQ(buffer.GetTemporaries()[0].texture, found);
    ReleaseAndDestroyTemporaries(buffer);
}

namespace
{
// The null device counting how often targets are set.
class TargetCountingDevice : public GfxDeviceNull
{
public:
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        // Counts the call and passes it on, so the null device still tracks which targets are
        // active.
        ++setCount;
        GfxDeviceNull::SetRenderTargets(setup);
    }
    int32_t setCount = 0;
};
} // namespace

TEST(CommandBufferTargets, OnlyABufferThatChangedTargetsPutsThemBack)
{
    // Lives on the stack and is not covered by the fixture, so the test has to unset it before
    // returning. The buffers sit in inner blocks and are gone by then.
    TargetCountingDevice device;
    device.Init(0);
    SetGfxDevice(&device);
    RenderNodeQueue queue;
    GlobalShaderState state;
    {
        RenderingCommandBuffer buffer("globals");
        CommandBufferWriter(buffer).SetGlobalFloat(ShaderLab::GetPropertyIndex("_OnlyGlobal"), 1.0f);
        buffer.Prepare(state, queue);
        buffer.Execute(state, queue);
        // Setting a global touches no target, so even the restoring call must be left out. The
        // next block relies on this 0, as it counts on with the same device.
        EXPECT_EQ(0, device.setCount);
    }
    {
        RenderingCommandBuffer buffer("target");
        CommandBufferWriter(buffer).SetRenderTarget(BuiltinTarget(kBuiltinTargetCameraTarget));
        buffer.Prepare(state, queue);
        buffer.Execute(state, queue);
        EXPECT_EQ(2, device.setCount); // the command's, then the saved targets again
    }
    SetGfxDevice(nullptr);
}
