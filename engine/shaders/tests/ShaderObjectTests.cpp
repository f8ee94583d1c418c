// Shader objects from their stored records (fallback to the error shader on damaged blobs), the
// ScriptMapper's lookups, and materials: their built sheet, the copy of the shared record before a
// change, colours in linear space, keywords, tags and saved properties through the stream writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "engine/core/math/Vector2.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "platform/testsupport/KeptCorpus.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/TextAsset.h"
#include "engine/serialize/MathSerializeTraits.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeTraitsMap.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderSupportCaps.h"
#include "engine/shaders/parser/ParseShader.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"

// The null device is set once for the whole run, after the class callbacks and the shader
// services, and every test shares it. Tests here therefore need no NullDeviceShaderRuntime of
// their own.
TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTextAssetClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterShadersClassCallbacks();
    };
    // Shaders parse and build their programs on the null device.
    startup.afterStart = []
    {
        InstallGpuProgramServices();
        Tintwork::InstallShaderParser();
        Tintwork::InitializeShaderRuntime();
        Tintwork::InitializeShaderGlobalsOnce();
        Tintwork::ClearShaderSupportCaps();
        SetGfxDevice(CreateNullGfxDevice());
        return true;
    };
    startup.beforeStop = []
    {
        // The pointer is taken while the device is still set, then the global is cleared, and only
        // then is the device deleted. Clearing first would leave nothing to fetch for the delete.
        GfxDevice* device = &GetGfxDevice();
        SetGfxDevice(nullptr);
        delete device;
    };
    return startup;
}

using namespace shader_objects_test;

namespace
{
// Checks the two steps between a stored record and a program: decoding the LZ4 data to exactly the
// stated size, then finding one record through the offset table.
TEST(ShaderBlob, StoredSizesAndTheOffsetTableAreChecked)
{
    const std::vector<uint8_t> blob = TwoProgramBlob(kColorGlsl);
    const std::vector<uint8_t> compressed = shader_bake::CompressBlob(blob);
    ASSERT_FALSE(compressed.empty());
    std::vector<uint8_t> out;
    EXPECT_TRUE(DecompressShaderBlob(compressed.data(), compressed.size(), (uint32_t)blob.size(), out));
    EXPECT_EQ(blob, out);
    // A stored size that is not what the data decodes to, one past the caps, and truncated data.
    EXPECT_FALSE(DecompressShaderBlob(compressed.data(), compressed.size(), (uint32_t)blob.size() + 1, out));
    // The successful call before had filled out, so an empty vector shows that a failed decode
    // clears its output instead of leaving old bytes behind.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(DecompressShaderBlob(compressed.data(), compressed.size(), 0xFFFFFFF0u, out));
    EXPECT_FALSE(DecompressShaderBlob(compressed.data(), 2, 400, out)); // 200x of 2 bytes passes the ratio
    EXPECT_FALSE(DecompressShaderBlob(compressed.data(), compressed.size() / 2, (uint32_t)blob.size(), out));

    const uint8_t* data = nullptr;
    size_t size = 0;
    EXPECT_TRUE(FindShaderBlobRecord(blob.data(), blob.size(), 1, data, size));
    // The header is a 4-byte count plus two 8-byte table entries, 20 bytes in all. Both records
    // hold the same source and so have the same length, which puts record 1 halfway through the
    // rest: in a blob of 620 bytes it would start at 20 + 600 / 2 = 320.
    EXPECT_EQ(blob.data() + 4 + 16 + (blob.size() - 20) / 2, data);
    // With two records the valid indices are 0 and 1, so 2 is the first one out of range.
    EXPECT_FALSE(FindShaderBlobRecord(blob.data(), blob.size(), 2, data, size));
    // A count whose table does not fit, and a record past the end.
    std::vector<uint8_t> bad = blob;
    // Read as little-endian the count is 0x1FFFFFFF. Its table would take 0x1FFFFFFF * 8 + 4 =
    // 0xFFFFFFFC bytes, a size that still fits 32 bits without wrapping but is far larger than the
    // blob.
    bad[0] = 0xFF;
    bad[1] = 0xFF;
    bad[2] = 0xFF;
    bad[3] = 0x1F;
    EXPECT_FALSE(FindShaderBlobRecord(bad.data(), bad.size(), 1, data, size));
    bad = blob;
    // The offset becomes 0xFFFFFFF0. Added to a record length of 16 or more in 32 bits it would
    // wrap to a small number, so a check on the plain 32-bit sum would let it through.
    bad[12] = 0xF0; // record 1's offset
    bad[13] = 0xFF;
    bad[14] = 0xFF;
    bad[15] = 0xFF;
    EXPECT_FALSE(FindShaderBlobRecord(bad.data(), bad.size(), 1, data, size));
    // The lookup that succeeded earlier had pointed data into blob, so null here shows that a
    // failure does not leave a stale pointer.
    EXPECT_EQ(nullptr, data);
}

// A value past the 20-bit offset range is refused with a warning instead of wrapping onto another value;
// an array write of no elements (a count of 0 or below) adds nothing.
TEST(ShaderPropertySheetValues, OffsetsPastTheRangeAreRefusedAndNegativeCountsAreEmpty)
{
    ShaderPropertySheet sheet;
    // A block of 1023 vectors takes 1023 * 16 = 16368 bytes. After 64 blocks the next offset is
    // 1047552, below the 20-bit limit of 1048576, so the 65th block is still accepted; it ends at
    // 1063920, and whatever follows starts out of range.
    std::vector<float> block(1023 * 4, 0.25f);
    for (int i = 0; i < 65; ++i) // the 65th block starts just inside the range
        sheet.SetVectorArray(FastPropertyName(("_Block" + std::to_string(i)).c_str()), block.data(), 1023);
    // The capture starts after the blocks are written, so it counts only what setting _Late
    // reports.
    objects_test::LogCapture log;
    sheet.SetFloat(FastPropertyName("_Late"), 1.0f);
    EXPECT_EQ(-1, sheet.FindProperty(kShaderPropFloat, FastPropertyName("_Late")));
    EXPECT_EQ(1u, log.Count("property '_Late' was not set"));
    // Cut to 20 bits, _Late's offset of 1063920 would become 15344, which lies inside _Block0.
    // Reading that block back shows that the early values can still be reached.
    float first[4] = {};
    ASSERT_TRUE(sheet.GetVector(FastPropertyName("_Block0"), first));
    EXPECT_EQ(0.25f, first[0]);

    ShaderPropertySheet small;
    // The same sheet takes both counts in turn, so a property added by either would be found by
    // the lookup.
    for (const int32_t count : {0, -5})
    {
        small.SetVectorArray(FastPropertyName("_Empty"), block.data(), count);
        EXPECT_EQ(-1, small.FindProperty(kShaderPropVector, FastPropertyName("_Empty"))) << "count " << count;
    }
}

// Follows one good record from stored form to parsed shader and out again. It is read with the
// last argument false, yet the expected bytes are built with true: writing marks the record as
// baked whatever it was when read.
TEST(ShaderObjects, ABakedShaderParsesReleasesItsBlobAndWritesBackBaked)
{
    ShaderWorld world;
    ASSERT_NE(nullptr, world.errorShader);
    ASSERT_NE(nullptr, Shader::GetDefaultParsedShader());
    Shader* shader = world.ReadShader(shader_bake::WriteShaderRecord("Diffuse.shader", kDiffuseText,
                                                                     TwoProgramBlob(kColorGlsl), {}, false));
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ("Legacy Shaders/Diffuse", shader->GetName());
    EXPECT_TRUE(shader->GetSubProgramBlob().empty()) << "the parse consumes the programs";
    EXPECT_EQ(1, shader->GetPassCount());
    // The text has no queue tag, so this is the default queue.
    EXPECT_EQ(2000, shader->GetRenderQueue());

    // Written again: no blob, the same dependencies, baked.
    const dynamic_array<uint8_t> written = WriteObject(*shader);
    // The raw writer is used because it can state a size of 0 with no data, which is what remains
    // once the parse has consumed the programs.
    const std::vector<uint8_t> expected =
        shader_bake::WriteShaderRecordRaw("Diffuse.shader", kDiffuseText, 0, {}, {}, true);
    EXPECT_EQ(expected, std::vector<uint8_t>(written.begin(), written.end()));
}

TEST(ShaderObjects, TheBakeStepsRecordsReadAsSupportedShaders)
{
    ShaderWorld world;
    for (const char* es2 : {"", "#version 100\nvoid main() {}\n"})
    {
        Shader* shader = world.ReadShader(shader_bake::BakeShader("Diffuse.shader", kDiffuseText, kColorGlsl, es2));
        EXPECT_TRUE(shader->IsSupported()) << es2;
        EXPECT_STREQ("Legacy Shaders/Diffuse", shader->GetName());
        EXPECT_EQ(1, shader->GetPassCount());
    }
}

// Damaged stored programs: each is reported by the program loader (the draw then falls back to the error
// shader, which MaterialDraws checks on the device).
TEST(ShaderBlobFallback, DamagedBlobsAreReportedByTheLoader)
{
    for (DamagedBlobCase& c : DamagedBlobCases())
    {
        // Each case gets its own world, so nothing from one damaged record carries over to the
        // next.
        ShaderWorld world;
        // Made after the world, so messages from reading the error shader are not counted.
        objects_test::LogCapture log;
        Shader* shader = world.ReadShader(c.record);
        EXPECT_TRUE(shader->GetSubProgramBlob().empty()) << c.name;
        // A lower bound is enough: the text has a vertex and a fragment program, and the same
        // warning may be logged more than once.
        EXPECT_GE(log.Count(c.warning), 1u) << c.name;
    }
}

// A bare host is used instead of a ShaderWorld, because a world would install an error shader to
// fall back on. The text stops inside its pass, so the parse fails and the shader has no parsed
// form; each getter then has to give a plain answer without one.
TEST(ShaderObjects, WithoutAnErrorShaderAFailedShaderAnswersNeutrally)
{
    ShaderObjectHost host;
    Tintwork::SetShaderHost(&host);
    Shader* shader = static_cast<Shader*>(
        ReadObject(Shader::kClassID,
                   shader_bake::WriteShaderRecord("X", "Shader \"X\" { SubShader { Pass {", {}, {}, true)));
    EXPECT_EQ(nullptr, shader->GetParsedShader());
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(0, shader->GetPassCount());
    EXPECT_EQ(2000, shader->GetRenderQueue());
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex());
    EXPECT_FALSE(shader->IsBatchingDisabled(1.0f));
    int32_t index = -1;
    EXPECT_EQ(nullptr, shader->GetShadowCasterPassForSubShader(0, index));
    // The caller owns what MakeProperties returns. The call is here to show that it works without
    // a parsed shader.
    delete shader->MakeProperties();
    // No world owns this shader, so it is deleted by hand, while the local host is still
    // installed.
    Object::DeleteInstance(shader);
    Tintwork::SetShaderHost(nullptr);
}

// The last argument selects the format: 9 gives the HDR one and 7 the default one.
TEST(ShaderObjects, GrabTexturesTakeTheDevicesDefaultOrHDRFormat)
{
    ShaderObjectHost host;
    GfxDevice& device = GetGfxDevice();
    // The test means something only if the two formats differ; were they equal, a wrong choice
    // would pass unseen.
    ASSERT_NE(device.GetDefaultRTFormat(), device.GetDefaultHDRRTFormat());
    Tintwork::GrabTexture* hdr = host.AcquireGrabTexture(8, 4, 9);
    Tintwork::GrabTexture* plain = host.AcquireGrabTexture(8, 4, 7);
    ASSERT_TRUE(hdr != nullptr && plain != nullptr);
    EXPECT_EQ(device.GetDefaultHDRRTFormat(), hdr->color->format);
    EXPECT_EQ(device.GetDefaultRTFormat(), plain->color->format);
    EXPECT_EQ(8, hdr->color->width);
    EXPECT_EQ(4, hdr->color->height);
    // The textures belong to the host, so they are released through it rather than deleted one by
    // one.
    host.ReleaseAllGrabTextures();
}

// Builds a name map by hand and checks which shader a name finds, then checks the same map after a
// write and a read, and last the lookup that a baked shader makes while it is parsed.
TEST(ScriptMapper, FindsByNameOldNameAndPrefersUnhiddenShaders)
{
    ShaderWorld world;
    ScriptMapper* mapper = static_cast<ScriptMapper*>(
        Object::CreateByClassId(ScriptMapper::kClassID, 0, kMemBaseObject, kRegisterNow));
    // From here the world deletes the mapper, so the test must not.
    world.objects.push_back(mapper);
    // Records A and B hold the same text, so both shaders are called "Legacy Shaders/Diffuse".
    // Only their hide flags and the order in which they are added tell them apart.
    Shader* hidden =
        world.ReadShader(shader_bake::WriteShaderRecord("A", kDiffuseText, TwoProgramBlob(kColorGlsl), {}));
    Shader* visible =
        world.ReadShader(shader_bake::WriteShaderRecord("B", kDiffuseText, TwoProgramBlob(kColorGlsl), {}));
    hidden->SetHideFlags(61);
    mapper->AddShader(PPtr<Shader>(hidden), "Legacy Shaders/Diffuse");
    EXPECT_EQ(hidden, mapper->FindShader("Legacy Shaders/Diffuse")) << "hidden, but the only one";
    mapper->AddShader(PPtr<Shader>(visible), "Legacy Shaders/Diffuse");
    // The hidden shader was added first and still loses, so being visible counts for more than the
    // order of adding.
    EXPECT_EQ(visible, mapper->FindShader("Legacy Shaders/Diffuse"));
    // A name without its "Legacy Shaders/" prefix is found as well. One leading space does no
    // harm, while a trailing space makes a different name that finds nothing.
    EXPECT_EQ(visible, mapper->FindShader("Diffuse"));
    EXPECT_EQ(visible, mapper->FindShader(" Diffuse"));
    EXPECT_EQ(nullptr, mapper->FindShader("Diffuse "));
    EXPECT_STREQ("Hidden/TerrainEngine/Splatmap/Diffuse-AddPass",
                 LookUpOldShaderName("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"));

    // The stored map: written, read back, the same lookups.
    const dynamic_array<uint8_t> bytes = WriteObject(*mapper);
    // The stored references name the shaders by instance ID, so they resolve only while both
    // shaders are alive in this world.
    ScriptMapper* read = static_cast<ScriptMapper*>(
        ReadObject(ScriptMapper::kClassID, std::vector<uint8_t>(bytes.begin(), bytes.end())));
    world.objects.push_back(read);
    // Both entries survive although they share a name, because the map has the object as its key
    // and the name as its value.
    EXPECT_EQ(2u, read->GetShaders().m_ObjectToName.size());
    EXPECT_EQ(visible, read->FindShader("Diffuse"));

    // A baked shader's lookups search only its dependencies.
    std::vector<int32_t> dependencies;
    // The shader is mapped under this name at this point, yet an empty dependency list gives null.
    // Once its instance ID is in the list the same call finds it.
    EXPECT_EQ(nullptr, FindShaderForParser("Diffuse", dependencies, true));
    dependencies.push_back(visible->GetInstanceID());
    EXPECT_EQ(visible, FindShaderForParser("Diffuse", dependencies, true));
}

// Gives each test a fresh world and a Diffuse shader with one property, _Color, white by default.
// SetUp runs after the members are built, so the error shader is already in place when Diffuse is
// read.
struct MaterialWorld : ::testing::Test
{
    ShaderWorld world;
    Shader* diffuse = nullptr;
    void SetUp() override
    {
        diffuse = world.ReadShader(
            shader_bake::WriteShaderRecord("Diffuse", kDiffuseText, TwoProgramBlob(kColorGlsl), {}, true));
    }
    // Whatever is made here belongs to the world. A material made after its shader is also deleted
    // before it, since the world deletes newest first.
    Material* Make(Shader* shader)
    {
        Material* m = Material::CreateMaterial(shader, 0);
        world.objects.push_back(m);
        return m;
    }
};

// A pass whose depth test names a property only the global sheet holds: the state the material resolved
// follows a later change of that global (the canvas UI sets its depth test apart for overlays and cameras).
TEST_F(MaterialWorld, RenderStateNamingAGlobalFollowsTheGlobalsValue)
{
    Shader* shader = world.ReadShader(shader_bake::WriteShaderRecord("GlobalDepthTest", R"(Shader "Test/GlobalDepthTest" {
SubShader { Pass { ZTest [torvo_TestDepthMode]
  Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
  Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})", TwoProgramBlob(kColorGlsl), {}, true));
    ASSERT_NE(nullptr, shader);
    Material* material = Make(shader);
    const FastPropertyName mode("torvo_TestDepthMode");
    // This is the process-wide sheet and not a copy, so what the test sets here stays visible
    // after it ends.
    ShaderPropertySheet& globals = GetGlobalShaderState().properties;
    globals.SetFloat(mode, 4.0f);
    // Both steps are needed before the record counts as ready: the build resolves the pass's
    // render state against the globals, and the hashes are computed from the result.
    material->EnsureBuilt();
    material->ComputeHashes();
    SharedMaterialData* ready = material->AcquireSharedDataIfReady();
    ASSERT_NE(nullptr, ready);
    // Each non-null answer is a reference that has to be given back. One still held would also
    // make the next change copy the record instead of changing it in place.
    ready->Release(kMemMaterial);
    material->RefreshGlobalRenderState();
    ready = material->AcquireSharedDataIfReady();
    EXPECT_NE(nullptr, ready) << "the global did not change: the state stands";
    if (ready != nullptr)
        ready->Release(kMemMaterial);
    // The value goes from 4 to 8, so the state resolved earlier no longer matches the global. The
    // refresh has to notice this without any setter being called on the material.
    globals.SetFloat(mode, 8.0f);
    material->RefreshGlobalRenderState();
    EXPECT_EQ(nullptr, material->AcquireSharedDataIfReady()) << "the state is resolved again";
    // The global sheet outlives the test, so the value is put back to 0.
    globals.SetFloat(mode, 0.0f);
}

// The record is copied on write: while somebody else holds it, a setter works on a new copy, and
// with no other holder it writes in place. A holder, such as a queued draw, thus keeps the values
// it started with.
TEST_F(MaterialWorld, MaterialSharedDataAHeldRecordKeepsTheOldColour)
{
    const FastPropertyName color("_Color");
    Material* material = Make(diffuse);
    float c[4];
    material->GetColor(color, c);
    EXPECT_EQ(1.0f, c[0]) << "the shader's default";
    EXPECT_EQ(1u, material->GetSavedProperties().m_Colors.count(color))
        << "defaults join the saved properties";

    // This reference plays the part of the other holder. It has to be taken before SetColor for
    // the setter to see that the record is shared.
    SharedMaterialData* held = material->AcquireSharedData();
    const float red[4] = {1, 0, 0, 1};
    material->SetColor(color, red);
    float old[4];
    ASSERT_TRUE(held->properties.GetVector(color, old));
    // Green tells the two apart: the white default has 1 there and red has 0. The same component
    // is checked on the material below.
    EXPECT_EQ(1.0f, old[1]) << "the held record is unchanged";
    EXPECT_NE(held, material->PeekSharedData());
    material->GetColor(color, c);
    EXPECT_EQ(0.0f, c[1]);
    EXPECT_EQ(0.0f, material->GetSavedProperties().m_Colors[color].g);
    held->Release(kMemMaterial);

    // Without another holder the record changes in place.
    const SharedMaterialData* record = material->PeekSharedData();
    material->SetFloat(FastPropertyName("_Undeclared"), 2.0f);
    EXPECT_EQ(record, material->PeekSharedData());
    EXPECT_EQ(2.0f, material->GetFloat(FastPropertyName("_Undeclared")));
    // The rebuild starts from the shader and the saved properties. _Undeclared is in neither, so
    // its value is dropped and the getter answers 0.
    material->SetShader(diffuse);
    EXPECT_EQ(0.0f, material->GetFloat(FastPropertyName("_Undeclared"))) << "lost at the rebuild";
}

// A material names its textures by instance ID; the sheet the device reads holds each one's device texture,
// through the resolver the texture classes install (here a stand-in mapping).
TEST_F(MaterialWorld, TexturesReachTheSheetAsDeviceTextures)
{
    const char* const text = R"(Shader "Textured" {
Properties { _MainTex ("Base", 2D) = "white" {} }
SubShader { Pass {
  Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
  Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
    Shader* textured =
        world.ReadShader(shader_bake::WriteShaderRecord("Textured", text, TwoProgramBlob(kColorGlsl), {}, true));
    SetMaterialTextureResolver(
        [](int32_t instanceID, ShaderTextureInfo& info)
        {
            info = ShaderTextureInfo{
                uint32_t(instanceID) + 7000u, 2, {0.25f, 0.5f, 4.0f, 2.0f}, {2.0f, 1.0f, 0.5f, 0.0f}};
            return true;
        });
    const FastPropertyName mainTex("_MainTex");
    Material* material = Make(textured);
    material->SetTexture(mainTex, 42);
    const ShaderPropertySheet* sheet = material->GetBuiltSheet();
    const int32_t i = sheet->FindProperty(kShaderPropTexture, mainTex);
    ASSERT_GE(i, 0);
    EXPECT_EQ(7042u, static_cast<const ShaderSheetTextureValue*>(sheet->GetValue(i))->textureID);
    // The two sides differ on purpose. The sheet holds the device texture 7042 for drawing, while
    // the saved entry keeps 42, so that a rebuild or a write can start again from the object
    // reference.
    EXPECT_EQ(42, material->GetSavedProperties().m_TexEnvs[mainTex].texture) << "the saved data keeps the ID";
    // The texture's texel size and HDR decode values come with it.
    const struct
    {
        // One resolver answer fills three sheet values: the texture itself and these two vectors,
        // named after it. The numbers are exact in binary, so they can be compared without a
        // tolerance.
        const char* name;
        float expected[4];
    } companions[] = {{"_MainTex_TexelSize", {0.25f, 0.5f, 4.0f, 2.0f}},
                      {"_MainTex_HDR", {2.0f, 1.0f, 0.5f, 0.0f}}};
    for (const auto& c : companions)
    {
        SCOPED_TRACE(c.name);
        float v[4] = {};
        ASSERT_TRUE(sheet->GetVector(FastPropertyName(c.name), v));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(c.expected[k], v[k]);
    }

    // A rebuild from the saved properties maps again.
    material->SetShader(textured);
    // The sheet is fetched again because SetShader has rebuilt it; the earlier pointer and index
    // should not be used after that.
    sheet = material->GetBuiltSheet();
    EXPECT_EQ(7042u, static_cast<const ShaderSheetTextureValue*>(
                         sheet->GetValue(sheet->FindProperty(kShaderPropTexture, mainTex)))
                         ->textureID);
    // The resolver would otherwise stay in force for the tests that run after this one.
    SetMaterialTextureResolver(nullptr);
}

// Every texture of a material's built sheet carries its "<name>_ST" vector: (1, 1, 0, 0) from the shader
// alone, then what the scale and offset setters write, each keeping the other pair, and the same after a
// rebuild from the saved properties.
TEST_F(MaterialWorld, TexturesCarryTheirScaleAndOffsetVector)
{
    const char* const text = R"(Shader "Two Textures" {
Properties { _MainTex ("Base", 2D) = "white" {} _DetailTex ("Detail", 2D) = "gray" {} }
SubShader { Pass {
  Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
  Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
    Shader* shader = world.ReadShader(
        shader_bake::WriteShaderRecord("Two Textures", text, TwoProgramBlob(kColorGlsl), {}, true));
    Material* material = Make(shader);
    const FastPropertyName mainTex("_MainTex"), detail("_DetailTex");
    enum Step
    {
        kNone,
        kScale,
        kOffset,
        kRebuild
    };
    struct Case
    {
        const char* what;
        Step step;
        FastPropertyName name;
        float pair[2];
        float main[4], detail[4];
    };
    // The rows run in order on one material, and each starts from what the rows before it left.
    // "main offset" therefore still expects the scale (2, 3) of the row above, and the last row
    // expects the sum of all earlier steps after a rebuild. A row put in the middle changes what
    // every later row must expect.
    const Case cases[] = {
        {"from the shader", kNone, mainTex, {0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}},
        {"main scale", kScale, mainTex, {2, 3}, {2, 3, 0, 0}, {1, 1, 0, 0}},
        {"main offset", kOffset, mainTex, {0.5f, 0.25f}, {2, 3, 0.5f, 0.25f}, {1, 1, 0, 0}},
        {"detail offset", kOffset, detail, {-1, 4}, {2, 3, 0.5f, 0.25f}, {1, 1, -1, 4}},
        {"a scale within 1e-6 of one snaps",
         kScale,
         detail,
         {1.0000005f, 0.9999995f},
         {2, 3, 0.5f, 0.25f},
         {1, 1, -1, 4}},
        {"rebuilt", kRebuild, mainTex, {0, 0}, {2, 3, 0.5f, 0.25f}, {1, 1, -1, 4}},
    };
    for (const Case& c : cases)
    {
        if (c.step == kScale)
            material->SetTextureScale(c.name, c.pair);
        else if (c.step == kOffset)
            material->SetTextureOffset(c.name, c.pair);
        else if (c.step == kRebuild)
            material->SetShader(shader);
        // Fetched anew for each step, since a setter or the rebuild may have replaced the record
        // that holds it.
        const ShaderPropertySheet* sheet = material->GetBuiltSheet();
        ASSERT_NE(nullptr, sheet);
        for (const auto& [name, stName, expected] :
             {std::tuple{mainTex, "_MainTex_ST", c.main}, std::tuple{detail, "_DetailTex_ST", c.detail}})
        {
            // No row uses -9, so a getter that leaves its output untouched cannot pass.
            float st[4] = {-9, -9, -9, -9}, read[4] = {-9, -9, -9, -9};
            ASSERT_TRUE(sheet->GetVector(FastPropertyName(stName), st)) << c.what << ": " << stName;
            material->GetTextureScaleAndOffset(name, read);
            for (int k = 0; k < 4; ++k)
            {
                // The comparison is exact, which is what proves the snap: 1.0000005 and 0.9999995
                // are off by 5e-7, under the 1e-6 limit, and have to come back as 1 itself.
                EXPECT_EQ(expected[k], st[k]) << c.what << ": " << stName << "[" << k << "]";
                EXPECT_EQ(expected[k], read[k]) << c.what << ": read back " << stName << "[" << k << "]";
            }
        }
    }
    // at() is used because it throws on a missing entry, where [] would add an empty one and hide
    // the loss.
    const TorvoTexEnv& saved = material->GetSavedProperties().m_TexEnvs.at(mainTex);
    EXPECT_EQ(3.0f, saved.scale[1]) << "the saved entry holds what was set";
    EXPECT_EQ(0.25f, saved.offset[1]);
}

// The texture setters change a saved entry only when the shader declared the texture; a name it does not
// declare lives in the built sheet alone, is not saved, and is gone at the next build.
TEST_F(MaterialWorld, TextureSettersSaveOnlyTexturesTheShaderDeclares)
{
    // Of the names used below, this shader declares _MainTex and not _OtherTex, and that is all
    // that separates the declared rows from the undeclared ones.
    Shader* shader = world.ReadTexturedShader();
    enum Setter
    {
        kTexture,
        kScaleOffset,
        kComponent
    };
    struct Case
    {
        const char* what;
        Setter setter;
        const char* name;
        bool saved;
    };
    const Case cases[] = {
        {"texture, declared", kTexture, "_MainTex", true},
        {"texture, undeclared", kTexture, "_OtherTex", false},
        {"scale and offset, declared", kScaleOffset, "_MainTex", true},
        {"scale and offset, undeclared", kScaleOffset, "_OtherTex", false},
        {"offset y, declared", kComponent, "_MainTex", true},
        {"offset y, undeclared", kComponent, "_OtherTex", false},
    };
    const float scale[2] = {2, 3}, offset[2] = {0.5f, 0.25f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new material for each row, unlike in the test above, so a saved entry can come only
        // from the shader's defaults or from this row's setter.
        Material* material = Make(shader);
        const FastPropertyName name(c.name);
        // The three setters reach the same four-component vector: scale x, scale y, offset x,
        // offset y. Component 3 is thus offset y, and the last two kinds of row both end with 0.25
        // there.
        if (c.setter == kTexture)
            material->SetTexture(name, 42);
        else if (c.setter == kScaleOffset)
            material->SetTextureScaleOffset(name, scale, offset);
        else
            material->SetTextureScaleOffsetComponent(name, 3, 0.25f);
        const auto& envs = material->GetSavedProperties().m_TexEnvs;
        ASSERT_EQ(c.saved ? 1u : 0u, envs.count(name)) << "saved entries";
        // Even the undeclared rows count one entry, because the shader's _MainTex default joins
        // the saved properties when the material is made.
        EXPECT_EQ(1u, envs.size()) << "only the declared texture is saved";
        EXPECT_GE(material->GetBuiltSheet()->FindTextureOffset(name), 0) << "the built sheet has it";
        float st[4];
        material->GetTextureScaleAndOffset(name, st);
        // SetTexture leaves scale and offset alone, so its rows expect the default offset of 0.
        const float expectedOffsetY = c.setter == kTexture ? 0.0f : 0.25f;
        EXPECT_EQ(expectedOffsetY, st[3]) << "read back before a rebuild";
        if (c.setter == kTexture)
        {
            // The ID is read from the saved entry and not from the sheet. An undeclared texture
            // has no such entry and answers 0 even though the sheet holds it.
            EXPECT_EQ(c.saved ? 42 : 0, material->GetTextureID(name)) << "read from the saved entry";
        }

        // The rebuild separates the two kinds: _MainTex comes back from its saved entry with its
        // offset, and _OtherTex, which was never saved, disappears from the sheet and reads 0
        // again.
        material->SetShader(shader);
        material->GetTextureScaleAndOffset(name, st);
        EXPECT_EQ(c.saved ? expectedOffsetY : 0.0f, st[3]) << "after a rebuild";
        EXPECT_EQ(c.saved, material->GetBuiltSheet()->FindTextureOffset(name) >= 0) << "after a rebuild";
    }
}

// One component of a colour, in linear space: a declared colour changes its saved entry and holds the
// component converted in the sheet (whichever component it is); an undeclared name starts a sheet vector
// at zeros, converted as a plain vector is not, and saves nothing.
TEST_F(MaterialWorld, ColourComponentsChangeOneComponent)
{
    // Set before any material is made, so that the shader's defaults are converted as well. White
    // shows no difference, since 1 converts to 1.
    world.host.SetLinearColorSpace(true);
    struct Case
    {
        const char* name;
        int32_t component;
        bool saved;
        float sheet[4]; // the stored vector after the write
    };
    // 0.5 in gamma space is ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.2140 in linear space. The
    // second row expects that for alpha too, which a whole-colour SetColor leaves unconverted.
    // _Tint is not declared, so its 0.5 is stored as given beside three zeros.
    const Case cases[] = {
        {"_Color", 0, true, {0.2140f, 1, 1, 1}},
        {"_Color", 3, true, {1, 1, 1, 0.2140f}},
        {"_Tint", 1, false, {0, 0.5f, 0, 0}},
        {"_Color", 4, true, {1, 1, 1, 1}}, // no such component: unchanged
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " component " + std::to_string(c.component));
        Material* material = Make(diffuse);
        const FastPropertyName name(c.name);
        material->SetColorComponent(name, c.component, 0.5f);
        const auto& colors = material->GetSavedProperties().m_Colors;
        ASSERT_EQ(c.saved ? 1u : 0u, colors.count(name));
        if (c.saved)
        {
            const TorvoColor& saved = colors.at(name);
            const float kept[4] = {saved.r, saved.g, saved.b, saved.a};
            // The saved colour keeps the 0.5 that was passed in; only the sheet holds the
            // converted number. For component 4 no k matches, so all four have to be 1 still.
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(k == c.component ? 0.5f : 1.0f, kept[k]) << "saved, in gamma space, [" << k << "]";
        }
        const ShaderPropertySheet* sheet = material->GetBuiltSheet();
        const int32_t i = sheet->FindProperty(kShaderPropVector, name);
        ASSERT_GE(i, 0);
        float stored[4];
        // The raw bytes are read because GetColor converts back to gamma space and would hide
        // whether the sheet holds linear values.
        std::memcpy(stored, sheet->GetValue(i), 16);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(c.sheet[k], stored[k], 1e-4) << "sheet [" << k << "]";
    }
    world.host.SetLinearColorSpace(false);
}

// Covers the whole-colour setter and its getter: the value is converted on the way in and back on
// the way out, with alpha left as it is in both directions.
TEST_F(MaterialWorld, ColoursAreHeldLinearInLinearSpace)
{
    world.host.SetLinearColorSpace(true);
    const FastPropertyName color("_Color");
    Material* material = Make(diffuse);
    const float half[4] = {0.5f, 0.25f, 1.0f, 0.5f};
    material->SetColor(color, half);
    float stored[4];
    const ShaderPropertySheet* sheet = material->GetBuiltSheet();
    const int32_t i = sheet->FindProperty(kShaderPropVector, color);
    ASSERT_GE(i, 0);
    std::memcpy(stored, sheet->GetValue(i), 16);
    // 0.5 becomes about 0.2140 and 0.25 about 0.0508 under the sRGB curve, while 1 stays exactly
    // 1. The curved values need a tolerance; the other two are compared exactly.
    EXPECT_NEAR(0.2140f, stored[0], 1e-4);
    EXPECT_NEAR(0.0508f, stored[1], 1e-4);
    EXPECT_EQ(1.0f, stored[2]);
    EXPECT_EQ(0.5f, stored[3]) << "never w";
    float back[4];
    material->GetColor(color, back);
    EXPECT_NEAR(0.5f, back[0], 1e-5);
    EXPECT_NEAR(0.25f, back[1], 1e-5);
    world.host.SetLinearColorSpace(false);
}

// Fills a material through its setters and its saved maps, compares the written bytes with a
// record put together by hand, then reads those bytes and writes them again. The second write has
// to match the first, so nothing may be lost or reordered on the way.
TEST_F(MaterialWorld, MaterialSharedDataKeywordsTagsAndSavedPropertiesRoundTrip)
{
    Material* material = Make(diffuse);
    material->SetName("Round");
    material->EnableKeyword("ZETA_ON");
    material->EnableKeyword("ALPHA_ON");
    material->EnableKeyword("ALPHA_ON");
    // Enabled as ZETA_ON first and ALPHA_ON twice, the keywords come back sorted and without the
    // repeat, so the text does not depend on the order of the calls.
    EXPECT_EQ("ALPHA_ON ZETA_ON", material->GetShaderKeywords());
    EXPECT_EQ(nullptr, material->AcquireSharedDataIfReady()) << "dirty after a keyword change";
    material->SetTag("RenderType", "Opaque");
    // A tag with an empty value is not kept: the golden record below counts one tag, the
    // RenderType one.
    material->SetTag("Other", "");
    // Entries go in with _Zed before _Alpha and _MainTex before _AlphaTex. The golden bytes list
    // them the other way round, so the writer has to sort by name.
    material->GetSavedProperties().m_Floats[FastPropertyName("_Zed")] = 0.5f;
    material->GetSavedProperties().m_Floats[FastPropertyName("_Alpha")] = 0.25f;
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")] = TorvoTexEnv();
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_AlphaTex")] = TorvoTexEnv();
    material->SetRenderQueue(3000);

    const dynamic_array<uint8_t> bytes = WriteObject(*material);
    const std::vector<uint8_t> actual(bytes.begin(), bytes.end());
    // The golden record: name, shader (stream form without file references: the instance ID), keywords,
    // lightmap flags 5, queue, one tag, then the maps sorted by name bytes.
    std::vector<uint8_t> golden;
    // Appends the lowest byte first, so 3000, which is 0xBB8, becomes B8 0B 00 00 on any host.
    auto u32 = [&](uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            golden.push_back((uint8_t)(v >> (8 * k)));
    };
    // A string is its length, its bytes and then zeros up to a multiple of four: "Round" takes 4 +
    // 5 + 3 = 12 bytes. The padding is measured on the whole buffer, which works because every
    // field before it ends on such a multiple.
    auto str = [&](const std::string& s)
    {
        u32((uint32_t)s.size());
        golden.insert(golden.end(), s.begin(), s.end());
        while (golden.size() % 4)
            golden.push_back(0);
    };
    auto f32 = [&](float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    };
    str("Round");
    // A reference takes 12 bytes: four for the file, which hold the instance ID here, and eight
    // for the path, which are the two zero words that follow.
    u32((uint32_t)diffuse->GetInstanceID());
    u32(0);
    u32(0);
    str("ALPHA_ON ZETA_ON");
    u32(5);
    u32(3000);
    u32(1);
    str("RenderType");
    str("Opaque");
    // Two textures, each a name, a 12-byte empty reference, the scale (1, 1) and the offset (0,
    // 0), which is what a default TorvoTexEnv holds.
    u32(2);
    for (const char* tex : {"_AlphaTex", "_MainTex"})
    {
        str(tex);
        u32(0);
        u32(0);
        u32(0);
        f32(1);
        f32(1);
        f32(0);
        f32(0);
    }
    u32(2);
    str("_Alpha");
    f32(0.25f);
    str("_Zed");
    f32(0.5f);
    // The test never sets this colour. It is the shader's white default, saved when the material
    // was made.
    u32(1);
    str("_Color");
    f32(1);
    f32(1);
    f32(1);
    f32(1);
    EXPECT_EQ(golden, actual);

    // The shader reference is an instance ID, so this read finds Diffuse again only because the
    // world still holds it.
    Material* read = static_cast<Material*>(ReadObject(Material::kClassID, actual));
    world.objects.push_back(read);
    EXPECT_EQ("Opaque", read->GetTag("RenderType"));
    EXPECT_EQ(material->GetKeywordSet(), read->GetKeywordSet());
    EXPECT_EQ(3000, read->GetRenderQueue());
    EXPECT_EQ(0.5f, read->GetSavedProperties().m_Floats[FastPropertyName("_Zed")]);
    const dynamic_array<uint8_t> again = WriteObject(*read);
    EXPECT_EQ(actual, std::vector<uint8_t>(again.begin(), again.end()));
}

namespace
{
// The stream form of a material, written by hand.
struct MaterialBytes
{
    std::vector<uint8_t> bytes;
    // Lowest byte first, so the bytes do not depend on the host's byte order.
    void U32(uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            bytes.push_back((uint8_t)(v >> (8 * k)));
    }
    // The bits are copied with memcpy, because reading a float through an integer pointer is
    // undefined behaviour.
    void F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    // Pads by the size of the whole buffer, so every field written before a string has to end on a
    // multiple of four. The other writers here add four bytes at a time and keep it that way.
    void Str(const std::string& s)
    {
        U32((uint32_t)s.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    // Name, no shader (file 0, path 0), no keywords, lightmap flags 5, queue -1.
    void Head()
    {
        Str("Stored");
        U32(0);
        U32(0);
        U32(0);
        Str("");
        U32(5);
        // -1 means that the material sets no queue of its own and takes the shader's.
        U32((uint32_t)-1);
    }
};

// Saved properties written by an older writer that had textures only, each with a scale only.
struct ScaleOnlyTexEnv
{
    Vector2f m_Scale{1.0f, 1.0f};
    // Reports the type name of the engine's own texture entry, so the stored tree looks like an
    // earlier form of that type and not like an unrelated one.
    static const char* GetTypeString() { return "TorvoTexEnv"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Scale, "m_Scale", 0x200000);
    }
};
struct TexturesOnlySheet
{
    std::map<FastPropertyName, ScaleOnlyTexEnv> m_TexEnvs;
    static const char* GetTypeString() { return "TorvoPropertySheet"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version is set before the fields so that it is part of the type's description when
        // they are transferred.
        transfer.SetVersion(2);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
    }
};
// Stands in for the old material when its tree and its bytes are made. It has just a name and the
// saved properties, so shader, keywords, tags and queue are missing from the stored data as well.
struct TexturesOnlyMaterial
{
    std::string m_Name = "Old";
    TexturesOnlySheet m_SavedProperties;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        // Pads after the name, whose length can be any number of bytes, before the next field
        // begins.
        transfer.Align();
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    }
};
} // namespace

// A repeated tag or property name in a stored material keeps its first value; the tags become one ID pair.
TEST_F(MaterialWorld, StoredRepeatsKeepTheirFirstValue)
{
    MaterialBytes stored;
    stored.Head();
    // Counts give the entries as stored, repeats included. The reader has to consume both pairs
    // even though it keeps one; otherwise the bytes after them would be read from the wrong place.
    stored.U32(2);
    stored.Str("RenderType");
    stored.Str("Opaque");
    stored.Str("RenderType");
    stored.Str("Transparent");
    stored.U32(0); // no textures
    stored.U32(2);
    stored.Str("_Gloss");
    stored.F32(0.25f);
    stored.Str("_Gloss");
    stored.F32(0.75f);
    stored.U32(2);
    stored.Str("_Tint");
    // The four components differ from each other and from the 0.9 of the repeat, so the check on r
    // can tell which entry was kept.
    for (float f : {0.1f, 0.2f, 0.3f, 0.4f})
        stored.F32(f);
    stored.Str("_Tint");
    for (float f : {0.9f, 0.9f, 0.9f, 0.9f})
        stored.F32(f);
    Material* read = static_cast<Material*>(ReadObject(Material::kClassID, stored.bytes));
    world.objects.push_back(read);
    EXPECT_EQ("Opaque", read->GetTag("RenderType"));
    ASSERT_NE(nullptr, read->PeekSharedData());
    EXPECT_EQ(1u, read->PeekSharedData()->tags.size());
    TorvoPropertySheet& saved = read->GetSavedProperties();
    // The record names no shader, so the material is built over the error shader. That one
    // declares no properties, so no default adds to the floats or colours counted here.
    EXPECT_EQ(1u, saved.m_Floats.size());
    EXPECT_EQ(0.25f, saved.m_Floats[FastPropertyName("_Gloss")]);
    ASSERT_EQ(1u, saved.m_Colors.size());
    EXPECT_EQ(0.1f, saved.m_Colors[FastPropertyName("_Tint")].r);
}

// A material that has no shared data yet writes an empty tag map; reading it back makes shared data
// without tags.
TEST_F(MaterialWorld, AMaterialWithoutSharedDataWritesNoTags)
{
    // Made by class ID alone: without CreateMaterial or the after-load step nothing has built the
    // shared record, which is the state this test needs.
    Material* bare = static_cast<Material*>(
        Object::CreateByClassId(Material::kClassID, 0, kMemBaseObject, kRegisterNow));
    world.objects.push_back(bare);
    ASSERT_EQ(nullptr, bare->PeekSharedData());
    const dynamic_array<uint8_t> bytes = WriteObject(*bare);
    const std::vector<uint8_t> written(bytes.begin(), bytes.end());
    MaterialBytes expected;
    expected.Str("");
    expected.U32(0);
    expected.U32(0);
    expected.U32(0);
    expected.Str("");
    expected.U32(5);
    expected.U32((uint32_t)-1);
    // Each of the four maps is written as a count of 0 and nothing else.
    for (int i = 0; i < 4; ++i)
        expected.U32(0); // tags, textures, floats, colours
    EXPECT_EQ(expected.bytes, written);
    Material* read = static_cast<Material*>(ReadObject(Material::kClassID, written));
    world.objects.push_back(read);
    // ReadObject runs the after-load step, so this copy has a shared record although its source
    // had none.
    ASSERT_NE(nullptr, read->PeekSharedData());
    EXPECT_TRUE(read->PeekSharedData()->tags.empty());
}

// A type-tree-matching read keeps what the stored data lacks: saved properties without floats or colours
// leave the material's own, while the stored textures replace the material's textures; a texture entry
// stored without offset or texture takes (0, 0) and none.
TEST_F(MaterialWorld, TypeTreeReadKeepsTheSavedMapsTheStoredDataLacks)
{
    TexturesOnlyMaterial old;
    old.m_SavedProperties.m_TexEnvs[FastPropertyName("_Detail")].m_Scale = Vector2f(2.0f, 3.0f);
    old.m_SavedProperties.m_TexEnvs[FastPropertyName("_Other")].m_Scale = Vector2f(4.0f, 5.0f);
    TypeTree tree;
    // The tree and the bytes are both made from the same old struct, so they describe each other
    // exactly; the reader then compares this tree with the fields the material has today.
    GenerateTypeTree(old, "Material", tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The callback gets the object as a plain void pointer, so the type it casts to has to match
    // the &old passed after it.
    WriteSerializedBytes(
        bytes, 0,
        [](StreamedBinaryWriter& w, void* o) { static_cast<TexturesOnlyMaterial*>(o)->Transfer(w); }, &old);

    Material* material = Make(diffuse);
    // A reference into the material itself, so after the read the same name shows the new
    // contents.
    TorvoPropertySheet& saved = material->GetSavedProperties();
    saved.m_Floats[FastPropertyName("_Kept")] = 0.5f;
    saved.m_Colors[FastPropertyName("_KeptColor")] = TorvoColor();
    saved.m_TexEnvs[FastPropertyName("_Gone")] = TorvoTexEnv();
    // Counted here and not written as fixed numbers, because the shader's _Color default is
    // already among the saved colours beside _KeptColor.
    const size_t floats = saved.m_Floats.size(), colors = saved.m_Colors.size();
    {
        // The reader works on the cache, so the cache is declared first and, by C++ scope rules,
        // destroyed last.
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
        material->TransferSafeRead(reader);
        reader.EndReading();
    }
    EXPECT_STREQ("Old", material->GetName());
    ASSERT_EQ(floats, saved.m_Floats.size());
    EXPECT_EQ(0.5f, saved.m_Floats[FastPropertyName("_Kept")]);
    ASSERT_EQ(colors, saved.m_Colors.size());
    EXPECT_EQ(1u, saved.m_Colors.count(FastPropertyName("_KeptColor")));
    // The stored map holds _Detail and _Other. Two entries mean that _Gone was dropped, so a map
    // that is present replaces the old one and is not merged into it.
    ASSERT_EQ(2u, saved.m_TexEnvs.size());
    for (const auto& [name, scaleX, scaleY] :
         {std::tuple{"_Detail", 2.0f, 3.0f}, std::tuple{"_Other", 4.0f, 5.0f}})
    {
        SCOPED_TRACE(name);
        const TorvoTexEnv& env = saved.m_TexEnvs[FastPropertyName(name)];
        EXPECT_EQ(scaleX, env.scale[0]);
        EXPECT_EQ(scaleY, env.scale[1]);
        EXPECT_EQ(0.0f, env.offset[0]); // not stored: the offset and texture of a new entry
        EXPECT_EQ(0.0f, env.offset[1]);
        EXPECT_EQ(0, env.texture);
    }
}

// A saved texture's scale and offset are two-float vectors in the material's type tree, each marked with
// the compact-pair meta flag, after the texture reference.
TEST_F(MaterialWorld, SavedTextureScaleAndOffsetAreVectorNodesInTheTypeTree)
{
    Material* material = Make(diffuse);
    // Diffuse declares no texture, so the entry is put in by hand.
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")] = TorvoTexEnv();
    TypeTree tree;
    GenerateTypeTree(*material, "Material", tree);
    std::vector<std::string> fields;
    // Looks at every node in turn until it meets the first texture entry, whose children are then
    // compared. The loop stops there, so fields holds the members of one entry.
    for (uint32_t n = 0; n < tree.GetNodeCount(); ++n)
    {
        const TypeTreeIterator it(&tree, n);
        if (std::string(it.Type()) != "TorvoTexEnv")
            continue;
        for (TypeTreeIterator child = it.FirstChild(); !child.IsNull(); child = child.Next())
        {
            fields.push_back(std::string(child.Name()) + ":" + child.Type());
            if (std::string(child.Type()) != "Vector2f")
                continue;
            EXPECT_NE(0u, child->m_MetaFlag & 0x200000u) << child.Name();
            std::string members;
            // Members are joined in tree order, so the check covers their names, their types and
            // their order at once.
            for (TypeTreeIterator m = child.FirstChild(); !m.IsNull(); m = m.Next())
                members += std::string(m.Name()) + ":" + m.Type() + " ";
            EXPECT_EQ("x:float y:float ", members) << child.Name();
        }
        break;
    }
    // The extra parentheses are needed because the preprocessor would otherwise split the braced
    // list at its commas into several macro arguments.
    EXPECT_EQ((std::vector<std::string>{"m_Texture:PPtr<Texture>", "m_Scale:Vector2f", "m_Offset:Vector2f"}),
              fields);
}

// Follows the per-renderer copy: a shared material is copied on first use, the copy is handed back
// to the renderer that owns it, and another renderer gets a copy of its own. Owner and renderer
// are compared by instance ID.
TEST_F(MaterialWorld, InstantiatedMaterialsBelongToOneRendererEach)
{
    // Any object stands in for a renderer: only its instance ID counts.
    Material* rendererA = Make(diffuse);
    Material* rendererB = Make(diffuse);
    Material* source = Make(diffuse);
    source->SetName("Shiny");
    const FastPropertyName color("_Color");
    const float green[4] = {0, 1, 0, 1};
    source->SetColor(color, green);
    source->EnableKeyword("FOG_EXP");
    source->SetRenderQueue(2450);

    Material* copy = Material::GetInstantiatedMaterial(source, *rendererA);
    ASSERT_NE(nullptr, copy);
    // Added once, although a later call returns the same pointer: a second entry would make the
    // world delete the copy twice.
    world.objects.push_back(copy);
    EXPECT_NE(source, copy);
    EXPECT_STREQ("Shiny (Instance)", copy->GetName());
    EXPECT_EQ(rendererA->GetInstanceID(), copy->GetInstanceOwner());
    // The source keeps owner 0, meaning no renderer, so it can be copied again for others.
    EXPECT_EQ(0, source->GetInstanceOwner());
    EXPECT_EQ(copy, Material::GetInstantiatedMaterial(copy, *rendererA)) << "reused for the same renderer";
    EXPECT_EQ(diffuse, copy->GetShader());
    EXPECT_EQ("FOG_EXP", copy->GetShaderKeywords());
    EXPECT_EQ(2450, copy->GetRenderQueue());
    float c[4];
    copy->GetColor(color, c);
    EXPECT_EQ(1.0f, c[1]);
    // The shared record carries the ID of the material it belongs to, so copying the material must
    // not leave the source's ID or the source's record in place.
    EXPECT_EQ(copy->GetInstanceID(), copy->PeekSharedData()->ownerID);
    EXPECT_NE(source->PeekSharedData(), copy->PeekSharedData());

    // The copy's changes stay its own.
    const float blue[4] = {0, 0, 1, 1};
    copy->SetColor(color, blue);
    source->GetColor(color, c);
    EXPECT_EQ(1.0f, c[1]);

    // A second renderer taking the copy as its source gets a copy of the copy.
    Material* second = Material::InstantiateForRenderer(copy, *rendererB);
    world.objects.push_back(second);
    EXPECT_STREQ("Shiny (Instance) (Instance)", second->GetName());
    EXPECT_EQ(rendererB->GetInstanceID(), second->GetInstanceOwner());

    // Outside play mode the leak is reported, unless the caller says it knows.
    SetWorldPlayingQuery([] { return false; });
    // Starts after the copies above, so the counts cover only the two calls made outside play
    // mode.
    objects_test::LogCapture log;
    // The third argument of 1 keeps the message out. The next call leaves it at its default, and
    // the total goes from 0 to 1.
    world.objects.push_back(Material::GetInstantiatedMaterial(source, *rendererB, 1));
    EXPECT_EQ(0u, log.Count("Instantiating material due to calling renderer.material during edit mode."));
    world.objects.push_back(Material::GetInstantiatedMaterial(source, *rendererB));
    EXPECT_EQ(1u, log.Count("Instantiating material due to calling renderer.material during edit mode."));
    // Clears the query so that the copies below and later tests do not run as if in edit mode.
    SetWorldPlayingQuery(nullptr);

    // No source: a copy of the built-in "Standard" material (over the error shader while none is mapped).
    Material* fromNone = Material::GetInstantiatedMaterial(nullptr, *rendererA);
    world.objects.push_back(fromNone);
    // The built-in material is not made through the world, so it is added here to be deleted with
    // the rest.
    world.objects.push_back(GetDefaultStandardMaterial());
    ASSERT_NE(nullptr, fromNone);
    EXPECT_EQ(std::string(GetDefaultStandardMaterial()->GetName()) + " (Instance)", fromNone->GetName());
    EXPECT_EQ(world.errorShader, fromNone->GetShader());
}

// An empty material has no shader of its own, yet its getters answer from the error shader: one
// pass and the default queue.
TEST_F(MaterialWorld, AMaterialWithoutShaderBuildsFromTheErrorShader)
{
    Material* material = Material::CreateEmpty();
    world.objects.push_back(material);
    EXPECT_EQ(world.errorShader, material->GetShader());
    EXPECT_EQ(1, material->GetPassCount());
    EXPECT_EQ(2000, material->GetRenderQueue());
    objects_test::LogCapture log;
    // A local state, so the refused SetPass works on this one and not on the global state that
    // other tests read.
    GlobalShaderState state;
    EXPECT_EQ(nullptr, material->SetPass(3, state));
    // Pass indices start at 0, so with one pass only 0 is valid. The name is empty in the message
    // because the material was never given one.
    EXPECT_EQ(1u,
              log.Count("Trying to access pass 3, but material '' subshader (0) has only 1 valid passes."));
}
// Reset empties what was saved and rebuilds for the shader; copying properties takes the other material's
// values and settings but keeps the shader; the stencil-write material falls back to the error shader while
// no such shader is mapped; the global shader LOD limit starts at the largest value.
TEST_F(MaterialWorld, ResetCopyPropertiesAndTheStencilWriteMaterial)
{
    const FastPropertyName color("_Color");
    Material* material = Make(diffuse);
    const float red[4] = {1, 0, 0, 1};
    material->SetColor(color, red);
    material->SetRenderQueue(3100);
    material->SetTag("RenderType", "Opaque");
    material->GetSavedProperties().m_Floats[FastPropertyName("_Extra")] = 3.0f;
    // The reset has to undo every change above: the colour, the queue, the tag and a float that
    // the shader does not declare.
    material->ResetToShader(diffuse);
    float c[4];
    material->GetColor(color, c);
    // Red had 0 in green and the white default has 1, so this component shows which of the two is
    // in force.
    EXPECT_EQ(1.0f, c[1]) << "the shader's default again";
    EXPECT_EQ(0u, material->GetSavedProperties().m_Floats.count(FastPropertyName("_Extra")));
    EXPECT_EQ(1u, material->GetSavedProperties().m_Colors.count(color)) << "defaults saved again";
    // -1 means that no queue is set on the material, so the shader's applies again.
    EXPECT_EQ(-1, material->GetCustomRenderQueue());
    EXPECT_EQ("", material->GetTag("RenderType"));

    Material* source = Make(diffuse);
    const float blue[4] = {0, 0, 1, 1};
    source->SetColor(color, blue);
    source->EnableKeyword("FOG_EXP");
    source->SetRenderQueue(2600);
    // Made without a shader on purpose. The error shader behind it declares no _Color, so the blue
    // read back below can come only from the copied properties.
    Material* target = Material::CreateEmpty();
    world.objects.push_back(target);
    target->CopyPropertiesFromMaterial(*source);
    target->GetColor(color, c);
    EXPECT_EQ(0.0f, c[1]);
    EXPECT_EQ(1.0f, c[2]);
    EXPECT_EQ("FOG_EXP", target->GetShaderKeywords());
    EXPECT_EQ(2600, target->GetRenderQueue());
    EXPECT_EQ(world.errorShader, target->GetShader()) << "the shader is not copied";
    EXPECT_EQ(nullptr, target->AcquireSharedDataIfReady()) << "state dirty after the copy";

    Material* stencil = GetStencilWriteMaterial();
    ASSERT_NE(nullptr, stencil);
    // Handed to the world for deletion, as GetStencilWriteMaterial keeps returning the same object
    // and the test did not make it through Make.
    world.objects.push_back(stencil);
    EXPECT_EQ(stencil, GetStencilWriteMaterial()) << "made once";
    EXPECT_EQ(61u, stencil->GetHideFlags());
    EXPECT_EQ(world.errorShader, stencil->GetShader());
    EXPECT_STREQ(world.errorShader->GetName(), stencil->GetName()) << "made over the error shader itself";

    // The largest signed 32-bit value, so by default no shader LOD lies above the limit.
    EXPECT_EQ(2147483647, Shader::GetGlobalMaximumLOD());
}

// The fuzz targets' starting corpora: the bake helpers' records (good and damaged) and the records the
// material and ScriptMapper writers make.
TEST(ShaderRecordCorpus, KeptCorpusIsWhatTheWritersMake)
{
    const std::vector<uint8_t> good = TwoProgramBlob(kColorGlsl);
    const std::vector<uint8_t> compressed = shader_bake::CompressBlob(good);
    std::vector<uint8_t> pastTheEnd = good;
    pastTheEnd[12] = 0xF0;
    // The order matters: the first entry is read again further down as shaders[0] and has to stay
    // the good Diffuse record.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> shaders = {
        {"diffuse", shader_bake::WriteShaderRecord("Diffuse", kDiffuseText, good, {{0, 7}}, true)},
        {"error", shader_bake::WriteShaderRecord("Error", kErrorText, TwoProgramBlob(kErrorGlsl), {}, true)},
        {"truncated", shader_bake::WriteShaderRecordRaw(
                          "D", kDiffuseText, (uint32_t)good.size(),
                          std::vector<uint8_t>(compressed.begin(), compressed.begin() + 8), {}, true)},
        {"no-programs",
         shader_bake::WriteShaderRecord("D", kDiffuseText, shader_bake::MakeSubProgramBlob({}), {}, true)},
        {"past-the-end", shader_bake::WriteShaderRecord("D", kDiffuseText, pastTheEnd, {}, true)},
    };
    for (const auto& [name, entry] : shaders)
        KeepCorpusEntry("TORVO_WRITE_SHADER_BLOB_CORPUS", KeptCorpusFolder(__FILE__, 3, "shader_blob"), name,
                        entry);

    // Not needed until here, because the shader entries are plain bytes; a material and a mapper
    // are live objects that need a host and an error shader.
    ShaderWorld world;
    Shader* diffuse = world.ReadShader(shaders[0].second);
    Material* material = Material::CreateMaterial(diffuse, 0);
    world.objects.push_back(material);
    material->EnableKeyword("FUZZ_ON");
    material->SetTag("RenderType", "Opaque");
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")] = TorvoTexEnv();
    ScriptMapper* mapper = static_cast<ScriptMapper*>(
        Object::CreateByClassId(ScriptMapper::kClassID, 0, kMemBaseObject, kRegisterNow));
    world.objects.push_back(mapper);
    mapper->AddShader(PPtr<Shader>(diffuse), "Legacy Shaders/Diffuse");
    // Puts one byte in front of the record so that two kinds can share a corpus folder: 0 marks a
    // material and 1 a ScriptMapper.
    const auto withMode = [](uint8_t mode, const dynamic_array<uint8_t>& bytes)
    {
        std::vector<uint8_t> entry{mode};
        entry.insert(entry.end(), bytes.begin(), bytes.end());
        return entry;
    };
    // Instance IDs are part of the records: only the first entries of a fresh run are stable, so the
    // references are cleared first.
    material->SetShader(nullptr);
    KeepCorpusEntry("TORVO_WRITE_MATERIAL_RECORDS_CORPUS", KeptCorpusFolder(__FILE__, 3, "material_records"),
                    "material", withMode(0, WriteObject(*material)));
    // A second mapper is written instead of the first, whose entry holds the instance ID Diffuse
    // got in this run. The fixed ID 2 gives the same bytes each time.
    ScriptMapper* empty = static_cast<ScriptMapper*>(
        Object::CreateByClassId(ScriptMapper::kClassID, 0, kMemBaseObject, kRegisterNow));
    world.objects.push_back(empty);
    empty->AddShader(PPtr<Shader>::FromInstanceID(2), "Legacy Shaders/Diffuse");
    KeepCorpusEntry("TORVO_WRITE_MATERIAL_RECORDS_CORPUS", KeptCorpusFolder(__FILE__, 3, "material_records"),
                    "scriptmapper", withMode(1, WriteObject(*empty)));
}
} // namespace

namespace
{
// The first pass has no tag and the second asks for soft vegetation, so one shader covers both
// answers. The tag's value is all lower case, which tests that case is ignored.
const char* const kSoftVegetationText = R"(Shader "Test/Soft Vegetation" {
SubShader {
  Pass { Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
  Pass { Tags { "RequireOptions"="softvegetation" } Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
// TestSwitches is installed as a plain function and cannot carry data, so the table's value
// reaches it through this variable.
bool s_SoftVegetation = true;
PassQualitySwitches TestSwitches()
{
    PassQualitySwitches switches;
    switches.softVegetation = s_SoftVegetation;
    return switches;
}
} // namespace

// A pass tagged as needing soft vegetation (the tag's value in any case) renders only while the quality
// level has soft vegetation on; untagged passes, passes out of range and a material without a query (every
// switch on) always may.
TEST_F(MaterialWorld, ShouldRenderPassFollowsTheQualityLevelsSoftVegetation)
{
    Shader* shader = world.ReadShader(shader_bake::WriteShaderRecord("Soft Vegetation", kSoftVegetationText,
                                                                     TwoProgramBlob(kColorGlsl), {}, true));
    Material* material = Make(shader);
    // Fixes what the pass numbers in the table mean: 0 is the untagged pass, 1 the tagged one, and
    // 2 and -1 are out of range.
    ASSERT_EQ(2, material->GetPassCount());
    struct Case
    {
        bool query;
        bool softVegetation;
        int32_t pass;
        bool renders;
    };
    // In the first row no query is installed, so its soft vegetation value of false has no effect
    // and the tagged pass renders. The third row has the same value with the query in place, and
    // there the pass is held back.
    const Case cases[] = {
        {false, false, 1, true}, {true, true, 1, true},  {true, false, 1, false},
        {true, false, 0, true},  {true, false, 2, true}, {true, false, -1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "query " << c.query << ", soft vegetation " << c.softVegetation
                                        << ", pass " << c.pass);
        // Set before ShouldRenderPass, the call that asks the query for the current switches.
        s_SoftVegetation = c.softVegetation;
        SetPassQualitySwitchesQuery(c.query ? &TestSwitches : nullptr);
        EXPECT_EQ(c.renders, material->ShouldRenderPass(c.pass));
    }
    // The query is global, so it is removed before the last check and for the tests after this
    // one.
    SetPassQualitySwitchesQuery(nullptr);
    EXPECT_TRUE(Make(diffuse)->ShouldRenderPass(0));
}
