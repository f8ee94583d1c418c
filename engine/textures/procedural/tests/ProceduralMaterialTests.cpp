// Procedural materials and their output textures: the stored form through the stream writer and readers
// (with the adjustments reading makes and the refusal of damaged inputs), input values, when a material
// asks for a generation, clones, and the output textures' format rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/TextAsset.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/shaders/Material.h"
#include "engine/textures/Image.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "engine/textures/procedural/SubstanceArchive.h"
#include "platform/testsupport/KeptCorpus.h"

// The callback registers the classes whose objects the tests create, read or destroy. A test that
// needs an object of a further class has to add that class's registration to this list.
TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTextAssetClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterShadersClassCallbacks();
        RegisterTextureClassCallbacks();
        RegisterProceduralClassCallbacks();
        RegisterTimeManagerClassCallbacks();
    };
    return startup;
}

namespace
{
// Runs the object's stream transfer into a byte array. The object is not const because writing can
// change it: a material loses its input-changed flag here. EndWriting comes before the return, so
// the cached writer is done with the array when the caller gets it.
dynamic_array<uint8_t> Write(Object& object)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().BeginWriting(&cache);
    object.TransferStreamWrite(writer);
    writer.GetCachedWriter().EndWriting();
    return bytes;
}

// Runs only the transfer, over an object the caller has already made. AfterRead and AfterLoad are
// left to the caller, so a test can tell what reading does from what the later steps do.
void Read(Object& object, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    object.TransferStreamRead(reader);
    reader.GetCachedReader().EndReading();
}

// Records what materials ask of the generation system.
class RecordingSystem : public ISubstanceSystem
{
public:
    // Construction installs the recorder as the process's generation system and destruction sets
    // it back to null, so keep one alive at a time. A recorder local to a test body is gone before
    // TearDown destroys the objects, and its counts start at zero each time.
    RecordingSystem() { SetSubstanceSystem(this); }
    ~RecordingSystem() override { SetSubstanceSystem(nullptr); }
    void QueueSubstance(ProceduralMaterial&) override { ++queued; }
    bool QueueLinking(ProceduralMaterial&) override
    {
        ++linked;
        // The material is told false and the call is still counted. In the clone test one
        // generation is pending after this answer.
        return false;
    }
    void AddAnimated(ProceduralMaterial&) override {}
    void RemoveAnimated(ProceduralMaterial&) override {}
    void RemoveUser(ProceduralMaterial&, void*) override { ++usersRemoved; }
    void WaitForAll(SubstanceWaitProgress*) override {}
    void Update(bool) override {}
    bool IsBusy() const override { return false; }
    void BeginLoad() override {}
    int queued = 0;
    int linked = 0;
    int usersRemoved = 0;
};

// The label differs from the name ("tint" gets "tint label"), so a lookup by label can be told
// from one by name. Fields not set here keep their defaults, and tests fill in a maximum, an
// editor type or enum values as they need them.
SubstanceInput MakeInput(const char* name, int32_t internalType, uint32_t flags = 0)
{
    SubstanceInput input;
    input.name = name;
    input.label = std::string(name) + " label";
    input.internalType = internalType;
    input.flags = flags;
    return input;
}

// A package, one output texture and a material over them, destroyed at the end.
class ProceduralWorld : public testing::Test
{
protected:
    // Each call makes a new package and points the fixture's package member at it, so after two
    // calls the member names the second one. The material is not loaded yet: a test calls
    // AfterLoad itself when it needs texture records or a queued generation.
    ProceduralMaterial* MakeMaterial(int32_t loadingBehavior, bool withTexture = true)
    {
        package = CreateObjectOfClass<SubstanceArchive>();
        objects.push_back(package);
        ProceduralMaterial* material = CreateObjectOfClass<ProceduralMaterial>();
        objects.push_back(material);
        material->SetName("Floor");
        material->SetPackage(package);
        material->SetLoadingBehavior(loadingBehavior);
        if (withTexture)
        {
            ProceduralTexture* texture = ProceduralTexture::Create(0);
            objects.push_back(texture);
            texture->SetName("Floor_Diffuse");
            texture->GetRecord().Type = 1;
            // The value sits in the upper 32 bits of the UID and the lower half stays zero. The
            // alpha-source test relies on this split, and on the type set just above.
            texture->GetRecord().m_SubstanceTextureUID = 0x1234ull << 32;
            material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
        }
        return material;
    }
    void TearDown() override
    {
        // Objects go in the reverse of the order they were added: an output texture before its
        // material, and the material before its package.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object::IDToPointer((*it)->GetInstanceID()) != nullptr)
                DestroyObject(*it);
    }
    SubstanceArchive* package = nullptr;
    // Whatever a test creates beyond MakeMaterial (second materials, clones, replacement textures)
    // has to be added here, or TearDown will not destroy it.
    std::vector<Object*> objects;
};
} // namespace

TEST_F(ProceduralWorld, AStoredMaterialReadsBackWithTheReadingAdjustments)
{
    ProceduralMaterial* material = MakeMaterial(4);
    // Width and height get different values, so two swapped fields would show up after reading.
    material->m_Width = 8;
    material->m_Height = 10;
    material->m_GenerateMipmaps = false;
    material->m_AnimationUpdateRate = 100;
    // Of these two flags only readable comes back. The write drops the input-changed flag and the
    // read adds all-outputs-dirty, which gives the pair expected below.
    material->SetFlags(ProceduralMaterial::kInputChangedSinceSave | ProceduralMaterial::kReadable);
    SubstanceInput input = MakeInput("$randomseed", SubstanceInput::kInteger, SubstanceInput::kHint);
    // The list is out of order and holds 7 twice. It is expected back as 3, 7, which is sorted and
    // without duplicates.
    input.alteredTexturesUID = {7, 3, 7};
    input.enumValues.push_back({2, "two"});
    input.value.scalar[0] = 5;
    material->GetInputs().push_back(input);
    const dynamic_array<uint8_t> bytes = Write(*material);
    EXPECT_EQ(0u, material->GetFlags() & ProceduralMaterial::kInputChangedSinceSave)
        << "writing clears the input-changed flag in the live material";

    ProceduralMaterial* again = CreateObjectOfClass<ProceduralMaterial>();
    objects.push_back(again);
    // The name has to be set before the read, because the empty stored prototype name is filled
    // from the name the material has at that moment.
    again->SetName("Floor");
    Read(*again, bytes);
    EXPECT_EQ(8, again->m_Width);
    EXPECT_EQ(10, again->m_Height);
    EXPECT_FALSE(again->m_GenerateMipmaps);
    EXPECT_EQ(100, again->m_AnimationUpdateRate);
    EXPECT_EQ(4, again->GetLoadingBehavior());
    EXPECT_EQ(ProceduralMaterial::kReadable | ProceduralMaterial::kAllOutputsDirty, again->GetFlags())
        << "reading always marks all outputs dirty";
    ASSERT_EQ(1u, again->GetInputs().size());
    const SubstanceInput& read = again->GetInputs()[0];
    EXPECT_EQ(SubstanceInput::kDirty, read.flags) << "a stored hint flag comes back as dirty only";
    EXPECT_EQ((std::vector<uint32_t>{3, 7}), read.alteredTexturesUID);
    ASSERT_EQ(1u, read.enumValues.size());
    EXPECT_EQ("two", read.enumValues[0].text);
    EXPECT_EQ(5.0f, read.value.scalar[0]);
    EXPECT_EQ("Floor", again->GetData().m_PrototypeName) << "an empty prototype name takes the material's";
    // The output is stored as a reference and not as a copy, so both materials name the same
    // texture object afterwards.
    EXPECT_EQ(material->GetTextures()[0].GetInstanceID(), again->GetTextures()[0].GetInstanceID());
}

// Damaged stored inputs: a type the kit does not know breaks the material, so it is never generated; a
// stored count larger than the bytes left reads as empty instead of allocating it.
TEST_F(ProceduralWorld, DamagedStoredInputsAreRefused)
{
    RecordingSystem system;
    ProceduralMaterial* material = MakeMaterial(1);
    // The writer stores the type 7 as it is. The refusal belongs to reading, which is why the
    // bytes can be made with the ordinary writer.
    material->GetInputs().push_back(MakeInput("weird", 7));
    const dynamic_array<uint8_t> bytes = Write(*material);
    ProceduralMaterial* again = CreateObjectOfClass<ProceduralMaterial>();
    objects.push_back(again);
    {
        objects_test::LogCapture log;
        Read(*again, bytes);
        EXPECT_EQ(1u, log.Count("of unknown type 7"));
    }
    EXPECT_TRUE(again->IsBroken());
    // Loading behaviour 1 queues a generation for a sound material, as the table in the loading
    // test shows. The zero below is therefore due to the broken mark and not to the behaviour.
    again->AfterLoad(0);
    EXPECT_EQ(0, system.queued) << "a refused material is never queued";

    // The input count sits after the textures, flags, loading behaviour and package reference.
    ProceduralMaterial* plain = MakeMaterial(1);
    plain->GetInputs().push_back(MakeInput("$outputsize", SubstanceInput::kInteger2));
    dynamic_array<uint8_t> damaged = Write(*plain);
    // The count is found by what surrounds it: the four bytes of 1, then the name length 11 (0x0b,
    // the length of "$outputsize"), then the name's first four characters. An offset of 0 stands
    // for no match, since other fields are stored ahead of the count.
    int32_t count = 1;
    size_t at = 0;
    for (size_t i = 0; i + 4 <= damaged.size(); ++i)
        if (std::memcmp(damaged.data() + i, &count, 4) == 0 && i + 8 <= damaged.size() &&
            std::memcmp(damaged.data() + i + 4, "\x0b\0\0\0$out", 8) == 0)
            at = i;
    ASSERT_NE(0u, at) << "the input count precedes the first input's name";
    // The count stays positive as a signed 32-bit number, 2147483632, so it is a huge count and
    // not a negative one.
    count = 0x7FFFFFF0;
    std::memcpy(damaged.data() + at, &count, 4);
    ProceduralMaterial* third = CreateObjectOfClass<ProceduralMaterial>();
    objects.push_back(third);
    objects_test::LogCapture log;
    Read(*third, damaged);
    EXPECT_TRUE(third->GetInputs().empty());
}

// Type 5 is known and yet has 0 components, the same count that unknown types give. A count of 0
// therefore does not show that a type is unknown, and callers need IsKnownSubstanceInputType for
// that. The -1 row covers a value below the range.
TEST(ProceduralInputs, ComponentCountsAndKnownTypes)
{
    const struct
    {
        int32_t type;
        int32_t components;
        bool integer;
        bool known;
    } cases[] = {{0, 1, false, true},   {3, 4, false, true},  {4, 1, true, true}, {5, 0, false, true},
                 {6, 0, false, false},  {7, 0, false, false}, {8, 2, true, true}, {10, 4, true, true},
                 {11, 0, false, false}, {-1, 0, false, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.components, GetSubstanceInputComponentCount(c.type)) << c.type;
        EXPECT_EQ(c.integer, IsSubstanceIntegerInputType(c.type)) << c.type;
        EXPECT_EQ(c.known, IsKnownSubstanceInputType(c.type)) << c.type;
    }
}

TEST_F(ProceduralWorld, InputValuesAreCheckedClampedAndCountedAsChangesOnce)
{
    ProceduralMaterial* material = MakeMaterial(1);
    SubstanceInput floatInput = MakeInput("roughness", SubstanceInput::kFloat1, SubstanceInput::kClamp);
    // Only the maximum is set. The row that stores -2 as 0 shows that the minimum left at its
    // default is 0.
    floatInput.maximum = 10;
    SubstanceInput intInput = MakeInput("count", SubstanceInput::kInteger, SubstanceInput::kClamp);
    intInput.maximum = 10;
    SubstanceInput enumInput = MakeInput("pattern", SubstanceInput::kInteger);
    enumInput.type = SubstanceInput::kEditEnum;
    // The enum input has no clamp flag and is held to this list instead: 5 is in it and stays,
    // while 4 is as near to 5 as to 3 and is stored as 3, the first entry.
    enumInput.enumValues = {{3, "three"}, {5, "five"}};
    material->GetInputs() = {floatInput, intInput, enumInput, MakeInput("map", SubstanceInput::kImage)};
    material->GetInputs()[3].type = SubstanceInput::kEditTexture;

    // Rows run in order on one material, so each starts from the value the row before left. The
    // integer input rounds, 3.6 becoming 4 and not 3, and 40 is cut to the maximum of 10.
    const struct
    {
        const char* input;
        float value;
        float stored;
    } cases[] = {{"roughness", 12.7f, 10.0f}, {"roughness", -2.0f, 0.0f}, {"count", 3.6f, 4.0f},
                 {"count", 40.0f, 10.0f},     {"pattern", 5.0f, 5.0f},    {"pattern", 4.0f, 3.0f}};
    for (const auto& c : cases)
    {
        const float value[4] = {c.value, 0, 0, 0};
        material->SetInputValue(c.input, value);
        EXPECT_EQ(c.stored, material->FindInput(c.input)->value.scalar[0]) << c.input << " " << c.value;
    }

    // FindInput gives a pointer into the material's own input list and not a copy, so the flag
    // cleared through this reference is the one that setting the value works on. Replacing or
    // growing the list would leave the reference dangling.
    SubstanceInput& roughness = *material->FindInput("roughness label");
    EXPECT_EQ("roughness", roughness.name) << "found by label when no name matches";
    // The table rows have already marked this input as changed. Without clearing the mark, the
    // next check would see the old one.
    roughness.flags &= ~SubstanceInput::kChanged;
    // The last roughness row clamped -2 to 0, so all zeros is the value already stored. Adding
    // another roughness row after it would break this step.
    const float same[4] = {0, 0, 0, 0};
    material->SetInputValue("roughness", same);
    EXPECT_EQ(0u, roughness.flags & SubstanceInput::kChanged) << "the same value again is no change";
    SubstanceInput& map = *material->FindInput("map");
    SubstanceValue texture;
    // The value is a default one and goes through ApplyInputValue directly, because SetInputValue
    // takes floats. The changed mark is expected although the value names no new texture.
    material->ApplyInputValue(map, texture);
    EXPECT_NE(0u, map.flags & SubstanceInput::kChanged) << "a texture input always counts as changed";
    EXPECT_EQ(nullptr, material->FindInput("missing"));
}

// Setting a value leaves two marks: dirty on the input itself, and input-changed on the material,
// which remains until the material is written.
TEST_F(ProceduralWorld, ChangingAnInputOfACachedMaterialBypassesTheCache)
{
    ProceduralMaterial* material = MakeMaterial(4);
    material->GetInputs() = {MakeInput("tint", SubstanceInput::kFloat4)};
    const float tint[4] = {1, 0.5f, 0, 1};
    material->SetInputValue("tint", tint);
    EXPECT_NE(0u, material->GetFlags() & ProceduralMaterial::kInputChangedSinceSave);
    EXPECT_NE(0u, material->GetInputs()[0].flags & SubstanceInput::kDirty);
}

TEST_F(ProceduralWorld, ABakeAndDiscardMaterialRefusesInputsWhilePlaying)
{
    ProceduralMaterial* material = MakeMaterial(3);
    material->GetInputs() = {MakeInput("tint", SubstanceInput::kFloat1)};
    // The query is global to the process. While it answers true, a material with loading behaviour
    // 3 logs the refusal and leaves its input as it was.
    SetWorldPlayingQuery([] { return true; });
    const float value[4] = {1, 0, 0, 0};
    {
        objects_test::LogCapture log;
        material->SetInputValue("tint", value);
        EXPECT_EQ(1u,
                  log.CountExact(
                      "ProceduralMaterial Floor is in 'BakeAndDiscard' mode and its inputs cannot be set."));
    }
    // The query has to be removed before the test ends, or later tests would run as if the world
    // were playing. The check above is an EXPECT, which lets the body go on after a failure, so
    // this line is still reached.
    SetWorldPlayingQuery(nullptr);
    EXPECT_EQ(0.0f, material->GetInputs()[0].value.scalar[0]);
}

TEST_F(ProceduralWorld, OnlyGeneratingLoadingBehavioursQueueAtLoad)
{
    const struct
    {
        int32_t behavior;
        int queued;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 1}, {5, 0}};
    for (const auto& c : cases)
    {
        // A new recorder for each row keeps the counts apart, so the expected number is that of
        // one material and not a running sum.
        RecordingSystem system;
        ProceduralMaterial* material = MakeMaterial(c.behavior);
        material->AfterLoad(0);
        EXPECT_EQ(c.queued, system.queued) << c.behavior;
        EXPECT_EQ(c.queued, material->GetPendingGenerations()) << c.behavior;
        EXPECT_FALSE(material->IsBroken());
        // AfterLoad fills one record per output in the material's data, naming the texture by
        // instance ID, and points the texture back at its material.
        EXPECT_EQ(material->GetTextures()[0].GetInstanceID(), material->GetData().textureRecords[0].texture);
        EXPECT_EQ(material, material->GetTextures()[0]->GetMaterial());
    }
    // The last recorder of the loop left the system null when it was destroyed, so another one is
    // needed. Both materials below use behaviour 1, which would queue if they were not broken.
    RecordingSystem system;
    ProceduralMaterial* empty = MakeMaterial(1, false);
    empty->AfterLoad(0);
    EXPECT_TRUE(empty->IsBroken()) << "a material without outputs";
    ProceduralMaterial* orphan = MakeMaterial(1);
    orphan->SetPackage(nullptr);
    orphan->AfterLoad(0);
    EXPECT_TRUE(orphan->IsBroken()) << "a material without its package";
    EXPECT_EQ(0, system.queued);
}

TEST_F(ProceduralWorld, AnAlphaSourceLearnsThePackageUIDOfTheOutputOfThatKind)
{
    ProceduralMaterial* material = MakeMaterial(0);
    ProceduralTexture* alpha = CreateObjectOfClass<ProceduralTexture>();
    objects.push_back(alpha);
    // The alpha source 1 matches the type 1 that MakeMaterial gives its output. The upper half of
    // that output's UID is joined with the 0x55 set here, giving 0x123400000055. The result is
    // read from record 1, because this texture is second in the list.
    alpha->GetRecord().AlphaSource = 1;
    alpha->GetRecord().m_AlphaSourceUID = 0x55;
    material->GetTextures().push_back(PPtr<ProceduralTexture>(alpha));
    material->AfterLoad(0);
    EXPECT_EQ((0x1234ull << 32) | 0x55, material->GetData().textureRecords[1].m_AlphaSourceUID);
}

TEST_F(ProceduralWorld, ChangingAConstantSeedForcesANewLink)
{
    RecordingSystem system;
    ProceduralMaterial* material = MakeMaterial(0);
    // Loading comes first so that the material's data has its package. Behaviour 0 queues nothing,
    // which keeps the recorder's counts free for the seed change.
    material->AfterLoad(0);
    material->GetInputs() = {MakeInput("$randomseed", SubstanceInput::kInteger)};
    material->SetFlags(material->GetFlags() | ProceduralMaterial::kConstantSizeAndSeed);
    // The block is allocated under the same memory label that Release is given below, and built in
    // place there.
    SubstanceLinkedData* linked =
        new (LabeledAllocate(sizeof(SubstanceLinkedData), 16, kMemSubstance, 0, "", __LINE__))
            SubstanceLinkedData();
    material->GetData().SetLinkedData(linked);
    // The test gives up its own reference once the material's data has the block, leaving the
    // material to let go of it when the seed changes.
    linked->Release(kMemSubstance);
    // The seed has to differ from the stored 0, since setting an equal value is no change.
    const float seed[4] = {9, 0, 0, 0};
    material->SetInputValue("$randomseed", seed);
    EXPECT_EQ(0u, material->GetFlags() & ProceduralMaterial::kConstantSizeAndSeed);
    EXPECT_EQ(nullptr, material->GetData().linkedData);
    EXPECT_EQ(1, system.usersRemoved);
    EXPECT_EQ(&package->GetPackageData(), material->GetData().package)
        << "the package is kept for the next link";
}

TEST_F(ProceduralWorld, AClonesOutputsAreRecreatedOnItsFirstRebuild)
{
    RecordingSystem system;
    ProceduralMaterial* material = MakeMaterial(0);
    material->AfterLoad(0);
    // The flag is set on the source so that the check below can show the clone does not take it
    // over.
    material->SetFlags(material->GetFlags() | ProceduralMaterial::kConstantSizeAndSeed);
    ProceduralMaterial* clone = material->Clone();
    ASSERT_NE(nullptr, clone);
    objects.push_back(clone);
    constexpr uint32_t kCloneBits = ProceduralMaterial::kShareLinkedData |
                                    ProceduralMaterial::kSharedOutputs |
                                    ProceduralMaterial::kConstantSizeAndSeed;
    EXPECT_EQ(ProceduralMaterial::kShareLinkedData | ProceduralMaterial::kSharedOutputs,
              clone->GetFlags() & kCloneBits);
    EXPECT_STREQ("Floor_Diffuse (Clone)", clone->GetTextures()[0]->GetName());
    // Until the rebuild the clone lists the source's own texture object, so the ID kept here
    // belongs to both materials. It is needed later to show which texture the replacement stands
    // for.
    const int32_t shared = clone->GetTextures()[0].GetInstanceID();
    EXPECT_EQ(material->GetTextures()[0].GetInstanceID(), shared);

    // The rebuild swaps the shared output for a texture of the clone's own, which remembers the ID
    // it replaced and carries the repoint flag. It also clears the shared-outputs flag and asks
    // for a link, leaving one generation pending.
    clone->RebuildTextures();
    ProceduralTexture* replacement = clone->GetTextures()[0];
    ASSERT_NE(nullptr, replacement);
    objects.push_back(replacement);
    EXPECT_NE(shared, replacement->GetInstanceID());
    EXPECT_EQ(shared, replacement->GetReplacedTextureID());
    EXPECT_NE(0u, replacement->GetRecord().flags & ProceduralTextureRecord::kRepointMaterial);
    EXPECT_EQ(clone, replacement->GetMaterial());
    EXPECT_EQ(0u, clone->GetFlags() & ProceduralMaterial::kSharedOutputs);
    EXPECT_NE(0u, clone->GetFlags() & ProceduralMaterial::kExplicitRequest);
    EXPECT_EQ(1, system.linked);
    EXPECT_EQ(1, clone->GetPendingGenerations());
}

// Stored formats and kit formats are separate numberings: 1 maps to 4 in the first table and to 10
// in the second, so the two functions are not interchangeable. A kit format without a mapping,
// such as 5, is logged and falls back to 4.
TEST(ProceduralTextureFormats, StoredAndKitFormatsMapToEngineFormats)
{
    const int32_t stored[][2] = {{0, 33}, {1, 4}, {2, 32}, {3, 4}};
    for (const auto& c : stored)
        EXPECT_EQ(c[1], GetEngineFormatOfSubstanceFormat(c[0])) << c[0];
    const int32_t kit[][2] = {{0, 4}, {1, 10}, {7, 33}, {11, 34}, {17, 12}};
    for (const auto& c : kit)
        EXPECT_EQ(c[1], GetEngineFormatOfKitFormat(c[0])) << c[0];
    objects_test::LogCapture log;
    EXPECT_EQ(4, GetEngineFormatOfKitFormat(5));
    EXPECT_EQ(1u, log.CountExact(
                      "Substance output format 5 is not supposed to be generated by the Substance engine"));
}

TEST_F(ProceduralWorld, AStoredOutputTextureReadsBackWithItsRules)
{
    ProceduralTexture* texture = CreateObjectOfClass<ProceduralTexture>();
    objects.push_back(texture);
    texture->GetRecord().Format = 1;
    texture->GetRecord().m_Mipmaps = 3;
    // Both halves of the UID are nonzero, so a store that kept only 32 bits would fail.
    texture->GetRecord().m_SubstanceTextureUID = 0xABCDull << 32 | 7;
    texture->SetLightmapFormat(3);
    texture->GetBakedData() = {1, 2, 3};
    dynamic_array<uint8_t> bytes = Write(*texture);

    ProceduralTexture* again = CreateObjectOfClass<ProceduralTexture>();
    objects.push_back(again);
    Read(*again, bytes);
    again->AfterRead();
    EXPECT_EQ(1, again->GetRecord().Format);
    EXPECT_EQ(4, again->GetRecord().engineFormat);
    EXPECT_EQ(3, again->GetRecord().m_Mipmaps);
    EXPECT_EQ(0xABCDull << 32 | 7, again->GetRecord().m_SubstanceTextureUID);
    EXPECT_EQ(4, again->GetLightmapFormat()) << "usage 3 loads as 4";
    EXPECT_EQ(4, again->GetRecord().usage);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), again->GetBakedData());

    texture->GetRecord().Format = 7;
    bytes = Write(*texture);
    // The same object is read again and still holds format 1 from the first read, so the 0 below
    // must come from this read. AfterRead is not called, which places the rule in the transfer
    // itself.
    Read(*again, bytes);
    EXPECT_EQ(0, again->GetRecord().Format) << "a format above 3 reads as 0";
}

// Two conditions guard the pixels, and each step changes one of them: a readable material with the
// wrong format, the right format without the readable flag, then both met. Each refusal has its
// own message.
TEST_F(ProceduralWorld, ReadingPixelsNeedsARawReadableOutput)
{
    ProceduralMaterial* material = MakeMaterial(0);
    material->AfterLoad(0);
    ProceduralTexture* texture = material->GetTextures()[0];
    // Sixteen bytes are four for each pixel of the 2 by 2 image that is filled below.
    texture->GetBakedData().assign(16, 0x40);
    texture->GetBakedParameters() = {2, 2, 1, 4};
    Image image(2, 2, 4);
    {
        objects_test::LogCapture log;
        material->SetFlags(ProceduralMaterial::kReadable);
        EXPECT_FALSE(texture->ExtractImage(&image, 0));
        EXPECT_EQ(1u, log.Count("should be set to RAW in order to use GetPixels32"));
        EXPECT_EQ(1u, log.CountExact("Texture data not accessible."));
    }
    texture->GetRecord().Format = 1;
    {
        objects_test::LogCapture log;
        material->SetFlags(0);
        EXPECT_FALSE(texture->ExtractImage(&image, 0));
        EXPECT_EQ(1u, log.Count("The isReadable property of Substance Floor should be set to true"));
    }
    material->SetFlags(ProceduralMaterial::kReadable);
    EXPECT_TRUE(texture->ExtractImage(&image, 0));
    EXPECT_EQ(0x40, image.GetData()[0]);
}

TEST_F(ProceduralWorld, KeptCorpusIsWhatTheWritersMake)
{
    ProceduralMaterial* material = MakeMaterial(4);
    SubstanceInput seed = MakeInput("$randomseed", SubstanceInput::kInteger, SubstanceInput::kClamp);
    seed.maximum = 100;
    seed.alteredTexturesUID = {1, 2};
    SubstanceInput pattern = MakeInput("pattern", SubstanceInput::kInteger);
    pattern.type = SubstanceInput::kEditEnum;
    pattern.enumValues = {{0, "bricks"}, {1, "checker"}};
    material->GetInputs() = {seed, pattern, MakeInput("tint", SubstanceInput::kFloat4)};
    // The kept material entries name no texture and no package: instance IDs follow the order objects were
    // made in, which the tests run before this one decide.
    const std::vector<PPtr<ProceduralTexture>> textures = material->GetTextures();
    // This local hides the fixture's package pointer for the rest of the body, so the package is
    // found again through its instance ID.
    const int32_t package = material->GetPackageInstanceID();
    for (PPtr<ProceduralTexture>& reference : material->GetTextures())
        reference = PPtr<ProceduralTexture>();
    material->SetPackage(nullptr);
    const dynamic_array<uint8_t> good = Write(*material);
    // Type 6 is one the kit does not know. Only this field changes after the first write, so the
    // two material entries differ in the third input's type alone.
    material->GetInputs()[2].internalType = 6;
    const dynamic_array<uint8_t> unknownType = Write(*material);
    // The references have to be back before the texture entry is made, since the texture is taken
    // from the material's list.
    material->GetTextures() = textures;
    material->SetPackage(static_cast<SubstanceArchive*>(Object::IDToPointer(package)));
    ProceduralTexture* texture = material->GetTextures()[0];
    texture->GetRecord().Format = 1;
    texture->GetBakedData().assign(16, 0x80);
    texture->GetBakedParameters() = {2, 2, 1, 4};
    const dynamic_array<uint8_t> output = Write(*texture);
    // The first byte of an entry tells what follows: 0 for a material's stored form, 1 for a
    // texture's.
    auto entry = [](uint8_t mode, const dynamic_array<uint8_t>& bytes)
    {
        // The braces make a list of one byte holding the mode. Parentheses would make that many
        // zero bytes instead.
        std::vector<uint8_t> e{mode};
        e.insert(e.end(), bytes.begin(), bytes.end());
        return e;
    };
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> entries = {
        {"material", entry(0, good)},
        {"unknown-input-type", entry(0, unknownType)},
        {"texture", entry(1, output)}};
    for (const auto& [name, bytes] : entries)
        KeepCorpusEntry("TORVO_WRITE_PROCEDURAL_MATERIAL_CORPUS",
                        KeptCorpusFolder(__FILE__, 4, "procedural_material"), name, bytes);
}
