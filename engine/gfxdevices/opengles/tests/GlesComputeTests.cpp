// Compute on the OpenGL ES device: programs, storage and counter buffers, uniforms, random-write targets and
// the memory barriers that order a dispatch's writes before the reads of later draws and dispatches.
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/gfxdevices/opengles/tests/GlesSceneSupport.h"
#include "engine/gfxdevices/opengles/tests/RecordingShimGLES.h"
#include "engine/shaders/GpuProgramParameters.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace gles_compute_tests
{
using gles_test::RecordingShim;

// Collects the console lines while it exists.
std::string g_Console;
// The hook is a plain function, so it shares the text with ConsoleCapture through g_Console. Each
// message is cut to 1023 characters by the buffer and ends in a newline, so a search can't match
// across two messages by accident.
bool CaptureConsole(LogType, const char* format, va_list args)
{
    char line[1024];
    std::vsnprintf(line, sizeof(line), format, args);
    g_Console += line;
    g_Console += '\n';
    return false;
}
// Installs the hook for one scope and puts the previous one back at its end. All instances share
// one text, and constructing one empties it, so a capture opened inside another would erase the
// outer one's lines.
class ConsoleCapture
{
public:
    ConsoleCapture() : m_Previous(GetConsoleHook())
    {
        g_Console.clear();
        SetConsoleHook(&CaptureConsole);
    }
    ~ConsoleCapture() { SetConsoleHook(m_Previous); }
    // The search resumes one character after each hit, so overlapping matches count separately:
    // "aa" occurs twice in "aaa".
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (size_t at = g_Console.find(text); at != std::string::npos; at = g_Console.find(text, at + 1))
            ++n;
        return n;
    }

private:
    ConsoleHook m_Previous;
};

// The terminating zero is left out; callers pass the length alongside the pointer.
std::vector<uint8_t> Bytes(const char* source)
{
    return std::vector<uint8_t>(source, source + std::strlen(source));
}

// The shaders repeat this number as a literal: the row stride is 64 in both the fill and the show
// program. Changing it here alone would make them address the wrong pixels. It must also stay a
// multiple of 8, because the draw test dispatches kSize / 8 groups per axis.
constexpr int32_t kSize = 64;

// Fills the storage buffer with the 64 x 64 pattern, one packed RGBA8 value per pixel.
const char* const kFillPattern = R"(#version 310 es
layout(local_size_x = 8, local_size_y = 8) in;
layout(std430, binding = 0) writeonly buffer Pixels { uint pixels[]; };
void main()
{
    uint x = gl_GlobalInvocationID.x;
    uint y = gl_GlobalInvocationID.y;
    uint r = x * 4u;
    uint g = y * 4u;
    uint b = ((x ^ y) * 4u) & 255u;
    pixels[y * 64u + x] = r | (g << 8) | (b << 16) | (255u << 24);
}
)";

// Draws the storage buffer's pixels over the whole target.
const char* const kShowPattern = R"(#version 310 es
#ifdef VERTEX
void main()
{
    vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
    gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
layout(std430, binding = 0) readonly buffer Pixels { uint pixels[]; };
out vec4 o;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    o = unpackUnorm4x8(pixels[p.y * 64 + p.x]);
}
#endif
)";

// Adds one to the counter per invocation.
const char* const kCountUp = R"(#version 310 es
layout(local_size_x = 3) in;
layout(binding = 0, offset = 0) uniform atomic_uint counter;
void main() { atomicCounterIncrement(counter); }
)";

// Writes its uniform into the storage buffer.
const char* const kStoreUniform = R"(#version 310 es
layout(local_size_x = 1) in;
uniform vec4 u_Value;
layout(std430, binding = 0) writeonly buffer Out { vec4 value; };
void main() { value = u_Value; }
)";

// Writes the arguments of an indirect dispatch or draw: 3 then 1, 1 (a draw: 3 vertices, 1 instance).
const char* const kWriteArguments = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std430, binding = 0) writeonly buffer Args { uint args[4]; };
void main() { args[0] = 3u; args[1] = 1u; args[2] = 1u; args[3] = 0u; }
)";

// Compiles, but a compute program without a work-group size does not link.
const char* const kNoGroupSize = R"(#version 310 es
layout(std430, binding = 0) buffer B { uint v; };
void main() { v = 1u; }
)";

// A device at ES 3.1 drawing into a 64 x 64 render texture.
class GlesCompute : public ::testing::Test
{
protected:
    // GoogleTest calls TearDown even when this stops early at a failed assertion or a skip, so
    // members set late, such as m_Color, may still be null there.
    void SetUp() override
    {
        gles_test::UseSoftwareRasterizer();
        // Copied before Init, so that TearDown can put back the process-wide caps as they were for
        // the tests that follow.
        m_Caps = GetGraphicsCaps();
        ASSERT_TRUE(m_Device.Init(kContextLevelES31));
        SetGfxDevice(&m_Device);
        if (!GetDeviceCapsGLES().supportsComputeShaders)
            GTEST_SKIP() << "not on this machine: an OpenGL ES 3.1 context with compute shaders";
        m_Color = gles_test::ActivatePlainColorTarget(m_Device, m_Device.CreateTextureID(), kSize);
        const float black[4] = {0, 0, 0, 1};
        m_Device.Clear(1, black, 1.0f, 0);
    }
    // Objects are destroyed while the device is still the current one; only then are the global
    // device and caps put back.
    void TearDown() override
    {
        for (ComputeProgramHandle& p : m_Programs)
            m_Device.DestroyComputeProgram(p);
        for (ComputeBufferID id : m_Buffers)
            m_Device.DestroyComputeBuffer(id);
        if (m_DrawProgram != nullptr)
            m_Device.DestroyGpuProgramVariant(m_DrawProgram);
        // An empty setup takes m_Color out of use as the render target before it is destroyed.
        m_Device.SetRenderTargets(RenderTargetSetup());
        if (m_Color != nullptr)
            m_Device.DestroyRenderSurface(m_Color);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_Caps;
    }
    // Creates a program that TearDown destroys. The handle is recorded even when creation failed,
    // so the clean-up loop may meet an invalid one.
    ComputeProgramHandle Program(const char* source)
    {
        const std::vector<uint8_t> bytes = Bytes(source);
        ComputeProgramHandle p = m_Device.CreateComputeProgram(bytes.data(), bytes.size());
        // An EXPECT, because GoogleTest's ASSERT macros return without a value and so can't be
        // used in a function that returns a handle.
        EXPECT_TRUE(p.IsValid());
        m_Programs.push_back(p);
        return p;
    }
    // Makes a buffer of count elements of stride bytes, which TearDown destroys. The ID comes
    // first and the storage is then created under it.
    ComputeBufferID Buffer(int32_t count, int32_t stride, uint32_t flags)
    {
        const ComputeBufferID id = m_Device.CreateComputeBufferID();
        m_Device.CreateComputeBuffer(id, count, stride, flags);
        m_Buffers.push_back(id);
        return id;
    }
    // Binds the buffer as what the next dispatch writes at storage binding 0.
    void WriteTarget(ComputeBufferID id)
    {
        // The resources struct only points at this local, so both have to stay alive through the
        // update call. Value 0 names storage binding 0; the image test sets the top bit of the
        // same field to name an image unit instead.
        ComputeRandomWriteGLES write;
        write.value = 0;
        write.buffer = id;
        ComputeResourcesGLES resources;
        resources.randomWrites = &write;
        resources.randomWriteCount = 1;
        m_Device.UpdateComputeResources(resources);
    }
    // Binds the buffer as one the next dispatch reads, with its counter at binding 0 of slot 0 when asked.
    void ReadTarget(ComputeBufferID id, uint32_t storageBinding, uint64_t counterBinding)
    {
        // Either use can be switched off: the counter tests pass kNoStorageBindingGLES to bind
        // just the counter, and the in-flight test passes kNoCounterBindingGLES to bind just the
        // storage.
        ComputeBufferBindingGLES binding;
        binding.buffer = id;
        binding.binding = storageBinding;
        binding.counterBinding = counterBinding;
        ComputeResourcesGLES resources;
        resources.buffers = &binding;
        resources.bufferCount = 1;
        m_Device.UpdateComputeResources(resources);
    }
    // Builds kShowPattern, whose VERTEX and FRAGMENT sections share one source, and makes it
    // current for the draws that follow. The program is kept in m_DrawProgram for TearDown, so a
    // test should call this once.
    void UseDrawProgram()
    {
        m_DrawProgram = m_Device.CreateGpuProgram(4, kShowPattern, m_DrawParams);
        ASSERT_TRUE(m_DrawProgram != nullptr && m_DrawProgram->IsSupported());
        // Just the first stage slot is filled; the initialiser leaves the others null.
        GpuProgram* programs[kShaderStageCount] = {m_DrawProgram};
        const GpuProgramParameters* params[kShaderStageCount] = {&m_DrawParams};
        m_Device.SetShadersThreadable(programs, params);
    }
    // Reads the whole 64 x 64 target back as four bytes per pixel, 16384 bytes in all. A failed
    // readback fails the test but still returns the zero-filled image.
    imagediff::Image Read()
    {
        imagediff::Image image;
        image.width = image.height = kSize;
        image.rgba.resize((size_t)kSize * kSize * 4);
        EXPECT_TRUE(m_Device.ReadbackImage(0, 0, kSize, kSize, image.rgba.data()));
        return image;
    }

    // The caps from before Init, restored by TearDown.
    GraphicsCaps m_Caps;
    GfxDeviceGLES m_Device;
    RenderSurface* m_Color = nullptr;
    std::vector<ComputeProgramHandle> m_Programs;
    std::vector<ComputeBufferID> m_Buffers;
    // Stays null in tests that don't call UseDrawProgram, and TearDown checks for that.
    GpuProgram* m_DrawProgram = nullptr;
    // Filled when the draw program is created and then passed by address with it, so it is a
    // member rather than a local of UseDrawProgram.
    GpuProgramParameters m_DrawParams;
};

// The calls glMemoryBarrier logged before the first call named `before`.
std::vector<std::string> BarriersBefore(const RecordingShim& shim, const std::string& before)
{
    // Scans the log in call order and stops at the first match. A shim created too early would
    // therefore find an earlier dispatch than the one under test.
    std::vector<std::string> barriers;
    for (const std::string& call : shim.Calls())
    {
        // The opening parenthesis is part of the comparison, so "glDispatchCompute" doesn't match
        // a logged glDispatchComputeIndirect call. Searching backwards from position 0 makes rfind
        // a test for a prefix.
        if (call.rfind(before + "(", 0) == 0)
            return barriers;
        if (call.rfind("glMemoryBarrier(", 0) == 0)
            barriers.push_back(call);
    }
    // Reached when the consumer was never logged. Without this failure, a missing draw or dispatch
    // could pass as one with the right barriers.
    ADD_FAILURE() << "no call of " << before;
    return barriers;
}

// Runs the whole path: a dispatch fills the buffer, a draw shows it, and both the buffer and the
// picture are checked.
TEST_F(GlesCompute, GlesComputeDraw)
{
    const ComputeBufferID pixels = Buffer(kSize * kSize, 4, 0);
    const ComputeProgramHandle fill = Program(kFillPattern);
    UseDrawProgram();
    // Created after the programs, so the log covers the dispatch and the draw but not the set-up.
    RecordingShim shim(m_Device.Api());
    WriteTarget(pixels);
    // 8 x 8 groups of 8 x 8 invocations give 64 x 64, one invocation for each pixel.
    m_Device.DispatchComputeProgram(fill, kSize / 8, kSize / 8, 1);
    // Index 0 matches binding 0 of the fragment shader's Pixels block, through which the draw
    // reads the buffer.
    m_Device.SetRandomWriteTargetBuffer(0, pixels);
    // No vertex data is needed: the vertex shader picks corners by gl_VertexID, and its one
    // oversized triangle covers the target.
    m_Device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    m_Device.ClearRandomWriteTargets();
    // The draw reads what the dispatch wrote: exactly one barrier, with the storage bit, before it.
    const std::vector<std::string> barriers = BarriersBefore(shim, "glDrawArrays");
    ASSERT_EQ(barriers.size(), 1u);
    // 8192 is 0x2000, GL_SHADER_STORAGE_BARRIER_BIT.
    EXPECT_EQ(barriers[0], "glMemoryBarrier(8192)");
    // Counted over the whole log, so a second barrier after the draw would fail here although
    // BarriersBefore doesn't see it.
    EXPECT_EQ(shim.Count("glMemoryBarrier"), 1u);

    std::vector<uint32_t> stored((size_t)kSize * kSize);
    m_Device.GetComputeBufferData(pixels, stored.data(), stored.size() * 4);
    // At x = 0, y = 0 the three colours are 0 and just the alpha byte is set.
    EXPECT_EQ(stored[0], 0xFF000000u);
    // The pixel at x = 3, y = 5 is element 323. Red is 12, green is 20 and blue is (3 ^ 5) * 4 =
    // 24, which packs to 0xFF18140C.
    EXPECT_EQ(stored[(size_t)5 * kSize + 3],
              (3u * 4) | ((5u * 4) << 8) | (((3u ^ 5u) * 4) << 16) | 0xFF000000u);
    gles_test::CompareWithGolden(Read(), "GlesComputeDraw.png", 2, 0.1);
}

// Each case writes a fresh buffer with one dispatch, then lets a different consumer use it and
// compares the barrier in between. The expected masks are sums of GL bits: 8192 for storage, and
// 8256 = 8192 + 64 where the command bit is needed as well.
TEST_F(GlesCompute, EachConsumerIssuesOneBarrierWithTheBitsItNeeds)
{
    const struct
    {
        const char* what;
        uint32_t flags;       // of the buffer the first dispatch writes
        // This name also selects the branch below that issues the consumer, so a new case needs a
        // matching branch; any other name falls through to the indirect draw.
        const char* consumer; // the call the barrier must precede
        const char* barrier;  // the one barrier before it
    } cases[] = {
        {"a second dispatch that writes the same buffer", 0, "glDispatchCompute", "glMemoryBarrier(8192)"},
        {"an indirect dispatch whose arguments a dispatch wrote", kComputeBufferIndirectArgsGLES,
         "glDispatchComputeIndirect", "glMemoryBarrier(8256)"},
        {"an indirect draw whose arguments a dispatch wrote", kComputeBufferIndirectArgsGLES,
         "glDrawArraysIndirect", "glMemoryBarrier(8256)"},
    };
    const ComputeProgramHandle write = Program(kWriteArguments);
    UseDrawProgram();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ComputeBufferID args = Buffer(4, 4, c.flags);
        WriteTarget(args);
        m_Device.DispatchComputeProgram(write, 1, 1, 1);
        // Starts after the first dispatch. Otherwise BarriersBefore would stop at that dispatch in
        // the case whose consumer is glDispatchCompute too.
        RecordingShim shim(m_Device.Api());
        const std::string consumer = c.consumer;
        if (consumer == "glDispatchCompute")
        {
            WriteTarget(args);
            m_Device.DispatchComputeProgram(write, 1, 1, 1);
        }
        else if (consumer == "glDispatchComputeIndirect")
        {
            // The buffer is both the output of this dispatch and the source of its arguments,
            // which is why storage and command bits are expected together.
            WriteTarget(args);
            m_Device.DispatchComputeProgramIndirect(write, args, 0);
        }
        else
        {
            WriteTarget(args); // defers the storage and command bits against the first dispatch's write
            m_Device.DrawNullGeometryIndirect(kPrimitiveTriangles, args, 0);
        }
        const std::vector<std::string> barriers = BarriersBefore(shim, consumer);
        ASSERT_EQ(barriers.size(), 1u);
        EXPECT_EQ(barriers[0], c.barrier);
        uint32_t stored[4] = {};
        m_Device.GetComputeBufferData(args, stored, sizeof(stored));
        // Every dispatch here writes the same arguments, so the first element is 3 whether the
        // consumer wrote the buffer again or not.
        EXPECT_EQ(stored[0], 3u);
    }
}

// Here the argument buffer isn't bound again before the indirect dispatch, unlike in the table
// above, so the command bit has to follow from its use as the argument source.
TEST_F(GlesCompute, TheIndirectDispatchWaitsForArgumentsADispatchWrote)
{
    // Without the command bit in the dispatch mask the GPU could read the arguments before they are written.
    const ComputeBufferID args = Buffer(4, 4, kComputeBufferIndirectArgsGLES);
    const ComputeBufferID counted = Buffer(1, 4, 2);
    // Stores 3, 1, 1, which the indirect dispatch below takes as its group counts.
    const ComputeProgramHandle write = Program(kWriteArguments);
    const ComputeProgramHandle count = Program(kCountUp);
    WriteTarget(args);
    m_Device.DispatchComputeProgram(write, 1, 1, 1);
    // Binds the counter alone, as kCountUp declares no storage block.
    ReadTarget(counted, kNoStorageBindingGLES, MakeCounterBindingGLES(0, 0));
    RecordingShim shim(m_Device.Api());
    m_Device.DispatchComputeProgramIndirect(count, args, 0);
    const std::vector<std::string> barriers = BarriersBefore(shim, "glDispatchComputeIndirect");
    ASSERT_EQ(barriers.size(), 1u);
    // "glMemoryBarrier(" is 16 characters long, so the number starts at index 16 and stoul stops
    // at the closing parenthesis. Just the command bit, 0x40, is tested; other bits may be set
    // too.
    EXPECT_NE(std::stoul(barriers[0].substr(16)) & 0x40u, 0u) << barriers[0];
    // Three groups of three invocations.
    const ComputeBufferID out = Buffer(1, 4, 0);
    // The count is copied into an ordinary buffer to be read back, since GetComputeBufferData on
    // the counted buffer would return its elements instead.
    m_Device.CopyComputeBufferCount(counted, out, 0);
    uint32_t value = 0;
    m_Device.GetComputeBufferData(out, &value, 4);
    // 3 groups times local_size_x = 3 is 9, counted from 0 because no start value was set.
    EXPECT_EQ(value, 9u);
}

// Two buffers take turns at one counter slot. The values differ enough (5 and 100, each plus 3 per
// dispatch) to show a count that was lost or given to the wrong buffer.
TEST_F(GlesCompute, CountersShareOneBufferAndGoHomeWhenTheirSlotChangesOwner)
{
    const ComputeBufferID a = Buffer(1, 4, 2);
    const ComputeBufferID b = Buffer(1, 4, 2);
    const ComputeBufferID out = Buffer(2, 4, 0);
    const ComputeProgramHandle count = Program(kCountUp);
    // Both buffers ask for binding 0 of slot 0, so binding one has to push the other out.
    auto bindCounter = [&](ComputeBufferID id)
    { ReadTarget(id, kNoStorageBindingGLES, MakeCounterBindingGLES(0, 0)); };
    // Set before the buffer owns a slot, so the 5 must travel into the slot when the counter is
    // bound.
    m_Device.SetComputeBufferCounterValue(a, 5);
    bindCounter(a);
    EXPECT_EQ(m_Device.CounterSlotOwner(0), a.m_ID);
    m_Device.DispatchComputeProgram(count, 1, 1, 1); // a: 8
    m_Device.SetComputeBufferCounterValue(b, 100);
    bindCounter(b); // a's 8 goes back into a's own counter before b's 100 comes in
    EXPECT_EQ(m_Device.CounterSlotOwner(0), b.m_ID);
    // -1 means the buffer holds no slot; its count now lives in its own counter.
    EXPECT_EQ(m_Device.FindComputeBuffer(a)->counterSlot, -1);
    m_Device.DispatchComputeProgram(count, 1, 1, 1); // b: 103
    // One copy has to read a's own counter, the other the shared slot that b still owns. The last
    // argument is a byte offset, so they land in values[0] and values[1].
    m_Device.CopyComputeBufferCount(a, out, 0);
    m_Device.CopyComputeBufferCount(b, out, 4);
    uint32_t values[2] = {};
    m_Device.GetComputeBufferData(out, values, sizeof(values));
    EXPECT_EQ(values[0], 8u);
    EXPECT_EQ(values[1], 103u);
    // A counter written while its buffer owns the slot lands in the slot too.
    m_Device.SetComputeBufferCounterValue(b, 40);
    m_Device.CopyComputeBufferCount(b, out, 0);
    m_Device.GetComputeBufferData(out, values, sizeof(values));
    // Reading 103 here would mean that the new value missed the slot, where b's live count is
    // kept.
    EXPECT_EQ(values[0], 40u);
}

// Sets the uniform with the right, a larger and a smaller size, and has the shader store what it
// received, so both the message and the effect are checked.
TEST_F(GlesCompute, UniformsOfTheWrongSizeWarnOrAreRefused)
{
    const ComputeProgramHandle store = Program(kStoreUniform);
    // A separate handle is passed to the resolve call because store is const.
    ComputeProgramHandle resolved = store;
    ComputeProgramDescGLES desc;
    ComputeConstantLayoutsGLES layouts;
    m_Device.ResolveComputeProgramResources(resolved, &desc, &layouts, nullptr, false);
    ASSERT_EQ(desc.uniforms.size(), 1u);
    EXPECT_EQ(desc.uniforms[0].name, "u_Value");
    EXPECT_EQ(desc.buffers.size(), 1u);
    EXPECT_EQ(desc.threadGroupSize[0], 1);
    // Describes u_Value as resolved from the program; every SetComputeUniformData call below uses
    // it.
    const ComputeUniformParamGLES param = desc.uniformParams[0];
    EXPECT_EQ(param.columns, 4);
    const ComputeBufferID out = Buffer(4, 4, 0);
    // The order matters, because the program keeps its uniform between cases: the refused third
    // case expects the 5, 6, 7, 8 left by the second.
    const struct
    {
        const char* what;
        float values[5];
        // The size decides how many of the five values are offered: 20 bytes are 5 floats and 12
        // bytes are 3. The remaining array entries are filler.
        size_t bytes;
        // Null when the case must log nothing.
        const char* logged;
        float expected[4];
    } cases[] = {
        {"four floats", {1, 2, 3, 4, 0}, 16, nullptr, {1, 2, 3, 4}},
        {"five floats: the excess is dropped",
         {5, 6, 7, 8, 9},
         20,
         "ComputeShader: Trying to set uniform with 5 elements whereas only 4 were expected. The excess data "
         "is "
         "being discarded.",
         {5, 6, 7, 8}},
        {"three floats: nothing is set",
         {10, 11, 12, 0, 0},
         12,
         "ComputeShader: Trying to set uniform with 3 elements whereas 4 were expected. Could not set "
         "uniform.",
         {5, 6, 7, 8}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new capture for each case empties the text, so a message from the case before can't be
        // counted again.
        ConsoleCapture log;
        m_Device.SetComputeUniformData(store, param, c.bytes, c.values);
        if (c.logged != nullptr)
            EXPECT_EQ(log.Count(c.logged), 1u);
        else
            EXPECT_EQ(log.Count("ComputeShader:"), 0u);
        WriteTarget(out);
        m_Device.DispatchComputeProgram(store, 1, 1, 1);
        float stored[4] = {};
        m_Device.GetComputeBufferData(out, stored, sizeof(stored));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(stored[i], c.expected[i]) << i;
    }
}

// Checks the bookkeeping of the targets alone, without any draw or dispatch, so the texture needs
// an ID but no contents.
TEST_F(GlesCompute, RandomWriteTargets)
{
    const ComputeBufferID buffer = Buffer(4, 4, 0);
    const TextureID texture = m_Device.CreateTextureID();
    EXPECT_FALSE(m_Device.HasActiveRandomWriteTargets());
    {
        ConsoleCapture log;
        // Index 8 is the first one past the upper end and -1 is just below the lower one; both
        // must be refused with a message.
        m_Device.SetRandomWriteTargetTexture(8, texture);
        m_Device.SetRandomWriteTargetBuffer(-1, buffer);
        EXPECT_EQ(log.Count("Random write target index out of bounds"), 2u);
        // -1 means that no target is set, so the refused calls left nothing behind.
        EXPECT_EQ(m_Device.MaxRandomWriteIndex(), -1);
    }
    m_Device.SetRandomWriteTargetTexture(3, texture);
    m_Device.SetRandomWriteTargetBuffer(3, buffer);
    // An index holds either a texture or a buffer. The pair lists the texture ID first, so setting
    // the buffer at 3 must have cleared the texture there to 0.
    EXPECT_EQ(m_Device.RandomWriteTarget(3), std::make_pair(0u, buffer.m_ID));
    m_Device.SetRandomWriteTargetTexture(1, texture);
    EXPECT_EQ(m_Device.RandomWriteTarget(1), std::make_pair(texture.m_ID, 0u));
    // Setting index 1 after index 3 must not lower the maximum.
    EXPECT_EQ(m_Device.MaxRandomWriteIndex(), 3);
    EXPECT_TRUE(m_Device.HasActiveRandomWriteTargets());
    m_Device.ClearRandomWriteTargets();
    EXPECT_FALSE(m_Device.HasActiveRandomWriteTargets());
    EXPECT_EQ(m_Device.RandomWriteTarget(3), std::make_pair(0u, 0u));
    EXPECT_EQ(m_Device.RandomWriteTarget(1), std::make_pair(0u, 0u));
}

// Calls CreateComputeProgram directly, because the Program helper would report the invalid handle
// as a failure.
TEST_F(GlesCompute, ProgramsThatDoNotLinkAreNone)
{
    ConsoleCapture log;
    const std::vector<uint8_t> bytes = Bytes(kNoGroupSize);
    ComputeProgramHandle p = m_Device.CreateComputeProgram(bytes.data(), bytes.size());
    EXPECT_FALSE(p.IsValid());
    EXPECT_EQ(log.Count("ERROR: Unable to link compute shader!"), 1u);
    // Uses an undeclared x, so this one already fails to compile.
    const std::vector<uint8_t> broken =
        Bytes("#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { x; }\n");
    p = m_Device.CreateComputeProgram(broken.data(), broken.size());
    EXPECT_FALSE(p.IsValid());
    // Still 1 from the first program: a compile failure must not be reported as a link failure as
    // well.
    EXPECT_EQ(log.Count("ERROR: Unable to link compute shader!"), 1u);
}

// The two buffers share one block of source data, each with its own size, offset and binding.
TEST_F(GlesCompute, ConstantBuffersUploadTheirDirtyBytesAndBind)
{
    const uint32_t sizes[2] = {16, 32};
    void* ids[2] = {};
    m_Device.CreateComputeConstantBuffers(2, sizes, ids);
    ASSERT_NE(ids[0], nullptr);
    ASSERT_NE(ids[1], nullptr);
    EXPECT_NE(ids[0], ids[1]);
    // 48 bytes: the first buffer takes the 16 at offset 0 (1 to 4), the second the 32 at offset
    // 16.
    const float data[12] = {1, 2, 3, 4, 0, 0, 0, 0, 9, 9, 9, 9};
    const uint32_t offsets[2] = {0, 16};
    const int32_t bindings[2] = {2, -1};
    RecordingShim shim(m_Device.Api());
    // The mask 1u marks just the first buffer as dirty, and the second also has binding -1.
    m_Device.UpdateComputeConstantBuffers(2, ids, 1u, data, sizes, offsets, bindings);
    // Only the first buffer has a binding: one upload, one bind.
    EXPECT_EQ(shim.Count("glBufferSubData") + shim.Count("glBufferData"), 1u);
    EXPECT_EQ(shim.Count("glBindBufferBase"), 1u);
    // Destroying also nulls the caller's entries, which the checks below rely on.
    m_Device.DestroyComputeConstantBuffers(2, ids);
    EXPECT_EQ(ids[0], nullptr);
    EXPECT_EQ(ids[1], nullptr);
}

// Writes a 16 x 16 gradient into the image at unit 0.
const char* const kFillImage = R"(#version 310 es
layout(local_size_x = 8, local_size_y = 8) in;
layout(rgba8, binding = 0) writeonly uniform highp image2D img;
void main()
{
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    imageStore(img, p, vec4(float(p.x) / 15.0, float(p.y) / 15.0, 0.0, 1.0));
}
)";

// Follows one texture through an image write, a later bind as a texture and a direct read of its
// texels, each of which needs its own barrier bit.
TEST_F(GlesCompute, ADispatchWritesATextureThroughAnImageAndItsReadersWaitForIt)
{
    const TextureID texture = m_Device.CreateTextureID();
    std::vector<uint8_t> zeros(16 * 16 * 4, 0);
    // Gives the texture its storage, 16 x 16 x 4 = 1024 zero bytes, before an image is bound to
    // it. Zeros also make texels the dispatch missed stand out.
    m_Device.UploadTexture2D(texture, 2, zeros.data(), zeros.size(), 16, 16, 4, 1, 0, 0, 0);
    const ComputeProgramHandle fill = Program(kFillImage);
    ComputeRandomWriteGLES image;
    image.value = (int32_t)0x80000000u; // an image at unit 0
    image.texture = texture;
    ComputeResourcesGLES writes;
    writes.randomWrites = &image;
    writes.randomWriteCount = 1;
    m_Device.UpdateComputeResources(writes);
    // 2 x 2 groups of 8 x 8 invocations cover the 16 x 16 texels.
    m_Device.DispatchComputeProgram(fill, 2, 2, 1);
    EXPECT_EQ(m_Device.Api().glGetError(), (GLenum)GL_NO_ERROR);

    // A later read of the texture waits for the image writes: the texture-fetch bit before the next dispatch.
    RecordingShim shim(m_Device.Api());
    ComputeTextureBindingGLES read;
    read.texture = texture;
    // Unit 1 is arbitrary to the shader, which samples nothing: binding the texture for reading is
    // enough to call for the barrier.
    read.unit = 1;
    ComputeResourcesGLES reads;
    reads.textures = &read;
    reads.textureCount = 1;
    m_Device.UpdateComputeResources(reads);
    m_Device.DispatchComputeProgram(fill, 1, 1, 1);
    const std::vector<std::string> barriers = BarriersBefore(shim, "glDispatchCompute");
    ASSERT_EQ(barriers.size(), 1u);
    // 8 is GL_TEXTURE_FETCH_BARRIER_BIT.
    EXPECT_EQ(barriers[0], "glMemoryBarrier(8)");

    // The texels as the dispatch wrote them.
    FunctionTableGLES& t = m_Device.Api();
    // The readback below goes through a framebuffer attachment, which the texture-fetch barrier
    // doesn't cover, and these direct GL calls have to issue their own.
    t.glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT);
    GLuint framebuffer = 0;
    t.glGenFramebuffers(1, &framebuffer);
    t.BindFramebuffer(1, framebuffer);
    t.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                             m_Device.FindTextureRecord(texture)->glName, 0);
    std::vector<uint8_t> texels(16 * 16 * 4);
    t.glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    t.BindFramebuffer(1, 0);
    t.glDeleteFramebuffers(1, &framebuffer);
    // The texel at x = 15, y = 5 starts at byte 380. Red is 15 / 15, or 255, and green is 5 / 15
    // of 255, or 85. Different values for x and y reveal swapped axes.
    EXPECT_EQ(texels[(5 * 16 + 15) * 4 + 0], 255);
    EXPECT_EQ(texels[(5 * 16 + 15) * 4 + 1], 85);
    EXPECT_EQ(texels[(5 * 16 + 15) * 4 + 3], 255);
    // The fixture tracks programs and buffers but not textures, so the test deletes this one
    // itself.
    m_Device.DeleteTexture(texture);
}

// Overwriting storage that the GPU may still be reading would change work already submitted, so an
// update must switch to other storage under the same buffer ID.
TEST_F(GlesCompute, DataForABufferTheGpuMayStillReadGoesIntoANewOne)
{
    const ComputeBufferID id = Buffer(4, 4, 0);
    const uint32_t first[4] = {1, 2, 3, 4};
    m_Device.SetComputeBufferData(id, first, sizeof(first));
    // After the second upload this pointer is used for comparison only, since the storage behind
    // it has been replaced by then.
    const DataBufferGLES* before = m_Device.FindComputeBuffer(id)->storage;
    // Bound for this frame's work: the GPU may read it until the frame completes.
    ReadTarget(id, 0, kNoCounterBindingGLES);
    // The precondition of the test: if the storage weren't in flight, writing into it in place
    // would be allowed.
    ASSERT_TRUE(before->IsInFlight());
    const uint32_t second[4] = {5, 6, 7, 8};
    m_Device.SetComputeBufferData(id, second, sizeof(second));
    EXPECT_NE(m_Device.FindComputeBuffer(id)->storage, before);
    uint32_t stored[4] = {};
    m_Device.GetComputeBufferData(id, stored, sizeof(stored));
    EXPECT_EQ(std::memcmp(stored, second, sizeof(stored)), 0);
}

// A plain TEST with its own device, because the fixture asks for ES 3.1 and this needs a context
// at ES 3.0.
TEST(GlesComputeWithout, ContextsWithoutComputeShadersMakeNothing)
{
    gles_test::UseSoftwareRasterizer();
    const GraphicsCaps caps = GetGraphicsCaps();
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    SetGfxDevice(&device);
    const std::vector<uint8_t> bytes = Bytes(kCountUp);
    EXPECT_FALSE(device.CreateComputeProgram(bytes.data(), bytes.size()).IsValid());
    const uint32_t sizes[1] = {16};
    // Starts as a non-null dummy that is never dereferenced, so finding null afterwards proves
    // that the call wrote the entry.
    void* ids[1] = {reinterpret_cast<void*>(uintptr_t(7))};
    device.CreateComputeConstantBuffers(1, sizes, ids);
    EXPECT_EQ(ids[0], nullptr);
    SetGfxDevice(nullptr);
    GetGraphicsCaps() = caps;
}
} // namespace gles_compute_tests
