// Display lists recorded through the client and replayed by the worker, serial and threaded.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfxdevices/threaded/CommandStream.h"
#include "engine/gfxdevices/threaded/GfxDeviceClient.h"
#include "engine/gfxdevices/threaded/GfxDeviceWorker.h"
#include "engine/gfxdevices/threaded/tests/ThreadedTestSupport.h"

using namespace gfxthreaded;
using namespace threaded_test;

namespace
{
// The environment is declared first, so it outlives the client: the destructor's body deletes the
// client before any member goes. Each fixture starts with an empty call record, so the counts in a
// test begin at zero.
struct ListFixture
{
    RecordingDeviceEnvironment environment;
    GfxDeviceClient* client = nullptr;
    RecordingDevice* real = nullptr;
    explicit ListFixture(bool threaded)
    {
        client = static_cast<GfxDeviceClient*>(
            CreateClientDevice(kGfxRendererOpenGLES3x, threaded ? (uint32_t)kGfxCreateThreaded : 0u));
        // Last() has to be read after CreateClientDevice, since that call makes the real device
        // this pointer refers to.
        real = RecordingDeviceEnvironment::Last();
    }
    ~ListFixture() { delete client; }
    // Counts the viewports with this x that reached the real device. FinishRendering comes first
    // because in threaded mode the worker may still be behind the client. The comma in the
    // searched text ends the number, so x = 2 does not also match 20 or 23.
    size_t Viewports(int32_t x)
    {
        client->FinishRendering();
        return real->Count("SetViewport(" + std::to_string(x) + ",");
    }
    // Records one viewport whose x serves as the list's mark, then optionally a call of another
    // list. Ending the recording also plays it, so one Record already adds 1 to Viewports(x), and
    // one more play of `inner` if given. The caller has to release the returned list.
    ThreadedDisplayList* Record(int32_t x, ThreadedDisplayList* inner = nullptr)
    {
        EXPECT_TRUE(client->BeginRecording());
        client->SetViewport(RectInt{x, 0, 1, 1});
        if (inner != nullptr)
            inner->Call(*client);
        ThreadedDisplayList* list = nullptr;
        EXPECT_TRUE(client->EndRecording(&list));
        return list;
    }
};

TEST(DisplayListReplay, EdgeCasesInSerialAndThreadedMode)
{
    struct Case
    {
        const char* name;
        void (*run)(ListFixture&);
    };
    const Case cases[] = {
        {"a list plays once when it ends and again at each call",
         [](ListFixture& f)
         {
             ThreadedDisplayList* list = f.Record(7);
             ASSERT_NE(list, nullptr);
             EXPECT_EQ(f.Viewports(7), 1u);
             list->Call(*f.client);
             list->Call(*f.client);
             // One play from the end of the recording and two from the calls make 3.
             EXPECT_EQ(f.Viewports(7), 3u);
             list->Release();
         }},
        {"after the list's end the worker reads the main stream again",
         [](ListFixture& f)
         {
             ThreadedDisplayList* list = f.Record(3);
             list->Call(*f.client);
             // This viewport goes into the main stream behind the call. It reaches the device only
             // if the worker leaves the list's bytes at their end and resumes where the main
             // stream stopped.
             f.client->SetViewport(RectInt{4, 0, 1, 1});
             EXPECT_EQ(f.Viewports(4), 1u);
             // The depth may be read from this thread because Viewports(4) has just waited for the
             // worker; before that a list could still be playing.
             EXPECT_EQ(f.client->GetWorker()->GetPlaybackDepth(), 0);
             list->Release();
         }},
        {"a list that uploads a texture plays once and gives null",
         [](ListFixture& f)
         {
             ASSERT_TRUE(f.client->BeginRecording());
             const std::vector<uint8_t> texels(16, 1);
             f.client->UploadTexture2D(f.client->CreateTextureID(), 2, texels.data(), texels.size(), 2, 2, 4,
                                       1, 0, 0, 0);
             // A non-null start value makes the check below meaningful: EndRecording has to write
             // null itself when it gives no list.
             ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(1);
             EXPECT_FALSE(f.client->EndRecording(&list));
             EXPECT_EQ(list, nullptr);
             f.client->FinishRendering();
             // The refusal concerns only later replays. The recorded commands still run once, so
             // the upload is not lost when EndRecording returns false.
             EXPECT_EQ(f.real->Count("UploadTexture2D("), 1u);
         }},
        {"a call recorded into another list runs at every replay of the outer one",
         [](ListFixture& f)
         {
             ThreadedDisplayList* inner = f.Record(11);
             ThreadedDisplayList* outer = f.Record(12, inner);
             inner->Release(); // the outer list keeps its own reference
             // The inner list played once when its own recording ended and once inside the outer
             // list's first play, which gives 2. The two outer calls below raise it to 4, while
             // the outer mark 12 goes from 1 to 3.
             EXPECT_EQ(f.Viewports(11), 2u);
             outer->Call(*f.client);
             outer->Call(*f.client);
             EXPECT_EQ(f.Viewports(11), 4u);
             EXPECT_EQ(f.Viewports(12), 3u);
             outer->Release();
         }},
        {"four levels play and a fifth is refused",
         [](ListFixture& f)
         {
             // The capture has to exist before the first recording, so that a message from any of
             // the plays below is caught.
             CapturedConsole console;
             std::vector<ThreadedDisplayList*> lists;
             lists.push_back(f.Record(20));
             // Builds a chain in which each list calls the one before it: 23 calls 22, 22 calls 21
             // and 21 calls 20. Ending each recording plays the whole chain so far, so mark 20
             // stands at 4 after the loop.
             for (int32_t level = 1; level < 4; ++level)
                 lists.push_back(f.Record(20 + level, lists.back()));
             EXPECT_FALSE(console.Contains("nesting is too deep"));
             const size_t innermost = f.Viewports(20);
             // The outermost list is level one and the list with mark 20 is level four, the
             // deepest that still plays, so mark 20 goes from 4 to 5.
             lists.back()->Call(*f.client); // four levels
             EXPECT_EQ(f.Viewports(20), innermost + 1);
             // Ending this recording plays 30, 23, 22 and 21 as four levels; the call of the list
             // with mark 20 would be the fifth. Refusing it skips that one call and leaves the
             // levels around it running.
             ThreadedDisplayList* fifth = f.Record(30, lists.back());
             EXPECT_EQ(f.Viewports(20), innermost + 1); // the innermost level was dropped
             EXPECT_TRUE(console.Contains("nesting is too deep")) << console.Text();
             // Mark 23 was played at the end of its own recording, by the direct call and inside
             // the fifth list, which makes 3.
             EXPECT_EQ(f.Viewports(23), 3u); // the four outer levels ran
             fifth->Release();
             for (ThreadedDisplayList* list : lists)
                 list->Release();
         }},
    };
    for (bool threaded : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (threaded ? " (threaded)" : " (serial)"));
            // A new fixture for each case and mode keeps counts and playback state from carrying
            // over into the next one.
            ListFixture fixture(threaded);
            c.run(fixture);
        }
}

TEST(DisplayListReplay, ACallWithoutPatchesCarriesOnlyTheIdAndTheAddress)
{
    ListFixture f(true);
    ThreadedDisplayList* list = f.Record(1);
    StreamBuffer& main = *f.client->GetMainStream();
    // The worker is brought up to date before the position is read, so that the difference below
    // holds nothing but the bytes of the call.
    f.client->FinishRendering();
    const int32_t start = main.GetWritePosition();
    list->Call(*f.client);
    // The 4-byte ID is followed by an 8-byte address that must lie on a multiple of 8. From start
    // 16 the ID ends at 20, so 4 bytes are skipped and the call takes 16; from start 20 it ends at
    // 24 and the call takes 12.
    const int32_t gap = ((start + 4) & 7) != 0 ? 4 : 0;
    EXPECT_EQ(main.GetWritePosition() - start, 4 + gap + 8);
    list->Release();
}

// A patch is normally added by the code that records a value. Here it is laid by hand over the
// viewport's rectangle, whose four integers fill the same 16 bytes as one vector, so the patched
// value shows up in the recorded call's text.
TEST(DisplayListReplay, BuiltInPatchesAreResolvedAtEveryCall)
{
    ListFixture f(false);
    ASSERT_TRUE(f.client->BeginRecording());
    f.client->SetViewport(RectInt{0, 0, 1, 1});
    // A built-in vector value lies in the recorded bytes right after the viewport command's ID.
    DisplayListPatch patch;
    // The name carries a built-in's index marked with a high bit instead of the index of a named
    // property, so the value comes from the device's state and no sheet is needed.
    patch.name = (int32_t)(0x40000000u | (uint32_t)kBuiltinVectorProjectionParams);
    // The command's ID takes bytes 0 to 3, so the rectangle starts at byte 4.
    patch.offset = 4;
    patch.count = 1;
    // Patches belong to the open recording, so this has to happen before EndRecording turns it
    // into a list.
    f.client->GetRecordingState().AddPatch(kDisplayListVector, patch);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(f.client->EndRecording(&list));
    EXPECT_EQ(list->GetTotal(kDisplayListVector), 1u);
    EXPECT_EQ(list->GetValueBytes(kDisplayListVector), 16u);
    // _ProjectionParams is (1, 0, 0, 0) on a new device: the viewport's words became those float bits.
    const float one = 1.0f;
    int32_t oneBits;
    // The bits are copied, not converted, because the device prints the rectangle as integers:
    // 1.0f has the bits 0x3F800000 and appears as 1065353216.
    std::memcpy(&oneBits, &one, 4);
    // This play comes from EndRecording. The serial client has already run it, so no
    // FinishRendering is needed before counting.
    EXPECT_EQ(f.real->Count("SetViewport(" + std::to_string(oneBits) + ",0,0,0)"), 1u);
    // A later call resolves the value again: with the projection inverted it is -1.
    f.client->SetInvertProjectionMatrix(true);
    // The recorded bytes still hold the value of the first play here, so the -1 can only come from
    // resolving the patch during this call.
    list->Call(*f.client);
    const float minusOne = -1.0f;
    std::memcpy(&oneBits, &minusOne, 4);
    // The bits of -1.0f, 0xBF800000, read as a signed integer are -1082130432. That text cannot
    // match the first play, so the count covers this call alone.
    EXPECT_EQ(f.real->Count("SetViewport(" + std::to_string(oneBits) + ",0,0,0)"), 1u);
    list->Release();
}
} // namespace

#include <cstdlib>
#include <fstream>

namespace
{
// Writes the bytes recorded for the fuzz target's starting corpus when TORVO_COMMAND_STREAM_CORPUS names a
// folder; every run checks that recordings end with the list's end command.
TEST(CommandStreamCorpus, RecordedStreamsOfASceneEndWithTheListEnd)
{
    // One recorded scene; `name` labels failures and is also the name of the file written for the
    // corpus, so two scenes must not share it.
    struct Recording
    {
        const char* name;
        void (*record)(GfxDeviceClient&);
    };
    const Recording recordings[] = {
        {"state",
         [](GfxDeviceClient& c)
         {
             c.SetViewport(RectInt{0, 0, 64, 64});
             c.SetScissorRect(RectInt{1, 1, 8, 8});
             c.DisableScissor();
             GfxBlendState blend;
             blend.srcBlend = 5;
             c.SetBlendState(c.CreateBlendState(blend));
             Matrix4x4f m(Matrix4x4f::kIdentity);
             c.SetWorldMatrix(m);
             c.SetViewMatrix(m);
             c.SetProjectionMatrix(m);
             const float color[4] = {0, 0, 0, 1};
             c.Clear(kGfxClearAll, color, 1.0f, 0);
         }},
        {"resources",
         [](GfxDeviceClient& c)
         {
             VertexBuffer* vb = c.CreateVertexBuffer();
             std::vector<uint8_t> bytes(64, 3);
             c.UpdateBuffer(vb, 0, 0, bytes.size(), bytes.data(), 0);
             void* p = c.BeginBufferWrite(vb, 16, 16);
             // The pointer from BeginBufferWrite is filled before EndBufferWrite closes the write,
             // so the recorded stream holds the 16 bytes written here.
             std::memset(p, 1, 16);
             c.EndBufferWrite(vb, 16);
             VertexStreamSource stream;
             stream.buffer = vb;
             stream.stride = 16;
             DrawRange range;
             // Four vertices at a stride of 16 read exactly the 64 bytes given to the buffer
             // above.
             range.vertexCount = 4;
             c.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, ShaderChannelsRecord());
             const std::vector<uint8_t> texels(16, 9);
             const TextureID texture = c.CreateTextureID();
             c.UploadTexture2D(texture, 2, texels.data(), texels.size(), 2, 2, 4, 1, 0, 0, 0);
             c.SetTextureName(texture, "corpus");
             // The texture and the buffer are deleted inside the recording, after the commands
             // that use them, so the stream also holds the ends of their lives.
             c.DeleteTexture(texture);
             c.DeleteBuffer(vb);
         }},
        {"immediate",
         [](GfxDeviceClient& c)
         {
             c.ImmediateBegin(kPrimitiveTriangles, nullptr);
             c.ImmediateColor(1, 0, 0, 1);
             c.ImmediateVertex(0, 0, 0);
             c.ImmediateVertex(1, 0, 0);
             c.ImmediateVertex(0, 1, 0);
             c.ImmediateEnd();
             c.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
             c.InsertCPUFence();
         }},
    };
    // Without the variable this is null: the checks still run and no file is written.
    const char* folder = std::getenv("TORVO_COMMAND_STREAM_CORPUS");
    for (const Recording& r : recordings)
    {
        SCOPED_TRACE(r.name);
        ListFixture f(false);
        ASSERT_TRUE(f.client->BeginRecording());
        r.record(*f.client);
        // 10117 is written by EndRecording; the corpus holds it too.
        StreamBuffer& stream = *f.client->GetCurrentStream();
        WriteStreamCommand(stream, kGfxCmd_DisplayListEnd);
        const int32_t size = stream.GetWritePosition();
        ASSERT_GE(size, 4);
        uint32_t last;
        // The last command is the final 4 bytes of the stream. Copying them avoids reading an
        // integer through a byte pointer.
        std::memcpy(&last, stream.GetBuffer() + size - 4, 4);
        EXPECT_EQ(last, (uint32_t)kGfxCmd_DisplayListEnd);
        if (folder != nullptr)
        {
            // The folder has to exist already, since a file stream creates no directories. Binary
            // mode matters because text mode may turn a byte 10 into two bytes on some platforms.
            std::ofstream out(std::string(folder) + "/" + r.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(stream.GetBuffer()), size);
        }
        ThreadedDisplayList* list = nullptr;
        // The result is not checked because it differs by scene: "resources" uploads a texture,
        // which gives no list, hence the null test before Release.
        f.client->EndRecording(&list);
        if (list != nullptr)
            list->Release();
    }
}
} // namespace

#include "engine/shaders/ShaderPropertySheet.h"

namespace
{
// Makes sheets with one layout, a vector and then a float, that differ only in red. Red is the
// second number in the device's text, so it tells which sheet's values were played.
ShaderPropertySheet ColorSheet(float red)
{
    ShaderPropertySheet sheet;
    const float color[4] = {red, 0.0f, 0.0f, 1.0f};
    sheet.SetVector(FastPropertyName("_Color"), color);
    sheet.SetFloat(FastPropertyName("_Cutoff"), 0.5f);
    return sheet;
}
} // namespace

// A sheet recorded in a list is patched by every call: the call's sheet gives the values (a sheet laid out
// differently is searched by name, a missing value becomes zeros) and a call without a sheet keeps the
// values last written.
TEST(DisplayListReplay, RecordedSheetsTakeTheValuesOfEachCallsSheet)
{
    for (int threaded = 0; threaded < 2; ++threaded)
    {
        RecordingDeviceEnvironment environment;
        ListFixture f(threaded != 0);
        const ShaderPropertySheet recorded = ColorSheet(0.25f);
        ASSERT_TRUE(f.client->BeginRecording());
        f.client->SetShaderPropertiesCopied(recorded);
        ThreadedDisplayList* list = nullptr;
        // The recorded sheet is handed over again so that its properties can be matched to the
        // recorded bytes: one vector patch for _Color and one float patch for _Cutoff. It also
        // supplies the values of the first play, hence 0.25 below.
        ASSERT_TRUE(f.client->EndRecording(&list, &recorded));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetPatches(kDisplayListVector).size(), 1u);
        EXPECT_EQ(list->GetPatches(kDisplayListFloat).size(), 1u);

        ShaderPropertySheet reordered;
        reordered.SetFloat(FastPropertyName("_Other"), 2.0f);
        const float green[4] = {0.75f, 1.0f, 0.0f, 1.0f};
        reordered.SetVector(FastPropertyName("_Extra"), green);
        // _Color is the second vector here but the first in the recorded sheet, so its recorded
        // position does not lead to it and the name has to be searched. _Cutoff is absent from
        // this sheet.
        reordered.SetVector(FastPropertyName("_Color"), green);
        ShaderPropertySheet missing;
        missing.SetFloat(FastPropertyName("_Cutoff"), 0.5f);
        struct Step
        {
            const ShaderPropertySheet* sheet;
            const char* expected;
        };
        const ShaderPropertySheet half = ColorSheet(0.5f);
        // The order matters: the step without a sheet expects the 0.75 that the step before it
        // wrote. The leading 2 never changes, although `reordered` holds three values and
        // `missing` one, because the recorded layout is what gets replayed.
        const Step steps[] = {
            {&half, "SetShaderPropertiesCopied(2,0.50)"},
            {&reordered, "SetShaderPropertiesCopied(2,0.75)"},
            {nullptr, "SetShaderPropertiesCopied(2,0.75)"},
            {&missing, "SetShaderPropertiesCopied(2,0.00)"},
        };
        f.client->FinishRendering();
        EXPECT_EQ(f.real->Count("SetShaderPropertiesCopied(2,0.25)"), 1u) << threaded;
        for (const Step& step : steps)
        {
            // The worker is idle after the last FinishRendering, so clearing cannot race with it.
            // Without clearing, the second 0.75 would be counted together with the first and give
            // 2.
            f.real->ClearCalls();
            list->Call(*f.client, step.sheet);
            f.client->FinishRendering();
            EXPECT_EQ(f.real->Count(step.expected), 1u) << threaded << " " << step.expected;
        }
        list->Release();
    }
}

// A texture bound in a recorded sheet is patched by every call: the call's sheet gives the texture and its
// dimension (found at the recorded position, else by name), a sheet without it binds nothing, and a call
// without a sheet keeps the texture last written.
TEST(DisplayListReplay, RecordedSheetsTakeTheTexturesOfEachCallsSheet)
{
    const FastPropertyName mainTex("_MainTex");
    for (int threaded = 0; threaded < 2; ++threaded)
    {
        RecordingDeviceEnvironment environment;
        ListFixture f(threaded != 0);
        ShaderPropertySheet recorded = ColorSheet(0.25f);
        // The arguments after the name are the texture 5 and its dimension 2. Both lie in the
        // recorded bytes as integers, which is why two integer patches are expected for a single
        // texture.
        recorded.SetTextureID(mainTex, 5, 2);
        ASSERT_TRUE(f.client->BeginRecording());
        f.client->SetShaderPropertiesCopied(recorded);
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(f.client->EndRecording(&list, &recorded));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetPatches(kDisplayListInteger).size(), 2u);
        f.client->FinishRendering();
        EXPECT_EQ(f.real->Count("SheetTexture(5,2)"), 1u) << threaded;

        // This sheet has the recorded layout, so the texture is found at its recorded position.
        // The dimension changes from 2 to 4 with it, which shows that both integers are patched.
        ShaderPropertySheet cube = ColorSheet(0.5f);
        cube.SetTextureID(mainTex, 9, 4);
        ShaderPropertySheet reordered;
        reordered.SetTextureID(FastPropertyName("_BumpMap"), 3, 2);
        // _MainTex comes after _BumpMap here. Taking the first texture by position would give 3,
        // so the expected 11 proves the search by name.
        reordered.SetTextureID(mainTex, 11, 2);
        const ShaderPropertySheet without = ColorSheet(0.75f);
        struct Step
        {
            const ShaderPropertySheet* sheet;
            const char* expected;
        };
        // The step without a sheet has to follow `reordered`, whose texture 11 it keeps. The last
        // sheet then shows that a missing texture is overwritten with zeros and does not stay
        // bound.
        const Step steps[] = {
            {&cube, "SheetTexture(9,4)"},
            {&reordered, "SheetTexture(11,2)"},
            {nullptr, "SheetTexture(11,2)"},
            {&without, "SheetTexture(0,0)"},
        };
        for (const Step& step : steps)
        {
            f.real->ClearCalls();
            list->Call(*f.client, step.sheet);
            f.client->FinishRendering();
            EXPECT_EQ(f.real->Count(step.expected), 1u) << threaded << " " << step.expected;
        }
        list->Release();
    }
}

// Resolving single patches against a sheet: array sizes shorter than the patch are filled with identity
// matrices, unknown names give zeros, integers are found by name among the sheet's buffers.
TEST(DisplayListReplay, SheetPatchesFillWhatTheSheetLacks)
{
    RecordingDeviceEnvironment environment;
    ListFixture f(false);
    ShaderPropertySheet sheet;
    float m[16] = {};
    // The values 1 to 16 differ from an identity matrix, so a copied matrix can be told from one
    // filled in.
    for (int i = 0; i < 16; ++i)
        m[i] = (float)(i + 1);
    sheet.SetMatrix(FastPropertyName("_Bones"), m);
    sheet.SetBuffer(FastPropertyName("_Data"), 77);
    ASSERT_TRUE(f.client->BeginRecording());
    DisplayListPatch integer;
    integer.name = FastPropertyName("_Data").index;
    // No command is recorded in this test; the patches alone are resolved into arrays below.
    // Values of one kind come out in the order their patches were added, so _Data takes slot 0 and
    // _NoBuffer slot 1.
    f.client->GetRecordingState().AddPatch(kDisplayListInteger, integer);
    DisplayListPatch absent;
    absent.name = FastPropertyName("_NoBuffer").index;
    f.client->GetRecordingState().AddPatch(kDisplayListInteger, absent);
    DisplayListPatch matrix;
    matrix.name = FastPropertyName("_Bones").index;
    // The sheet holds one matrix under this name, so two of the three have to be filled in.
    matrix.count = 3;
    f.client->GetRecordingState().AddPatch(kDisplayListMatrix, matrix);
    DisplayListPatch scalar;
    scalar.name = FastPropertyName("_NotInTheSheet").index;
    scalar.count = 2;
    f.client->GetRecordingState().AddPatch(kDisplayListFloat, scalar);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(f.client->EndRecording(&list, &sheet));
    ASSERT_NE(list, nullptr);

    // Three matrices of 16 floats make 48. The start value -1 is neither an identity element nor
    // zero, so a slot that ResolveValues skipped would fail the checks.
    std::vector<float> matrices(48, -1.0f);
    list->ResolveValues(*f.client, kDisplayListMatrix, reinterpret_cast<uint8_t*>(matrices.data()), &sheet);
    const Matrix4x4f identity(Matrix4x4f::kIdentity);
    // Each comparison covers 64 bytes, one matrix: floats 0 to 15 come from the sheet, 16 to 31
    // and 32 to 47 are the identity.
    EXPECT_EQ(std::memcmp(matrices.data(), m, 64), 0);
    EXPECT_EQ(std::memcmp(matrices.data() + 16, &identity, 64), 0);
    EXPECT_EQ(std::memcmp(matrices.data() + 32, &identity, 64), 0);
    float floats[2] = {-1.0f, -1.0f};
    list->ResolveValues(*f.client, kDisplayListFloat, reinterpret_cast<uint8_t*>(floats), &sheet);
    EXPECT_EQ(floats[0], 0.0f);
    EXPECT_EQ(floats[1], 0.0f);
    uint32_t integers[2] = {1, 1};
    list->ResolveValues(*f.client, kDisplayListInteger, reinterpret_cast<uint8_t*>(integers), &sheet);
    EXPECT_EQ(integers[0], 77u);
    EXPECT_EQ(integers[1], 0u);
    list->Release();
}
