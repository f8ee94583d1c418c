// The client device over a recording device: creation and the threaded choice, the operations reaching
// the real device in order in both serial and threaded mode, fences, thread ownership, synchronous
// operations and the one-writer rule for GPU program creation.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/gfx/programs/GpuProgram.h"
#include "engine/gfx/programs/GpuProgramValueStream.h"
#include "engine/gfxdevices/threaded/CommandStream.h"
#include "engine/gfxdevices/threaded/GfxDeviceClient.h"
#include "engine/gfxdevices/threaded/GfxDeviceWorker.h"
#include "engine/gfxdevices/threaded/ThreadedWrappers.h"
#include "engine/gfxdevices/threaded/tests/ThreadedTestSupport.h"

using namespace gfxthreaded;
using namespace threaded_test;

namespace
{
// The calls of a device without the ownership hand-over and creation notes.
std::vector<std::string> WorkCalls(const RecordingDevice& device)
{
    // The substring matches both the acquire and the release note. A threaded client makes more of
    // these notes than a serial one, so they must go before the two logs can be compared.
    std::vector<std::string> calls;
    for (const std::string& call : device.Calls())
        if (call.find("ThreadOwnership") == std::string::npos && call != "OnDeviceCreated")
            calls.push_back(call);
    return calls;
}

// Waits until everything recorded so far has run on the render thread.
void Finish(GfxDeviceClient& client)
{
    // The tests call this before they read the recording device's log, because in threaded mode
    // the commands may still be waiting in the stream.
    client.FinishRendering();
}

TEST(ClientCreation, TheDirectFlagGivesTheRealDeviceWithoutALogLineOrModeChange)
{
    RecordingDeviceEnvironment environment;
    CapturedConsole console;
    // Both flags are passed on purpose: the direct one must win over the threaded one.
    GfxDevice* device = CreateClientDevice(kGfxRendererOpenGLES3x, kGfxCreateDirect | kGfxCreateThreaded);
    ASSERT_NE(device, nullptr);
    // The same pointer means that no client was wrapped around the real device.
    EXPECT_EQ(device, RecordingDeviceEnvironment::Last());
    EXPECT_FALSE(console.Contains("creating device client"));
    EXPECT_EQ(GetGfxClientMode(), kGfxClientNone);
    delete device;
}

TEST(ClientCreation, SerialAndThreadedClientsSetTheModeAndVisitBothThreads)
{
    struct Case
    {
        bool threaded;
        const char* line;
        int32_t mode;
    };
    // Both modes run through one body, so each difference between them is spelled out below as a
    // choice on c.threaded.
    for (const Case& c : {Case{false, "GfxDevice: creating device client; threaded=0", kGfxClientMainThread},
                          Case{true, "GfxDevice: creating device client; threaded=1", kGfxClientThreaded}})
    {
        SCOPED_TRACE(c.threaded);
        RecordingDeviceEnvironment environment;
        CapturedConsole console;
        GfxDeviceClient* client = MakeClient(c.threaded);
        ASSERT_NE(client, nullptr);
        EXPECT_TRUE(console.Contains(c.line)) << console.Text();
        EXPECT_EQ(GetGfxClientMode(), c.mode);
        RecordingDevice* real = RecordingDeviceEnvironment::Last();
        EXPECT_EQ(client->GetRealDevice(), real);
        EXPECT_EQ(client->GetRenderer(), real->GetRenderer());
        EXPECT_EQ(real->Count("OnDeviceCreated"), c.threaded ? 2u : 1u);
        if (c.threaded)
        {
            // Render thread first (it took the device), then once on the main thread under the handshake.
            const std::vector<std::string> expected = {"ReleaseThreadOwnership", "AcquireThreadOwnership",
                                                       "OnDeviceCreated",        "ReleaseThreadOwnership",
                                                       "AcquireThreadOwnership", "OnDeviceCreated",
                                                       "ReleaseThreadOwnership", "AcquireThreadOwnership"};
            // The whole log is compared, not WorkCalls, because the hand-over itself is under
            // test. The three release and acquire pairs take the device to the render thread, to
            // the main thread for its own creation call, and back to the render thread.
            EXPECT_EQ(real->Calls(), expected);
            Thread* thread = client->GetWorker()->GetThread();
            ASSERT_NE(thread, nullptr);
            EXPECT_STREQ(thread->GetName(), "TorvoGfxDeviceWorker");
            // Linux keeps at most 15 characters of a thread name plus the terminator, so the
            // 20-character name comes back cut after its W.
            char name[32] = {};
            pthread_getname_np(thread->GetThreadId(), name, sizeof(name));
            EXPECT_STREQ(name, "TorvoGfxDeviceW");
            // 262144 bytes are 256 KiB.
            EXPECT_EQ(thread->GetTempAllocatorSize(), 262144u);
        }
        else
        {
            EXPECT_EQ(client->GetWorker()->GetThread(), nullptr);
        }
        delete client;
        // Destroying the client returns after the render thread handled the stop command.
        if (c.threaded)
        {
            // The getter is static, so it can still be asked after the client is deleted.
            EXPECT_EQ(GfxDeviceWorker::GetLastCommand(), (uint32_t)kGfxCmd_Quit);
        }
    }
}

TEST(ClientCreation, AFailedRealDeviceGivesNullAndModeZero)
{
    RecordingDeviceEnvironment environment;
    CapturedConsole console;
    // The failure must be armed before the call, as the real device is made inside
    // CreateClientDevice.
    RecordingDeviceEnvironment::FailNext();
    EXPECT_EQ(CreateClientDevice(kGfxRendererOpenGLES3x, kGfxCreateThreaded), nullptr);
    // The creation line appears although no device came out of it, so the line alone does not
    // prove that creation succeeded.
    EXPECT_TRUE(console.Contains("threaded=1"));
    EXPECT_EQ(GetGfxClientMode(), kGfxClientNone);
}

TEST(ClientCreation, TheFactoryClientBranchMakesAClient)
{
    RecordingDeviceEnvironment environment;
    // The factory needs the client branch installed before it is asked for a device. The cast
    // below then tells a client from a bare real device.
    InstallGfxDeviceClient();
    GfxDevice* device = CreateClientOrRealGfxDevice(kGfxRendererMetal, kGfxCreateThreaded);
    ASSERT_NE(device, nullptr);
    EXPECT_NE(dynamic_cast<GfxDeviceClient*>(device), nullptr);
    delete device;
}

TEST(ClientCreation, TwoClientsShareOneDeclarationCacheThatDiesWithTheLast)
{
    RecordingDeviceEnvironment environment;
    // One serial and one threaded client show that the cache does not depend on the mode.
    GfxDeviceClient* a = MakeClient(false);
    GfxDeviceClient* b = MakeClient(true);
    ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Get();
    ASSERT_NE(cache, nullptr);
    // The first client created the cache with count 1 and the second raised it to 2.
    EXPECT_EQ(cache->refCount.load(), 2);
    VertexChannelsLayout layout;
    layout.channels[0] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    VertexDeclaration* first = a->GetVertexDeclaration(layout);
    // Equal layouts give the same record in both clients, so declaration pointers can be compared
    // across them.
    EXPECT_EQ(b->GetVertexDeclaration(layout), first);
    a->BeginFrame();
    a->EndFrame(); // publishes it
    EXPECT_EQ(cache->GetPublishedCount(), 1u);
    // The lookup must give the same record after publishing as before it, since callers may hold
    // on to the pointer.
    EXPECT_EQ(a->GetVertexDeclaration(layout), first);
    // This lowers the count from 2 to 1, so the cache stays. Deleting the second client finds 1,
    // clears the global pointer and frees the cache.
    delete a;
    EXPECT_EQ(ThreadedVertexDeclarationCache::Get(), cache);
    delete b;
    EXPECT_EQ(ThreadedVertexDeclarationCache::Get(), nullptr);
}

// One scene of operations, run through serial and threaded clients, reaches the real device as the same
// calls in the same order.
void RunOperations(GfxDeviceClient& client)
{
    // The order of the calls below is the order of the expected list in the test that follows, so
    // a call added here needs its entry there.
    client.BeginFrame();
    const float color[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    client.Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    GfxBlendState blend;
    blend.srcBlend = 5;
    DeviceBlendState* a = client.CreateBlendState(blend);
    DeviceBlendState* b = client.CreateBlendState(blend);
    // Equal descriptions share one record, which is why the expected log holds a single
    // CreateBlendState.
    EXPECT_EQ(a, b);
    client.SetBlendState(a);
    client.SetViewport(RectInt{0, 0, 64, 32});
    Matrix4x4f world(Matrix4x4f::kIdentity);
    // An identity matrix holds no 3, so the 3 in the logged SetWorldMatrix(3) can only come from
    // this element.
    world[12] = 3.0f;
    client.SetWorldMatrix(world);
    VertexBuffer* vb = client.CreateVertexBuffer();
    IndexBuffer* ib = client.CreateIndexBuffer();
    std::vector<uint8_t> vertices(96, 1);
    client.UpdateBuffer(vb, 0, 0, vertices.size(), vertices.data(), 0);
    // Three 2-byte indices give the 6 bytes of the second UpdateBuffer in the log.
    const uint16_t indices[3] = {0, 1, 2};
    client.UpdateBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    uint8_t* mapped = static_cast<uint8_t*>(client.BeginBufferWrite(vb, 0, 96));
    // A fatal assertion leaves only this function, and the caller goes on. It also needs a void
    // return type, so results cannot be returned from here.
    ASSERT_NE(mapped, nullptr);
    // The bytes must be written before EndBufferWrite, which hands the range over and ends the
    // caller's use of the pointer.
    std::memset(mapped, 9, 96);
    client.EndBufferWrite(vb, 96);
    VertexChannelsLayout layout;
    layout.channels[0] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    VertexStreamSource stream;
    stream.buffer = vb;
    // Three 4-byte floats make the stride 12, logged as stream12.
    stream.stride = 12;
    DrawRange range;
    range.indexCount = 3;
    range.vertexCount = 3;
    client.DrawBuffers(ib, &stream, 1, &range, 1, client.GetVertexDeclaration(layout),
                       ShaderChannelsRecord());
    const std::vector<uint8_t> texels(16, 200);
    const TextureID texture = client.CreateTextureID();
    client.UploadTexture2D(texture, 2, texels.data(), texels.size(), 2, 2, 4, 1, 0, 0, 0);
    client.SetTextureName(texture, "");
    const GfxTextureBinding binding{0, 0, texture.m_ID};
    client.SetTextures(kShaderStageFragment, 1, &binding);
    // The buffers are deleted while their draw may still be waiting in the stream. That works
    // because commands run in order: the draw reaches the real device before either DeleteBuffer.
    client.DeleteBuffer(vb);
    client.DeleteBuffer(ib);
    client.EndFrame();
    client.PresentFrame();
}

TEST(ClientOperations, SerialAndThreadedClientsReachTheRealDeviceWithTheSameCalls)
{
    std::vector<std::string> logs[2];
    for (int threaded = 0; threaded < 2; ++threaded)
    {
        RecordingDeviceEnvironment environment;
        GfxDeviceClient* client = MakeClient(threaded != 0);
        RecordingDevice* real = RecordingDeviceEnvironment::Last();
        // Drops the notes from the client's creation, so the log starts with BeginFrame.
        real->ClearCalls();
        RunOperations(*client);
        // Without this wait the threaded log could be read while only part of the scene has run.
        Finish(*client);
        logs[threaded] = WorkCalls(*real);
        if (threaded != 0)
        {
            // Shows that the threaded run really used a second thread. Otherwise equal logs could
            // come from two runs on the same path.
            EXPECT_TRUE(real->SawOtherThread());
        }
        delete client;
    }
    // The two modes are compared with each other in full before either is held against the written
    // list.
    EXPECT_EQ(logs[0], logs[1]);
    const std::vector<std::string> expected = {"BeginFrame",
                                               "Clear(3)",
                                               "CreateBlendState(5)",
                                               "SetBlendState(5)",
                                               "SetViewport(0,0,64,32)",
                                               "SetWorldMatrix(3)",
                                               "CreateVertexBuffer",
                                               "CreateIndexBuffer",
                                               "UpdateBuffer(96)",
                                               "UpdateBuffer(6)",
                                               "BeginBufferWrite(0,96)",
                                               "EndBufferWrite(96)",
                                               "DrawBuffers(1,1,index,nodecl,stream12,r3)",
                                               "UploadTexture2D(11,16)",
                                               "SetTextureName(11,)",
                                               "SetTextures(1,11)",
                                               "DeleteBuffer",
                                               "DeleteBuffer",
                                               "EndFrame",
                                               "PresentFrame"};
    // The texture ID counter runs on across clients, so compare its calls by shape.
    ASSERT_EQ(logs[1].size(), expected.size());
    // Three of the 20 entries contain the text 11 and are skipped, so 17 are compared word for
    // word. The size check above keeps the index within both lists.
    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (expected[i].find("11") == std::string::npos)
        {
            EXPECT_EQ(logs[1][i], expected[i]) << i;
        }
    }
}

// A skinning reaches the real device with its arguments in order, the client's buffers replaced by the
// real ones, in both modes.
TEST(ClientOperations, SkinningReachesTheRealDeviceWithItsArguments)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "serial");
        RecordingDeviceEnvironment environment;
        GfxDeviceClient* client = MakeClient(threaded);
        RecordingDevice* real = RecordingDeviceEnvironment::Last();
        VertexBuffer* source = client->CreateVertexBuffer();
        VertexBuffer* skin = client->CreateVertexBuffer();
        VertexBuffer* destination = client->CreateVertexBuffer();
        GPUSkinPoseBuffer* poses = client->CreateGPUSkinPoseBuffer();
        VertexStreamSource stream;
        stream.buffer = source;
        stream.stride = 40;
        stream.offset = 8;
        // Waiting here before the log is cleared also keeps the creation calls out of the expected
        // list.
        Finish(*client); // the buffers exist on the real device
        real->ClearCalls();
        // The two calls differ in bone count, channel mask and last flag, so a swapped argument
        // shows in the log. Positions alone log as 1 in the second call, and positions with
        // tangents as 129, so tangents add 128.
        client->SkinOnGPU(stream, skin, poses, destination, 37, 2,
                          kSkinChannelPositions | kSkinChannelTangents, false);
        client->SkinOnGPU(stream, skin, poses, destination, 37, 4, kSkinChannelPositions, true);
        Finish(*client);
        // The recording device makes no pose buffers: the real pose buffer is none.
        EXPECT_EQ(WorkCalls(*real),
                  (std::vector<std::string>{"SkinOnGPU(source,40+8,skin,noposes,destination,37,2,129,queued)",
                                            "SkinOnGPU(source,40+8,skin,noposes,destination,37,4,1,last)"}));
        // The log names the buffers by role only. The pointers prove that the client's records
        // were replaced by the real objects behind them.
        const RecordingDevice::SkinBuffers given = real->LastSkin();
        EXPECT_EQ(given.source, GetRealVertexBuffer(source));
        EXPECT_EQ(given.skin, GetRealVertexBuffer(skin));
        EXPECT_EQ(given.destination, GetRealVertexBuffer(destination));
        // The equality checks above would also pass if the real buffers were all null. Two
        // different pointers rule that out.
        EXPECT_NE(given.skin, given.destination);
        // The client's record exists and must be deleted even though no real pose buffer was made
        // for it.
        client->DeleteGPUSkinPoseBuffer(poses);
        for (VertexBuffer* b : {source, skin, destination})
            client->DeleteBuffer(b);
        Finish(*client);
        delete client;
    }
}

TEST(ClientOperations, BufferWritesMapTheWholeBufferAndSendNothingForZeroBytes)
{
    RecordingDeviceEnvironment environment;
    GfxDeviceClient* client = MakeClient(true);
    RecordingDevice* real = RecordingDeviceEnvironment::Last();
    VertexBuffer* vb = client->CreateVertexBuffer();
    std::vector<uint8_t> zeros(48, 0);
    // This first update gives the buffer its 48 bytes, the size that the next write relies on.
    client->UpdateBuffer(vb, 0, 0, zeros.size(), zeros.data(), 0);
    // A size of 0 asks for everything from the offset to the end, here 48 bytes, so filling 48
    // bytes below stays within the mapping.
    uint8_t* mapped = static_cast<uint8_t*>(client->BeginBufferWrite(vb, 0, 0));
    ASSERT_NE(mapped, nullptr);
    std::memset(mapped, 9, 48);
    client->EndBufferWrite(vb, 48);
    client->BeginBufferWrite(vb, 0, 16);
    // Ending with 0 written bytes drops the whole write: the mapping of 16 bytes does not reach
    // the real device either.
    client->EndBufferWrite(vb, 0);
    Finish(*client);
    EXPECT_EQ(real->Count("BeginBufferWrite(0,48)"), 1u);
    // The shorter text counts writes of any range. One in total, together with the line above,
    // means that the second write sent nothing.
    EXPECT_EQ(real->Count("BeginBufferWrite"), 1u);
    client->DeleteBuffer(vb);
    delete client;
}

// A recorded sheet travels as a copy: the caller changes its sheet right after the call and the render
// thread still applies what it held then; an empty sheet neither records nor reaches the real device.
TEST(ClientOperations, PropertySheetsTravelInTheirFlatFormAndEmptyOnesRecordNothing)
{
    for (int threaded = 0; threaded < 2; ++threaded)
    {
        RecordingDeviceEnvironment environment;
        GfxDeviceClient* client = MakeClient(threaded != 0);
        RecordingDevice* real = RecordingDeviceEnvironment::Last();
        real->ClearCalls();
        ShaderPropertySheet sheet;
        const float red[4] = {0.25f, 0.0f, 0.0f, 1.0f};
        // The red component, 0.25 here and 0.75 later, is the mark that tells in the log which
        // state of the sheet was sent.
        sheet.SetVector(FastPropertyName("_Color"), red);
        sheet.SetFloat(FastPropertyName("_Cutoff"), 0.5f);
        client->SetShaderPropertiesCopied(sheet);
        const float blue[4] = {0.75f, 0.0f, 1.0f, 1.0f};
        // Changed after the call but before Finish, so a client that kept a reference instead of a
        // copy could send 0.75.
        sheet.SetVector(FastPropertyName("_Color"), blue);
        client->SetShaderPropertiesCopied(ShaderPropertySheet());
        Finish(*client);
        // The 2 counts the sheet's properties, one vector and one float, and 0.25 is the red
        // recorded with the call.
        EXPECT_EQ(1u, real->Count("SetShaderPropertiesCopied(2,0.25)")) << threaded;
        // The text has no closing bracket, so it matches an empty sheet whatever value is logged
        // after the count.
        EXPECT_EQ(0u, real->Count("SetShaderPropertiesCopied(0")) << threaded;
        EXPECT_EQ(0u, real->Count("SetShaderPropertiesCopied(2,0.75)")) << threaded;
        delete client;
    }
}

// The client's frame time is the main thread's work: the time its ring writer spent waiting for room is
// taken off at the end of the window (and the wait total starts again at 0 with the next window).
TEST(ClientOperations, FrameTimeLeavesOutTheWritersWaitForRoom)
{
    // The variable is static so that the clock function can read it without a capture.
    static float now = 0.0f;
    GfxDeviceStats::SetClockForTests([] { return now; });
    for (int threaded = 0; threaded < 2; ++threaded)
    {
        RecordingDeviceEnvironment environment;
        GfxDeviceClient* client = MakeClient(threaded != 0);
        // A leftover wait from before the window. If BeginFrameStats did not reset it, the 5
        // seconds would spoil the frame time.
        client->GetMainStream()->SetWriterSleepTime(5.0);
        now = 1.0f;
        client->BeginFrameStats();
        EXPECT_EQ(0.0, client->GetMainStream()->GetWriterSleepTime()) << threaded;
        // This wait falls inside the window and is the one to be taken off.
        client->GetMainStream()->SetWriterSleepTime(0.25);
        now = 2.0f;
        client->EndFrameStats();
        // The window runs from 1.0 to 2.0, so 1.0 second less the 0.25 of waiting leaves 0.75.
        EXPECT_FLOAT_EQ(0.75f, client->GetFrameStats().GetFrameTime()) << threaded;
        Finish(*client);
        delete client;
    }
    // The clock is shared by the whole process, so it is put back before other tests measure time.
    GfxDeviceStats::SetClockForTests(nullptr);
}

// Setting shaders marks a stage active when the program set on it runs as that stage; a program of stage
// type 6 also marks stages 1 and 2, and one whose back end gives no stage type counts for its own stage.
TEST(ClientOperations, SetShadersMarksTheStagesOfEachProgramsStageType)
{
    // Each row gives the stage type of the program on each stage and the stages that must be
    // active afterwards. In the third row a program of type 1 sits on stage 0 and one of type 0 on
    // stage 5: neither matches its place, so nothing becomes active. In the last row the type is
    // -1, and the place alone decides.
    const struct
    {
        const char* name;
        int32_t stageTypes[kShaderStageCount]; // -2: no program on the stage
        bool active[kShaderStageCount];
    } cases[] = {
        {"stage type 6 on stage 0", {6, -2, -2, -2, -2, -2}, {false, true, true, false, false, false}},
        {"own stages", {0, 1, -2, -2, 4, -2}, {true, true, false, false, true, false}},
        {"another stage's program", {1, -2, -2, -2, -2, 0}, {false, false, false, false, false, false}},
        {"no stage type", {-1, -1, -2, -2, -2, -1}, {true, true, false, false, false, true}},
    };
    for (int threaded = 0; threaded < 2; ++threaded)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (threaded ? " threaded" : " serial"));
            RecordingDeviceEnvironment environment;
            GfxDeviceClient* client = MakeClient(threaded != 0);
            GpuProgram stagePrograms[kShaderStageCount];
            GpuProgram* programs[kShaderStageCount] = {};
            const GpuProgramParameters* params[kShaderStageCount] = {};
            // Stages marked -2 keep a null program, which is how a caller leaves a stage empty.
            for (int32_t i = 0; i < kShaderStageCount; ++i)
                if (c.stageTypes[i] != -2)
                {
                    stagePrograms[i].SetStageType(c.stageTypes[i]);
                    programs[i] = &stagePrograms[i];
                }
            client->SetShadersMainThread(programs, params);
            // Read before Finish on purpose: the client must know its active stages on the main
            // thread without waiting for the render thread.
            for (int32_t i = 0; i < kShaderStageCount; ++i)
                EXPECT_EQ(c.active[i], client->IsShaderActive(i)) << i;
            // The programs live on this stack frame, so the render thread must be done with them
            // before the iteration ends.
            Finish(*client);
            delete client;
        }
}

// The shader runtime's value stream for the vertex program travels with the programs: the real device
// gets it right after they are set, in serial and threaded mode, and a draw without one sends none.
TEST(ClientOperations, TheVertexValueStreamReachesTheRealDeviceWithItsPrograms)
{
    for (int threaded = 0; threaded < 2; ++threaded)
    {
        SCOPED_TRACE(threaded ? "threaded" : "serial");
        RecordingDeviceEnvironment environment;
        GfxDeviceClient* client = MakeClient(threaded != 0);
        RecordingDevice* real = RecordingDeviceEnvironment::Last();
        // The recording device (a null device) takes no values, so neither does its client.
        EXPECT_FALSE(client->TakesProgramValues());
        real->ClearCalls();
        GpuProgram vertex, fragment;
        // The stage types are set to match the places in the array, so both programs count as
        // active on their own stage.
        vertex.SetStageType(kShaderStageVertex);
        fragment.SetStageType(kShaderStageFragment);
        GpuProgram* programs[kShaderStageCount] = {};
        programs[kShaderStageVertex] = &vertex;
        programs[kShaderStageFragment] = &fragment;
        const GpuProgramParameters* params[kShaderStageCount] = {};
        // The list ends with its end marker, which the recording device prints as end.
        const uint32_t words[] = {7, 42, 1065353216u, kValueStreamListEnd};
        // The size is given in bytes: four words of 4 bytes make 16.
        client->SetShadersAndValuesMainThread(programs, params, reinterpret_cast<const uint8_t*>(words),
                                              sizeof(words));
        // A null stream of size 0 and the call that takes no stream must behave alike, so neither
        // may add a SetProgramValues entry.
        client->SetShadersAndValuesMainThread(programs, params, nullptr, 0);
        client->SetShadersMainThread(programs, params);
        Finish(*client);
        const std::vector<std::string> calls = WorkCalls(*real);
        // The list is compared whole, so one entry for three calls proves that only the first
        // carried values.
        EXPECT_EQ(calls, (std::vector<std::string>{"SetProgramValues(7,42,1065353216,end)"}));
        delete client;
    }
}

TEST(ClientOperations, GettersAnswerFromTheMirrors)
{
    RecordingDeviceEnvironment environment;
    GfxDeviceClient* client = MakeClient(true);
    EXPECT_FALSE(client->IsScissorEnabled());
    // Setting a rectangle also switches the scissor on. The getters are asked without a Finish, so
    // their answers come from the main thread's own copies.
    client->SetScissorRect(RectInt{1, 2, 3, 4});
    EXPECT_TRUE(client->IsScissorEnabled());
    EXPECT_EQ(client->GetScissorRect(), (RectInt{1, 2, 3, 4}));
    client->DisableScissor();
    EXPECT_FALSE(client->IsScissorEnabled());
    client->SetWireframe(true);
    EXPECT_TRUE(client->GetWireframe());
    // The current value of the invert flag records nothing.
    StreamBuffer& main = *client->GetMainStream();
    // The write position measures recording: a command takes at least its 4-byte word, so an
    // unmoved position means that nothing was written.
    const int32_t before = main.GetWritePosition();
    client->SetInvertProjectionMatrix(false);
    client->SetStereoTarget(0);
    EXPECT_EQ(main.GetWritePosition(), before);
    delete client;
}

TEST(ClientSynchronisation, FencesCountFromOneAndWrapPastZero)
{
    RecordingDeviceEnvironment environment;
    CapturedConsole console;
    GfxDeviceClient* client = MakeClient(true);
    // Asking for the next fence does not use it up: the first insert below still returns 1.
    EXPECT_EQ(client->GetNextCPUFence(), 1u);
    EXPECT_EQ(client->InsertCPUFence(), 1u);
    EXPECT_EQ(client->InsertCPUFence(), 2u);
    EXPECT_EQ(client->InsertCPUFence(), 3u);
    client->WaitOnCPUFence(3);
    // The signed difference keeps the comparison right across the wrap. With 1 passed, fence
    // 0xFFFFFFFF gives 1 - 0xFFFFFFFF = 2, which is not negative, so it counts as passed.
    EXPECT_GE((int32_t)(client->GetWorker()->GetPassedFence() - 3u), 0);
    // Fence 4 was not inserted, so a real wait would not end. The call logs the message and
    // returns.
    client->WaitOnCPUFence(4);
    EXPECT_TRUE(console.Contains("CPU fence is invalid or very old!"));
    // Near the top of the counter: both sides wrap to 1.
    client->SetLastCPUFenceForTests(0xFFFFFFFFu);
    // The render thread must be idle before the test overwrites the worker's own counter.
    Finish(*client);
    client->GetWorker()->SetPassedFenceForTests(0xFFFFFFFFu);
    // The counter goes from 0xFFFFFFFF to 1 and skips 0.
    EXPECT_EQ(client->GetNextCPUFence(), 1u);
    EXPECT_EQ(client->InsertCPUFence(), 1u);
    client->WaitOnCPUFence(1);
    EXPECT_EQ(client->GetWorker()->GetPassedFence(), 1u);
    // The difference 1 - 0xFFFFFFF0 is 17, so the old fence counts as passed although its number
    // is larger.
    client->WaitOnCPUFence(0xFFFFFFF0u); // long passed: no wait
    delete client;
}

TEST(ClientSynchronisation, NestedOwnershipHandsTheDeviceOverOnce)
{
    RecordingDeviceEnvironment environment;
    GfxDeviceClient* client = MakeClient(true);
    RecordingDevice* real = RecordingDeviceEnvironment::Last();
    real->ClearCalls();
    // The first acquire takes the device from the render thread; the second only deepens the
    // nesting.
    client->AcquireThreadOwnership();
    client->AcquireThreadOwnership();
    EXPECT_FALSE(client->IsSerializing());
    client->SetViewport(RectInt{0, 0, 2, 2}); // straight to the device on this thread
    // The call is already on the device without a Finish, and it was made by this thread.
    EXPECT_EQ(real->LastCallThread(), std::this_thread::get_id());
    client->ReleaseThreadOwnership();
    // One of the two acquires is still open, so calls must go on reaching the device directly.
    EXPECT_FALSE(client->IsSerializing());
    client->ReleaseThreadOwnership();
    EXPECT_TRUE(client->IsSerializing());
    const std::vector<std::string> expected = {"ReleaseThreadOwnership", "AcquireThreadOwnership",
                                               "SetViewport(0,0,2,2)", "ReleaseThreadOwnership",
                                               "AcquireThreadOwnership"};
    // Two acquires and two releases leave one hand-over in each direction, with the viewport call
    // between them.
    EXPECT_EQ(real->Calls(), expected);
    delete client;
}

TEST(ClientSynchronisation, SynchronousOperationsAnswerWhatTheRenderThreadStored)
{
    RecordingDeviceEnvironment environment;
    GfxDeviceClient* client = MakeClient(true);
    // 4 by 4 pixels of 4 bytes need 64 bytes.
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    // No Finish is needed here: the call itself waits, and its result is what the render thread
    // stored.
    EXPECT_TRUE(client->ReadbackImage(0, 0, 4, 4, pixels.data()));
    // The value has bits in both halves, so an answer cut to 32 bits would differ.
    EXPECT_EQ(client->CreateSparseTexture(client->CreateTextureID(), 8, 8, 4, 1), 0x0000000100000001ull);
    delete client;
}

TEST(ClientSynchronisation, BlockingOperationsAreRefusedWhileAListRecords)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded);
        RecordingDeviceEnvironment environment;
        CapturedConsole console;
        GfxDeviceClient* client = MakeClient(threaded);
        ASSERT_TRUE(client->BeginRecording());
        std::vector<uint8_t> pixels(16, 0);
        // Recorded commands run only when their list is called, so there would be no answer to
        // wait for. The serial client refuses as well, which keeps both modes alike.
        EXPECT_FALSE(client->ReadbackImage(0, 0, 2, 2, pixels.data()));
        EXPECT_TRUE(console.Contains("ReadbackImage waits for the render thread")) << console.Text();
        ThreadedDisplayList* list = nullptr;
        // The refused call must leave the recording intact, so it can still be closed and give a
        // list.
        EXPECT_TRUE(client->EndRecording(&list));
        ASSERT_NE(list, nullptr);
        // The list is counted and carries its own memory label, so the reference is dropped with
        // Release and not with delete.
        list->Release();
        delete client;
    }
}

// GPU programs made on another thread go through the worker's queue, never the ring, and are served while
// the main thread writes nothing.
TEST(ClientSynchronisation, ProgramsCreatedOnJobThreadsAreServedWithoutTheRing)
{
    RecordingDeviceEnvironment environment;
    GfxDeviceClient* client = MakeClient(true);
    RecordingDevice* real = RecordingDeviceEnvironment::Last();
    // With the stream drained and the main thread writing nothing, any later change of the
    // position would come from the jobs.
    Finish(*client);
    const int32_t before = client->GetMainStream()->GetWritePosition();
    // Sized before the threads start and written one slot per job, so the jobs need no lock among
    // themselves.
    std::vector<GpuProgram*> results(4, nullptr);
    std::vector<std::thread> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.emplace_back(
            [&, i]
            {
                // Zeroed memory with generous alignment is passed as the parameters.
                alignas(64) unsigned char storage[256] = {};
                results[(size_t)i] =
                    client->CreateGpuProgram(i + 1, "job", *reinterpret_cast<GpuProgramParameters*>(storage));
            });
    // The results may be read only after the joins, which also order the jobs' writes before the
    // checks.
    for (std::thread& job : jobs)
        job.join();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(results[(size_t)i], reinterpret_cast<GpuProgram*>(static_cast<uintptr_t>(0x1000 + i + 1)));
    EXPECT_EQ(client->GetMainStream()->GetWritePosition(), before);
    EXPECT_EQ(real->Count("CreateGpuProgram("), 4u);
    // The main thread's own request goes through 10168 in the main stream.
    alignas(64) unsigned char storage[256] = {};
    EXPECT_NE(client->CreateGpuProgram(9, "main", *reinterpret_cast<GpuProgramParameters*>(storage)),
              nullptr);
    // The main thread's request adds just the 4-byte command word; its arguments do not travel in
    // the stream.
    EXPECT_EQ(client->GetMainStream()->GetWritePosition(), before + 4);
    delete client;
}

TEST(ClientOperations, LargeBufferDataIsChunkedAboveHalfTheRing)
{
    struct Case
    {
        int32_t size;
        int32_t dataBytes; // what the data takes in the ring after the payload
    };
    // 4194305 bytes: a length word, 1024 chunks of 4096 and one of 1 (padded to 4), each with its marker.
    for (const Case& c : {Case{4194304, 4194304}, Case{4194305, 4 + 1024 * 4100 + 8}})
    {
        SCOPED_TRACE(c.size);
        RecordingDeviceEnvironment environment;
        GfxDeviceClient* client = MakeClient(true);
        RecordingDevice* real = RecordingDeviceEnvironment::Last();
        VertexBuffer* vb = client->CreateVertexBuffer();
        std::vector<uint8_t> data((size_t)c.size);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = (uint8_t)(i * 31 + 7);
        StreamBuffer& main = *client->GetMainStream();
        const int32_t start = main.GetWritePosition();
        client->UpdateBuffer(vb, 0, 0, data.size(), data.data(), 0);
        // The payload starts on an 8-byte boundary after the 4-byte command word. From a start
        // divisible by 8 that takes 4 bytes of padding, from one that leaves 4 it takes none.
        const int32_t gap = ((start + 4) & 7) != 0 ? 4 : 0;
        // The parts are command word, padding, 32-byte payload and data. For the first case from a
        // start divisible by 8 that is 4 + 4 + 32 + 4194304 = 4194344.
        EXPECT_EQ(main.GetWritePosition() - start, 4 + gap + 32 + c.dataBytes);
        Finish(*client);
        EXPECT_EQ(real->LastUpdateChecksum(), Checksum(data.data(), data.size()));
        client->DeleteBuffer(vb);
        delete client;
    }
}
} // namespace

namespace
{
// Atomic because jobs may run on several threads at once.
std::atomic<int32_t> g_GeometryJobsRun{0};
// Writes the byte its user data points at over the job's mapped vertices.
void FillGeometryJob(GeometryJobData* data)
{
    // The 16 bytes are the vertexSize that the test gives each job; a larger fill would run into
    // the next job's range.
    if (data->vertexData != nullptr && data->userData != nullptr)
        std::memset(data->vertexData, *static_cast<const uint8_t*>(data->userData), 16);
    // Counted even when nothing was mapped, so the total tells that a job ran, not that it wrote.
    g_GeometryJobsRun.fetch_add(1);
}
} // namespace

// Geometry jobs through both clients: the caller gets a handle per job at once, a handle ends its job once
// (a second end, or an end after ending them all, reaches nothing), and ending them all closes what is left.
TEST(ClientGeometryJobs, HandlesEndTheirJobOnceAndStaleHandlesDoNothing)
{
    for (int threaded = 0; threaded < 2; ++threaded)
    {
        RecordingDeviceEnvironment environment;
        GfxDeviceClient* client = MakeClient(threaded != 0);
        RecordingDevice* real = RecordingDeviceEnvironment::Last();
        VertexBuffer* vb = client->CreateVertexBuffer();
        std::vector<uint8_t> zeros(48, 0);
        // The buffer gets 48 bytes, room for three jobs of 16 at offsets 0, 16 and 32.
        client->UpdateBuffer(vb, 0, 0, zeros.size(), zeros.data(), 0);
        const uint8_t marks[3] = {1, 2, 3};
        GeometryJobInstruction jobs[3];
        for (int i = 0; i < 3; ++i)
        {
            jobs[i].vertexBuffer = vb;
            jobs[i].vertexOffset = (size_t)i * 16;
            jobs[i].vertexSize = 16;
            // The jobs read their mark through this pointer, so the array must outlive them. The
            // Finish calls below come before it leaves scope.
            jobs[i].data.userData = const_cast<uint8_t*>(&marks[i]);
        }
        g_GeometryJobsRun = 0;
        real->ClearCalls();
        client->ScheduleGeometryJobs(&FillGeometryJob, jobs, 3);
        // Scheduling writes each handle back into its instruction. Zero is not a handle, and
        // neighbours must differ.
        const uint32_t first = jobs[0].fence, second = jobs[1].fence, third = jobs[2].fence;
        EXPECT_NE(first, 0u) << threaded;
        EXPECT_NE(first, second) << threaded;
        EXPECT_NE(second, third) << threaded;

        client->EndGeometryJob(first);
        // Taken after the first end, so the position moves again only if the repeated end records
        // a command.
        const int32_t afterEnd = client->GetCurrentStream()->GetWritePosition();
        client->EndGeometryJob(first);
        EXPECT_EQ(client->GetCurrentStream()->GetWritePosition(), afterEnd) << threaded;
        Finish(*client);
        // All three have run although only one was ended: ending a job closes its write and does
        // not start it.
        EXPECT_EQ(g_GeometryJobsRun.load(), 3) << threaded;
        // Offset 16 and size 16 belong to the second job alone, so this shows that each job mapped
        // its own range.
        EXPECT_EQ(real->Count("BeginBufferWrite(16,16)"), 1u) << threaded;
        // Only the first job has been ended, so only one of the three writes is closed so far.
        EXPECT_EQ(real->Count("EndBufferWrite(16)"), 1u) << threaded;
        // Threaded, the jobs were scheduled on the render thread, which still holds the two running.
        EXPECT_EQ(client->GetWorker()->GetClientGeometryJobCount(), threaded != 0 ? 2u : 0u);

        // Closes the second and third job, which makes the two ends that follow stale.
        client->EndAllGeometryJobs();
        client->EndGeometryJob(second);
        client->EndGeometryJob(third);
        Finish(*client);
        // One end from the first job and two from ending them all make 3; a stale handle that
        // still worked would raise the count.
        EXPECT_EQ(real->Count("EndBufferWrite(16)"), 3u) << threaded;
        EXPECT_FALSE(client->IsGeometryJobLive(second)) << threaded;
        // The worker has let go of the jobs as well, so nothing is left running when the buffer is
        // deleted.
        EXPECT_EQ(client->GetWorker()->GetClientGeometryJobCount(), 0u) << threaded;
        client->DeleteBuffer(vb);
        delete client;
    }
}
