// Property sheet values: texture slots, their companion vectors and links, binding and copying.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gfx/GfxDevice.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderPropertyLookup.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/TextureBinding.h"
#include "engine/shaders/tests/ShaderRuntimeTestSupport.h"
#include "engine/shaders/tests/ShaderTestHost.h"

using shader_test::CapturedLog;

namespace
{
// Checks how a property sheet stores, links, hashes, serialises and finds its values, and how draw
// lookups choose between two sheets, the device's built-ins and defaults. Floats come before
// vectors and vectors before matrices, so adding a float shifts the later values; texture slots
// therefore link to their companion vectors by position within the vector range. The flat form
// writes the same arrays to one blob, which a sheet may read in place until its first write. The
// two helpers here read values back by name for the tests that follow.
void ExpectVector(const ShaderPropertySheet& sheet, const char* name, float x, float y, float z, float w)
{
    // The -9 fill makes a component that GetVector leaves unwritten show up as a mismatch. The
    // ASSERT below ends this helper alone; the calling test carries on.
    float v[4] = {-9, -9, -9, -9};
    ASSERT_TRUE(sheet.GetVector(FastPropertyName(name), v)) << name;
    EXPECT_EQ(x, v[0]) << name;
    EXPECT_EQ(y, v[1]) << name;
    EXPECT_EQ(z, v[2]) << name;
    EXPECT_EQ(w, v[3]) << name;
}

// Returns a reference into the sheet, or to a zeroed static slot when the name is missing, so that
// the caller's checks can go on after the failure is recorded. Callers fetch the slot again after
// a write instead of holding on to it.
const ShaderTextureSlot& Slot(const ShaderPropertySheet& sheet, const char* name)
{
    static const ShaderTextureSlot none = {};
    const ShaderTextureSlot* slot = sheet.GetTextureSlot(sheet.FindTextureOffset(FastPropertyName(name)));
    EXPECT_NE(nullptr, slot) << name;
    return slot != nullptr ? *slot : none;
}
} // namespace

TEST(ShaderSheetTextures, AddedTexturesLinkTheirCompanionsAndKeepThemWhenFloatsArrive)
{
    ShaderPropertySheet sheet;
    const FastPropertyName tex("_SlotTex");
    const int32_t offset = sheet.AddTexture(tex);
    ASSERT_GE(offset, 0);
    EXPECT_EQ(offset, sheet.FindTextureOffset(tex));
    ExpectVector(sheet, "_SlotTex_ST", 1, 1, 0, 0);
    ExpectVector(sheet, "_SlotTex_TexelSize", 1, 1, 1, 1);
    ExpectVector(sheet, "_SlotTex_HDR", 1, 0.01f, 0, 0);
    const int32_t st = sheet.FindProperty(kShaderPropVector, FastPropertyName("_SlotTex_ST"));
    // Companions are marked as auxiliary in their descriptors, which sets them apart from vectors
    // a caller has added.
    EXPECT_NE(0u, sheet.GetDescriptor(st) & kShaderPropFlagAuxiliary);
    // AddTexture was given no dimension, and 6 is the value that accepts a texture of any
    // dimension in the binding checks below.
    EXPECT_EQ(6, Slot(sheet, "_SlotTex").requiredDimension);

    // A float moves every vector by one; links count from the first vector, so they still hold.
    sheet.SetFloat(FastPropertyName("_SlotFloat"), 2.0f);
    const float scale[2] = {2, 3}, move[2] = {0.5f, 0.25f};
    sheet.SetTextureScaleOffset(tex, scale, move);
    ExpectVector(sheet, "_SlotTex_ST", 2, 3, 0.5f, 0.25f);
    float linked[4];
    // Reads through the link and not by name, so a link that still pointed at the place before the
    // shift would give other numbers.
    sheet.GetTextureScaleOffset(Slot(sheet, "_SlotTex").scaleOffsetLink, linked);
    EXPECT_EQ(2, linked[0]);
    EXPECT_EQ(0.25f, linked[3]);
    EXPECT_EQ(1, sheet.GetKindCount(kShaderPropFloat));
    // Still three vectors: setting scale and offset wrote to the existing _ST companion and added
    // no fourth.
    EXPECT_EQ(3, sheet.GetKindCount(kShaderPropVector));
}

TEST(ShaderSheetTextures, BareSlotsGetCompanionsOnTheirFirstWrite)
{
    ShaderPropertySheet sheet;
    const FastPropertyName tex("_BareTex");
    // Setting a texture by ID on an unknown name creates the slot alone. It has no companions, and
    // its link is -1 until something writes scale or offset.
    sheet.SetTextureID(tex, 7, 2);
    EXPECT_EQ(0, sheet.GetKindCount(kShaderPropVector));
    EXPECT_EQ(7u, Slot(sheet, "_BareTex").textureID);
    EXPECT_EQ(-1, Slot(sheet, "_BareTex").scaleOffsetLink);
    // Component 2 is the x offset. The companion is created with 1, 1, 0, 0 first, so the
    // components not named here keep those defaults.
    sheet.SetTextureScaleOffsetComponent(tex, 2, 0.75f);
    ExpectVector(sheet, "_BareTex_ST", 1, 1, 0.75f, 0);
    // Link 0 is a real link, to the first vector; -1 is what marks a missing one.
    EXPECT_EQ(0, Slot(sheet, "_BareTex").scaleOffsetLink);
    EXPECT_EQ(1, sheet.GetKindCount(kShaderPropVector));

    // No texture on a new name: bound to nothing with the initial companions.
    sheet.SetTextureWithInfo(FastPropertyName("_NoTex"), nullptr);
    EXPECT_EQ(0u, Slot(sheet, "_NoTex").textureID);
    EXPECT_EQ(0, Slot(sheet, "_NoTex").dimension);
    ExpectVector(sheet, "_NoTex_TexelSize", 1, 1, 1, 1);
    ExpectVector(sheet, "_NoTex_ST", 1, 1, 0, 0);

    sheet.SetTexture2DByID(FastPropertyName("_ById"), 9, 64, 32, 1.0f / 64, 1.0f / 32);
    EXPECT_EQ(2, Slot(sheet, "_ById").dimension);
    // Texel size is stored as the two reciprocals followed by width and height, in the order the
    // arguments were passed.
    ExpectVector(sheet, "_ById_TexelSize", 1.0f / 64, 1.0f / 32, 64, 32);
}

// Scale snaps to 1, 1 and offset to 0, 0, but a pair snaps only when both of its components are
// close enough.
TEST(ShaderSheetTextures, ScaleAndOffsetSnapOnlyAsPairs)
{
    struct Case
    {
        float scale[2], offset[2], stored[4];
    };
    // In the first row both scales are within about 0.0000005 of 1 and snap, while the 0.3 keeps
    // its tiny partner from becoming 0. In the second the scale 2 protects 1.0000005, and both
    // offsets snap. In the third 1.00001 is already too far from 1.
    const Case cases[] = {
        {{1.0000005f, 0.9999995f}, {0.0000001f, 0.3f}, {1, 1, 0.0000001f, 0.3f}},
        {{1.0000005f, 2}, {0.0000001f, -0.0000001f}, {1.0000005f, 2, 0, 0}},
        {{1.00001f, 1}, {0, 0}, {1.00001f, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet sheet;
        sheet.SetTextureScaleOffset(FastPropertyName("_SnapTex"), c.scale, c.offset);
        ExpectVector(sheet, "_SnapTex_ST", c.stored[0], c.stored[1], c.stored[2], c.stored[3]);
    }
}

TEST(ShaderSheetTextures, DimensionMismatchIsReportedAndTheBindingKept)
{
    ShaderPropertySheet sheet;
    sheet.AddTexture(FastPropertyName("_CubeTex"), 4);
    sheet.AddTexture(FastPropertyName("_AnyTex"));
    CapturedLog log;
    // Texture 5 is 2D; the two groups after the dimension are its texel size and its HDR values,
    // which end up in the companions.
    const ShaderTextureInfo flat = {5, 2, {0.5f, 0.5f, 2, 2}, {2, 0.01f, 0, 0}};
    sheet.SetTextureWithInfo(FastPropertyName("_CubeTex"), &flat);
    sheet.SetTextureWithInfo(FastPropertyName("_AnyTex"), &flat);
    // Both slots receive the same texture, but the one declared without a dimension logs nothing,
    // so one message is expected.
    EXPECT_EQ(1u, log.Count("Dimensions must match"));
    EXPECT_TRUE(log.Contains(
        "Error assigning 2D texture to cubemap texture property '_CubeTex': Dimensions must match"));
    EXPECT_EQ(5u, Slot(sheet, "_CubeTex").textureID);
    ExpectVector(sheet, "_AnyTex_TexelSize", 0.5f, 0.5f, 2, 2);
    ExpectVector(sheet, "_AnyTex_HDR", 2, 0.01f, 0, 0);
}

// The dimension check of every texture slot: a mismatch logs both labels and the property name and the
// texture stays bound; clearing a slot never logs; a slot declared "any" takes every dimension.
TEST(TextureBindingCheck, MismatchesAreReportedWithTheirLabelsAndTheTextureStays)
{
    struct Case
    {
        int32_t declared;
        uint32_t textureID;
        int32_t dimension;
        const char* message; // null: nothing logged
    };
    // The message names the texture's kind first and the slot's kind second. The row with ID 0
    // clears a cubemap slot: its dimension 0 differs from 4, yet nothing is logged.
    const Case cases[] = {
        {2, 7, 4, "Error assigning cubemap texture to 2D texture property '_BindTex': Dimensions must match"},
        {2, 7, 5, "Error assigning 2DArray texture to 2D texture property '_BindTex': Dimensions must match"},
        {5, 7, 3, "Error assigning 3D texture to 2DArray texture property '_BindTex': Dimensions must match"},
        {4, 0, 0, nullptr},
        {6, 7, 3, nullptr},
        {3, 7, 3, nullptr},
    };
    for (const Case& c : cases)
    {
        // A log and a binding per row keep the message count from including earlier rows.
        CapturedLog log;
        TextureBinding binding;
        binding.declaredDimension = c.declared;
        TextureBinding::Assign(binding, c.textureID, c.dimension, FastPropertyName("_BindTex"));
        EXPECT_EQ(c.textureID, binding.textureID);
        EXPECT_EQ(c.dimension, binding.textureDimension);
        EXPECT_EQ(c.declared, binding.declaredDimension) << "assigning never changes the declared dimension";
        EXPECT_EQ(c.message != nullptr ? 1u : 0u, log.Count("Dimensions must match")) << c.declared << "/" << c.dimension;
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << c.message;
        }
    }
    // The sheet's slots go through the same check.
    ShaderPropertySheet sheet;
    sheet.AddTexture(FastPropertyName("_ArrayTex"), 2);
    CapturedLog log;
    // Texture 9 has dimension 5 and the slot was added with 2, so this logs, and the ID is stored
    // all the same.
    sheet.SetTextureID(FastPropertyName("_ArrayTex"), 9, 5);
    EXPECT_TRUE(log.Contains("Error assigning 2DArray texture to 2D texture property '_ArrayTex'"));
    EXPECT_EQ(9u, Slot(sheet, "_ArrayTex").textureID);
}

TEST(ShaderSheetTextures, CopiesCarryTheLinkedCompanions)
{
    ShaderPropertySheet source, target;
    const FastPropertyName tex("_CopyTex");
    source.SetFloat(FastPropertyName("_CopyFloat"), 1.0f);
    source.AddTexture(tex, 3, FastPropertyName("white").index);
    const float scale[2] = {4, 4}, move[2] = {1, 0};
    source.SetTextureScaleOffset(tex, scale, move);
    source.SetTextureID(tex, 11, 3);
    const float zero[4] = {0, 0, 0, 0};
    // Takes position 0 of the target's vector range, so the copied companions cannot all sit where
    // they do in the source and the links have to be set for the target.
    target.SetVector(FastPropertyName("_Other"), zero);

    target.CopyTextureFrom(tex, source);
    const ShaderTextureSlot& slot = Slot(target, "_CopyTex");
    EXPECT_EQ(11u, slot.textureID);
    EXPECT_EQ(3, slot.dimension);
    EXPECT_EQ(3, slot.requiredDimension);
    // The default texture travels by name index, along with the declared dimension, so the copy
    // falls back to the same texture.
    EXPECT_EQ(FastPropertyName("white").index, slot.defaultTextureName);
    ExpectVector(target, "_CopyTex_ST", 4, 4, 1, 0);
    const int32_t st = target.FindProperty(kShaderPropVector, FastPropertyName("_CopyTex_ST"));
    // The copied companion keeps its auxiliary mark and does not turn into an ordinary vector.
    EXPECT_NE(0u, target.GetDescriptor(st) & kShaderPropFlagAuxiliary);
    // A texture the source lacks copies nothing.
    target.CopyTextureFrom(FastPropertyName("_Missing"), source);
    EXPECT_EQ(-1, target.FindTextureOffset(FastPropertyName("_Missing")));
}

namespace
{
// Gives the flat-form tests a sheet with a value of each kind, a vector array and a texture with
// companions. Calls must add the same properties in the same order, because a test compares the
// hashes of two separate results.
ShaderPropertySheet MakeMixedSheet()
{
    ShaderPropertySheet sheet;
    const float v[4] = {0.5f, 0.25f, 1, 1};
    float m[16] = {};
    // The identity matrix doubles as the data of the four-element vector array added below.
    m[0] = m[5] = m[10] = m[15] = 1;
    sheet.SetVector(FastPropertyName("_FlatColor"), v, kShaderPropFlagColor);
    sheet.SetFloat(FastPropertyName("_FlatFloat"), 3.0f);
    sheet.SetMatrix(FastPropertyName("_FlatMatrix"), m);
    sheet.AddTexture(FastPropertyName("_FlatTex"), 2);
    sheet.SetVectorArray(FastPropertyName("_FlatArray"), m, 4);
    return sheet;
}
} // namespace

TEST(ShaderSheetFlatForm, RoundTripsBoundariesValuesAndHashes)
{
    // A sheet with no properties hashes to 0, which is why the checks on the filled sheet ask for
    // something other than 0.
    EXPECT_EQ(0u, ShaderPropertySheet().ComputeHashes());
    ShaderPropertySheet sheet = MakeMixedSheet();
    const uint32_t hash = sheet.ComputeHashes();
    EXPECT_NE(0u, hash);
    EXPECT_NE(0u, sheet.GetLayoutHash());
    EXPECT_EQ(hash, MakeMixedSheet().ComputeHashes()); // same properties in the same order, same hashes

    ShaderPropertySheet changed = MakeMixedSheet();
    changed.SetFloat(FastPropertyName("_FlatFloat"), 4.0f);
    changed.ComputeHashes();
    EXPECT_NE(hash, changed.GetHash());
    EXPECT_EQ(sheet.GetLayoutHash(), changed.GetLayoutHash()); // values only

    const size_t n = (size_t)sheet.GetPropertyCount();
    std::vector<uint8_t> flat(sheet.GetFlatSize());
    // The fixed part is 32 bytes: 24 ahead of the names and 8 that are not values. Names and
    // descriptors add 4 bytes each per property, which makes the 8 * n.
    const size_t valueBytes = flat.size() - 32 - 8 * n;
    EXPECT_EQ(0u, valueBytes % 4);
    sheet.WriteFlat(flat.data());
    ShaderPropertySheet read;
    // The sheet may read the buffer in place, so flat has to outlive read.
    ASSERT_TRUE(read.ReadFlat(flat.data(), flat.size()));
    EXPECT_EQ(hash, read.GetHash());
    EXPECT_EQ(sheet.GetLayoutHash(), read.GetLayoutHash());
    // The loop includes kShaderPropKindCount itself, because the boundary after the last kind is
    // stored too.
    for (uint32_t k = 0; k <= kShaderPropKindCount; ++k)
        EXPECT_EQ(sheet.GetKindStart(k), read.GetKindStart(k)) << k;
    float f = 0;
    ASSERT_TRUE(read.GetFloat(FastPropertyName("_FlatFloat"), f));
    EXPECT_EQ(3.0f, f);
    ExpectVector(read, "_FlatTex_ST", 1, 1, 0, 0);
    EXPECT_EQ(2, Slot(read, "_FlatTex").requiredDimension);
    // Hashing the values that were read gives the hash that was written, so the round trip lost
    // nothing the hash covers.
    EXPECT_EQ(hash, read.ComputeHashes());
    const FastPropertyName matrix("_FlatMatrix"), floatName("_FlatFloat");
    EXPECT_EQ(sheet.FindMatrixOffset(matrix), read.FindMatrixOffset(matrix));
    EXPECT_EQ(0, read.FindFloatOffset(floatName) % 4);
    EXPECT_EQ(-1, read.FindVectorOffset(floatName)) << "one kind's range only";

    // A blob that starts off a word boundary reads the same.
    std::vector<uint8_t> shifted(flat.size() + 1);
    std::memcpy(shifted.data() + 1, flat.data(), flat.size());
    ShaderPropertySheet unaligned;
    ASSERT_TRUE(unaligned.ReadFlat(shifted.data() + 1, flat.size()));
    EXPECT_FALSE(unaligned.IsViewingFlatForm()) << "copied: its words cannot be read in place";
    EXPECT_EQ(hash, unaligned.ComputeHashes());
}

namespace
{
// A word-aligned flat form of the mixed sheet, and where the value of one property lies in it.
struct AlignedFlat
{
    // Storing words and not bytes is what aligns the blob, so that a sheet can view it in place.
    std::vector<uint32_t> words;
    // The exact byte count, kept because words is rounded up and may be longer than the flat form.
    size_t size = 0;

    // Adding 3 before dividing rounds up: 41 bytes need 11 words, where plain division would give
    // 10 and leave the last byte outside.
    explicit AlignedFlat(const ShaderPropertySheet& sheet)
        : words((sheet.GetFlatSize() + 3) / 4), size(sheet.GetFlatSize())
    {
        sheet.WriteFlat(words.data());
    }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
    // Skips 24 header bytes and 8 bytes per property, then adds the offset that the sheet's Find
    // calls return. With two properties and offset 4 the value starts at byte 24 + 16 + 4 = 44.
    // The sheet passed in must have as many properties as the blob.
    float* Value(const ShaderPropertySheet& sheet, int32_t byteOffset)
    {
        return reinterpret_cast<float*>(Bytes() + 24 + 8 * (size_t)sheet.GetPropertyCount() +
                                        (size_t)byteOffset);
    }
};
} // namespace

TEST(ShaderSheetFlatForm, AnAlignedBlobIsReadInPlaceAndCopiedBeforeAnyWrite)
{
    ShaderPropertySheet sheet = MakeMixedSheet();
    sheet.ComputeHashes();
    AlignedFlat flat(sheet);
    const FastPropertyName floatName("_FlatFloat"), tex("_FlatTex");

    ShaderPropertySheet read;
    ASSERT_TRUE(read.ReadFlat(flat.Bytes(), flat.size));
    EXPECT_TRUE(read.IsViewingFlatForm());
    // Points at the float inside the blob, so writing through it bypasses the sheet and shows
    // whether the sheet still reads from there.
    float* stored = flat.Value(read, read.FindFloatOffset(floatName));
    *stored = 5.0f; // the sheet reads the blob itself
    float f = 0;
    ASSERT_TRUE(read.GetFloat(floatName, f));
    EXPECT_EQ(5.0f, f);

    // Copies and writers never change the blob: they work on arrays of their own.
    ShaderPropertySheet copy = read;
    // Copying a viewer gives a sheet with its own arrays, which is why the copy still holds 5
    // after the blob is changed to 8.
    EXPECT_FALSE(copy.IsViewingFlatForm());
    // Taken after the 5 was stored, so any difference below could come only from the two writes to
    // the sheet.
    const std::vector<uint32_t> before = flat.words;
    // The first write makes the sheet copy the blob's contents into its own arrays; the texture
    // write after it already works on those.
    read.SetFloat(floatName, 6.0f);
    read.SetTextureID(tex, 7, 2);
    EXPECT_EQ(before, flat.words);
    EXPECT_FALSE(read.IsViewingFlatForm());
    ASSERT_TRUE(read.GetFloat(floatName, f));
    EXPECT_EQ(6.0f, f);
    EXPECT_EQ(7u, Slot(read, "_FlatTex").textureID);
    // The declared dimension, the companions and the matrix offset must all survive the change
    // from view to own arrays.
    EXPECT_EQ(2, Slot(read, "_FlatTex").requiredDimension);
    ExpectVector(read, "_FlatTex_ST", 1, 1, 0, 0);
    EXPECT_EQ(sheet.FindMatrixOffset(FastPropertyName("_FlatMatrix")),
              read.FindMatrixOffset(FastPropertyName("_FlatMatrix")));

    *stored = 8.0f;
    // A second snapshot, now with the 8 in it, for the check after Clear.
    const std::vector<uint32_t> written = flat.words;
    ASSERT_TRUE(copy.GetFloat(floatName, f));
    EXPECT_EQ(5.0f, f) << "the copy owns its values";
    ASSERT_TRUE(read.GetFloat(floatName, f));
    EXPECT_EQ(6.0f, f);

    // A moved viewer hands the view over and is left empty.
    ShaderPropertySheet viewer;
    // A fresh viewer sees the 8 written a moment ago, while read and copy keep their own values.
    ASSERT_TRUE(viewer.ReadFlat(flat.Bytes(), flat.size));
    ShaderPropertySheet moved = std::move(viewer);
    EXPECT_TRUE(moved.IsViewingFlatForm());
    // Reading the moved-from sheet is deliberate: it has to behave as an empty one and no longer
    // reach the blob.
    EXPECT_EQ(0, viewer.GetPropertyCount());
    EXPECT_EQ(-1, viewer.FindFloatOffset(floatName));
    ASSERT_TRUE(moved.GetFloat(floatName, f));
    EXPECT_EQ(8.0f, f);
    // GetHash returns what was stored when the blob was written, although the float has changed
    // since. The hash follows the values only after ComputeHashes.
    EXPECT_EQ(sheet.GetHash(), moved.GetHash()) << "the hashes as written";
    EXPECT_NE(sheet.GetHash(), moved.ComputeHashes()) << "a value has changed since";
    // The layout hash still agrees after the recomputation, because just a value was changed.
    EXPECT_EQ(sheet.GetLayoutHash(), moved.GetLayoutHash());

    // Clearing a viewer leaves an empty sheet of its own.
    moved.Clear();
    // Clearing gives up the view and leaves the blob's words as they are, which the last check
    // confirms.
    EXPECT_FALSE(moved.IsViewingFlatForm());
    EXPECT_EQ(0, moved.GetPropertyCount());
    EXPECT_EQ(written, flat.words);
}

// Damages a good blob in one place at a time and expects ReadFlat to return false, log its message
// and leave the sheet empty.
TEST(ShaderSheetFlatForm, BlobsThatDoNotFitAreRefused)
{
    ShaderPropertySheet sheet = MakeMixedSheet();
    sheet.ComputeHashes();
    std::vector<uint8_t> flat(sheet.GetFlatSize());
    sheet.WriteFlat(flat.data());
    const int32_t n = sheet.GetPropertyCount();
    // Copies bytes instead of casting, since the buffer is a byte vector. The first 24 bytes are
    // boundaries, with the property count at byte 20.
    auto putInt = [](std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); };
    struct Case
    {
        const char* why;
        std::vector<uint8_t> blob;
    };
    std::vector<Case> cases;
    // Twenty bytes end just before the property count at offset 20, so the count cannot be read.
    cases.push_back({"shorter than the header", std::vector<uint8_t>(flat.begin(), flat.begin() + 20)});
    // Twelve bytes are more than the 8 the layout has beside header, names, descriptors and
    // values, so the cut reaches into needed data.
    cases.push_back({"values cut short", std::vector<uint8_t>(flat.begin(), flat.end() - 12)});
    std::vector<uint8_t> bigCount = flat;
    // At 8 bytes per property this count needs about 17 billion bytes, more than 32-bit arithmetic
    // can hold.
    putInt(bigCount, 20, 0x7FFFFFFF);
    cases.push_back({"count past the blob", bigCount});
    std::vector<uint8_t> backwards = flat;
    // Makes the second boundary larger than the total count, so the boundaries no longer rise from
    // one to the next.
    putInt(backwards, 4, n + 1);
    cases.push_back({"boundaries out of order", backwards});
    std::vector<uint8_t> farOffset = flat;
    // Descriptors follow the n names, hence 24 + 4 * n. The low 20 bits hold the value's byte
    // offset, and 0xFFFF0 lies far beyond this small sheet's values.
    putInt(farOffset, 24 + 4 * (size_t)n, 0xFFFF0); // the first descriptor
    cases.push_back({"a value past the end", farOffset});
    std::vector<uint8_t> misaligned = flat;
    // Offset 2 lies within the values but is not a multiple of four.
    putInt(misaligned, 24 + 4 * (size_t)n, 2);
    cases.push_back({"a misaligned offset", misaligned});
    std::vector<uint8_t> longArray = flat;
    // Sets the array length, which starts at bit 20, to 1023 and the offset to 0: the start is
    // valid, but the end lies outside the blob.
    putInt(longArray, 24 + 4 * (size_t)n, (int32_t)(1023u << 20));
    cases.push_back({"an array past the end", longArray});
    // Nine vectors: the sixth descriptor is checked four at a time, the ninth on its own.
    ShaderPropertySheet vectors;
    for (int32_t i = 0; i < 9; ++i)
    {
        const float v[4] = {(float)i, 0, 0, 0};
        vectors.SetVector(FastPropertyName(("_FlatVector" + std::to_string(i)).c_str()), v);
    }
    std::vector<uint8_t> vectorFlat(vectors.GetFlatSize());
    vectors.WriteFlat(vectorFlat.data());
    // Nine names of 4 bytes follow the header, so the descriptors start at byte 60.
    const size_t vectorDescriptors = 24 + 4 * 9;
    for (int32_t bad : {5, 8})
    {
        std::vector<uint8_t> blob = vectorFlat;
        // Nine vectors of 16 bytes fill 144 bytes and the last one starts at 128, so offset 144 is
        // the first that does not fit.
        putInt(blob, vectorDescriptors + 4 * (size_t)bad, 16 * 9);
        cases.push_back(
            {bad == 5 ? "the sixth of nine vectors past the end" : "the ninth vector past the end", blob});
    }
    for (const Case& c : cases)
    {
        CapturedLog log;
        // Starts out filled, so the count of 0 below shows that a refused blob also removes what
        // the sheet held before.
        ShaderPropertySheet read = MakeMixedSheet();
        EXPECT_FALSE(read.ReadFlat(c.blob.data(), c.blob.size())) << c.why;
        EXPECT_EQ(0, read.GetPropertyCount()) << c.why;
        EXPECT_TRUE(log.Contains("the flat form does not fit its size")) << c.why;
    }
}

TEST(ShaderSheetLookups, EveryPositionOfAKindIsFoundAndOthersAreNot)
{
    // Counts around the scan's steps of sixteen names and the sixteen that end a kind.
    for (int32_t count : {1, 3, 4, 7, 8, 9, 13, 16, 17, 20, 31, 32, 33})
    {
        ShaderPropertySheet sheet;
        sheet.SetFloat(FastPropertyName("_LookupBefore"), 1.0f); // the vector range starts past 0
        std::vector<FastPropertyName> names;
        for (int32_t i = 0; i < count; ++i)
        {
            names.emplace_back(("_Lookup" + std::to_string(i)).c_str());
            const float v[4] = {(float)i, 0, 0, 0};
            sheet.SetVector(names.back(), v);
        }
        // A matrix directly behind the vectors, so that a search running past the end of its kind
        // would meet a real name.
        sheet.SetMatrix(FastPropertyName("_LookupAfter"), std::vector<float>(16, 0.0f).data());
        for (int32_t i = 0; i < count; ++i)
        {
            // FindProperty counts over the whole sheet, so the one float ahead adds 1.
            EXPECT_EQ(1 + i, sheet.FindProperty(kShaderPropVector, names[(size_t)i])) << count << " " << i;
            // Offsets are in bytes: 4 for the float, then 16 per vector. The third vector, i = 2,
            // is property 3 at byte 36.
            EXPECT_EQ(4 + 16 * i, sheet.FindVectorOffset(names[(size_t)i]));
        }
        // The float before the range, the matrix after it and a name never added must all miss.
        EXPECT_EQ(-1, sheet.FindVectorOffset(FastPropertyName("_LookupBefore"))) << count;
        EXPECT_EQ(-1, sheet.FindVectorOffset(FastPropertyName("_LookupAfter"))) << count;
        EXPECT_EQ(-1, sheet.FindVectorOffset(FastPropertyName("_LookupAbsent"))) << count;
    }
}

TEST(ShaderSheetLookups, ANameHeldByTwoKindsIsFoundInEachKindsOwnRange)
{
    // The last names of a kind are matched in the sixteen that end it, which may reach into the kind
    // before: the floats hold the same names as the vectors.
    struct Case
    {
        int32_t floats;
        int32_t vectors;
    };
    // With 3 floats and 14 vectors the last sixteen names begin at property 1, inside the floats.
    // With 15 and 1 they hold fifteen float names and a single vector. With 0 and 5 there are
    // fewer than sixteen names up to the end of the kind.
    for (const Case c : {Case{10, 10}, Case{3, 14}, Case{15, 1}, Case{20, 17}, Case{0, 5}, Case{1, 15},
                         Case{16, 16}, Case{40, 3}, Case{17, 33}})
    {
        ShaderPropertySheet sheet;
        std::vector<FastPropertyName> names;
        for (int32_t i = 0; i < std::max(c.floats, c.vectors); ++i)
            names.emplace_back(("_Twice" + std::to_string(i)).c_str());
        for (int32_t i = 0; i < c.floats; ++i)
            sheet.SetFloat(names[(size_t)i], (float)i);
        for (int32_t i = 0; i < c.vectors; ++i)
        {
            const float v[4] = {(float)i, 0, 0, 0};
            sheet.SetVector(names[(size_t)i], v);
        }
        // The first name is held by a matrix as well, so it exists in up to three kinds at once.
        sheet.SetMatrix(names[0], std::vector<float>(16, 0.0f).data());
        for (int32_t i = 0; i < (int32_t)names.size(); ++i)
        {
            const FastPropertyName name = names[(size_t)i];
            // With 3 floats and 14 vectors, name 1 is float 1 and vector 3 + 1 = 4, while name 5
            // has no float and is vector 8. The matrix comes after both, at 17.
            EXPECT_EQ(i < c.floats ? i : -1, sheet.FindProperty(kShaderPropFloat, name))
                << c.floats << " " << c.vectors << " " << i;
            EXPECT_EQ(i < c.vectors ? c.floats + i : -1, sheet.FindProperty(kShaderPropVector, name))
                << c.floats << " " << c.vectors << " " << i;
            EXPECT_EQ(i == 0 ? c.floats + c.vectors : -1, sheet.FindProperty(kShaderPropMatrix, name))
                << c.floats << " " << c.vectors << " " << i;
        }
    }
}

// An array's length is fixed by its first write, up to 1023. Later writes may fill less but never
// extend it, since growing would move the values behind it.
TEST(ShaderSheetArrays, LengthsAreCappedWithAWarningAndArraysStayInPlace)
{
    ShaderPropertySheet sheet;
    CapturedLog log;
    std::vector<float> many(2000 * 4, 0.5f);
    const FastPropertyName big("_ArrayBig"), four("_ArrayFour"), plain("_ArrayPlain");
    sheet.SetVectorArray(big, many.data(), 2000);
    EXPECT_EQ(1u,
              log.Count("Property (_ArrayBig) exceeds maximum allowed array size (2000). Cap to (1023)."));
    // 1023 is also the largest length the ten bits from bit 20 of a descriptor can hold.
    EXPECT_EQ(1023, ShaderPropertySheet::DescriptorArraySize(
                        sheet.GetDescriptor(sheet.FindProperty(kShaderPropVector, big))));

    const float first[16] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
    sheet.SetVectorArray(four, first, 4);
    const int32_t offset = sheet.FindVectorOffset(four);
    std::vector<float> eight(8 * 4, 9.0f);
    // Eight vectors offered to an array of four: the first four are stored and the rest dropped,
    // with a warning.
    sheet.SetVectorArray(four, eight.data(), 8);
    EXPECT_EQ(1u,
              log.Count("Property (_ArrayFour) exceeds previous array size (8 vs 4). Cap to previous size."));
    EXPECT_EQ(offset, sheet.FindVectorOffset(four)) << "written in place";
    // Remains valid for the checks below because the next write to this array happens in place and
    // adds no property.
    const float* stored =
        static_cast<const float*>(sheet.GetValue(sheet.FindProperty(kShaderPropVector, four)));
    EXPECT_EQ(9.0f, stored[0]);
    // Index 15 is the last float of the fourth vector, so the capped write did reach the end of
    // the array.
    EXPECT_EQ(9.0f, stored[15]);
    sheet.SetVectorArray(four, first, 2); // a shorter write leaves the rest
    EXPECT_EQ(1.0f, stored[0]);
    // The two vectors written cover floats 0 to 7, so float 8 still has the 9 from the write
    // before.
    EXPECT_EQ(9.0f, stored[8]);

    // Over a plain vector: nothing is written.
    const float v[4] = {7, 7, 7, 7};
    sheet.SetVector(plain, v);
    // A plain vector counts as an array of size 0. Capping to that leaves nothing to store, so
    // even its first vector keeps the 7s.
    sheet.SetVectorArray(plain, first, 2);
    EXPECT_EQ(1u, log.Count("Property (_ArrayPlain) exceeds previous array size (2 vs 0)."));
    ExpectVector(sheet, "_ArrayPlain", 7, 7, 7, 7);
}

// ---- lookups over the draw's sheet, the globals and the device's built-ins ----

namespace
{
using Tintwork::kLocationBuiltin;
using Tintwork::kLocationDefault;
using Tintwork::kLocationFirstSheet;
using Tintwork::kLocationNoName;
using Tintwork::kLocationSecondSheet;
using Tintwork::MakeLocation;

// The index part of a location that refers to no entry, used when the value is a default or the
// name is -1.
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

// Holds the two sheets a lookup searches, material first and then globals. The device passed to
// the lookups comes from the base fixture.
class PropertyLookup : public shader_test::RuntimeTest
{
protected:
    ShaderPropertySheet material, globals;
};

TEST_F(PropertyLookup, ValuesComeFromTheMaterialThenTheGlobalsThenTheDefault)
{
    material.SetFloat(FastPropertyName("_LkBoth"), 1.0f);
    globals.SetFloat(FastPropertyName("_LkBoth"), 2.0f);
    // Fills position 1 of the globals, so _LkGlobal is expected at position 2 and a wrong index
    // cannot pass by chance.
    globals.SetFloat(FastPropertyName("_LkFirstGlobal"), 4.0f);
    globals.SetFloat(FastPropertyName("_LkGlobal"), 3.0f);
    struct Case
    {
        const char* name; // null: the name -1
        float value;
        uint64_t location;
    };
    const Case cases[] = {
        {"_LkBoth", 1.0f, MakeLocation(kLocationFirstSheet, 0)},
        {"_LkGlobal", 3.0f, MakeLocation(kLocationSecondSheet, 2)},
        {"_SrcBlend", 0.0f, MakeLocation(kLocationDefault, kAllOnes)},
        {nullptr, 0.0f, MakeLocation(kLocationNoName, kAllOnes)},
    };
    for (const Case& c : cases)
    {
        // A default-constructed name has the index -1, which gets a location kind of its own,
        // apart from a valid name that nobody has set.
        const FastPropertyName name = c.name != nullptr ? FastPropertyName(c.name) : FastPropertyName();
        uint64_t location = 0;
        int32_t size = 0;
        const float* v = Tintwork::LookupFloatProperty(&material, &globals, name, &location, &size, device);
        ASSERT_NE(nullptr, v);
        EXPECT_EQ(c.value, *v) << (c.name ? c.name : "-1");
        EXPECT_EQ(c.location, location) << (c.name ? c.name : "-1");
        EXPECT_EQ(1, size);
    }
    uint64_t location = 0;
    // No sheet holds this name, so the identity matrix comes back and not zeros. The size output
    // is optional and null here.
    const float* m = Tintwork::LookupMatrixProperty(&material, &globals, FastPropertyName("_LkNobody"),
                                                    &location, nullptr, device);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(identity, m, sizeof(identity)));
    EXPECT_EQ(MakeLocation(kLocationDefault, kAllOnes), location);
}

TEST_F(PropertyLookup, TexturesByDimensionAndDefaultName)
{
    const FastPropertyName white("white");
    ASSERT_TRUE(white.IsBuiltin());
    // A built-in name carries its kind in the high bits; masking them off leaves the position in
    // the device's texture table.
    const uint32_t whiteIndex = (uint32_t)white.index & ~kShaderPropKindMask;
    // A reference into the device's own table, so the two writes below are what the lookups see.
    BuiltinTextureRecord& builtin = device->GetBuiltinParamValues().textures[whiteIndex];
    builtin.texture = TextureID(77);
    builtin.dimension = 2;

    // Unassigned with default "white"; a 2D texture; a cube only in the globals.
    material.SetTexture(FastPropertyName("_LkUnset"), 0, 2, white.index);
    material.SetTexture(FastPropertyName("_LkTwoD"), 5, 2);
    // The same name as in the material but with dimension 4, so the requested dimension decides
    // which sheet answers.
    globals.SetTexture(FastPropertyName("_LkTwoD"), 9, 4);
    // A built-in name the device has no texture for is found in the sheets.
    const FastPropertyName black("black");
    ASSERT_TRUE(black.IsBuiltin());
    const uint32_t blackIndex = (uint32_t)black.index & ~kShaderPropKindMask;
    // With ID 0 the device has nothing for black, so the name has to be looked up in the sheets.
    device->GetBuiltinParamValues().textures[blackIndex].texture = TextureID(0);
    material.SetTexture(black, 12, 2);
    const int32_t unsetAt = material.FindTextureOffset(FastPropertyName("_LkUnset"));
    const int32_t cubeAt = globals.FindTextureOffset(FastPropertyName("_LkTwoD"));
    struct Case
    {
        const char* name;
        int32_t dimension;
        uint32_t textureID;
        uint64_t location;
    };
    // _LkTwoD asked for as 4 passes over the material's 2D texture 5 and finds 9 in the globals;
    // asked for as 3 it matches neither and gets the default. _LkUnset has no texture of its own,
    // so its default name leads to built-in 77, but not when a cubemap is wanted.
    const Case cases[] = {
        {"_LkUnset", 2, 77, MakeLocation(kLocationBuiltin, whiteIndex)},
        {"_LkUnset", 4, 0, MakeLocation(kLocationDefault, kAllOnes)}, // white is 2D
        {"_LkTwoD", 2, 5,
         MakeLocation(kLocationFirstSheet,
                      (uint32_t)material.FindTextureOffset(FastPropertyName("_LkTwoD")))},
        {"_LkTwoD", 4, 9, MakeLocation(kLocationSecondSheet, (uint32_t)cubeAt)},
        {"_LkTwoD", 3, 0, MakeLocation(kLocationDefault, kAllOnes)},
        {"white", 6, 77, MakeLocation(kLocationBuiltin, whiteIndex)},
        {"black", 2, 12, MakeLocation(kLocationFirstSheet, (uint32_t)material.FindTextureOffset(black))},
    };
    ASSERT_GE(unsetAt, 0);
    for (const Case& c : cases)
    {
        uint64_t location = 0;
        const ShaderSheetTextureValue* v = Tintwork::LookupTextureProperty(
            &material, &globals, FastPropertyName(c.name), c.dimension, &location, device);
        ASSERT_NE(nullptr, v);
        EXPECT_EQ(c.textureID, v->textureID) << c.name << " as " << c.dimension;
        EXPECT_EQ(c.location, location) << c.name << " as " << c.dimension;
        if (c.textureID == 0)
        {
            // The fallback has ID 0 yet still reports the requested dimension, which the binding
            // step needs to choose a texture for it.
            EXPECT_EQ(c.dimension, v->dimension) << "the default texture of the requested dimension";
        }
    }
}

TEST_F(PropertyLookup, BindingsFillIDZeroFromTheDefaultTexturesAndDeclaredTexturesStartEmpty)
{
    // Setting a lookup returns the one before it. It is kept and put back after the loop, because
    // the setting outlives this test.
    const auto before = Tintwork::SetDefaultTextureIDLookup(nullptr);
    struct Case
    {
        ShaderTextureValue value;
        bool lookupInstalled;
        uint32_t bound;
    };
    // A nonzero ID is bound as it is. For ID 0 the lookup adds 500 to the dimension, so 4 gives
    // 504. Dimension 9 binds 0 and not 509, so the lookup's answer is not used for it, and without
    // a lookup the ID stays 0.
    const Case cases[] = {
        {{5, 2}, true, 5},   {{0, 2}, true, 502}, {{0, 4}, true, 504},
        {{0, 6}, true, 506}, {{0, 9}, true, 0},   {{0, 2}, false, 0},
    };
    for (const Case& c : cases)
    {
        // A lambda without captures converts to the plain function pointer type, so it can share a
        // conditional with nullptr.
        const Tintwork::DefaultTextureIDLookup lookup = [](int32_t dimension)
        { return 500u + (uint32_t)dimension; };
        Tintwork::SetDefaultTextureIDLookup(c.lookupInstalled ? lookup : nullptr);
        const GfxTextureBinding b = Tintwork::MakeTextureBinding(c.value, 3, 7);
        EXPECT_EQ(3, b.unit);
        EXPECT_EQ(7, b.sampler);
        EXPECT_EQ(c.bound, b.textureID) << c.value.textureID << " of dimension " << c.value.dimension;
    }
    Tintwork::SetDefaultTextureIDLookup(before);

    ShaderSheetTextureValue declared;
    // Fills the struct with a pattern first, so a field that MakeTextureDefault forgets to set
    // cannot look right by accident.
    std::memset(&declared, 0x7F, sizeof(declared));
    Tintwork::MakeTextureDefault(4, "bump", declared);
    EXPECT_EQ(0u, declared.textureID);
    EXPECT_EQ(4, declared.dimension);
    EXPECT_EQ(kShaderTextureDimensionAny, declared.requiredDimension);
    EXPECT_EQ(FastPropertyName("bump").index, declared.defaultTextureName);
    Tintwork::MakeTextureDefault(2, "", declared);
    EXPECT_EQ(-1, declared.defaultTextureName);
}

TEST_F(PropertyLookup, DeclaredTexturesKeepTheirBuiltInDefaultNames)
{
    // Built-in names read negative; the shader's defaults must keep them so the material samples them.
    host->Add("decl", R"(Shader "Decl" {
        Properties { _LkMain ("m", 2D) = "white" {} _LkBump ("b", 2D) = "bump" {} _LkCube ("c", Cube) = "" {} }
        SubShader { Pass {
            Program "vp" { SubProgram { GpuProgramIndex 0 } } Program "fp" { SubProgram { GpuProgramIndex 1 } }
        } } })",
              shader_test::MakeSubProgramBlob(
                  {shader_test::MakeProgramRecord(4, {}, "v"), shader_test::MakeProgramRecord(4, {}, "f")}));
    Tintwork::RuntimeShader* shader = host->Load("decl");
    ASSERT_NE(nullptr, shader);
    ASSERT_NE(nullptr, shader->defaultProperties);
    // The expected name indices are taken at run time from the same names the shader text uses,
    // and 2D and Cube are expected as dimensions 2 and 4.
    const struct
    {
        const char* name;
        int32_t defaultName, dimension;
    } cases[] = {{"_LkMain", FastPropertyName("white").index, 2},
                 {"_LkBump", FastPropertyName("bump").index, 2},
                 {"_LkCube", -1, 4}};
    for (const auto& c : cases)
    {
        const ShaderTextureSlot& slot = Slot(*shader->defaultProperties, c.name);
        // No texture is assigned yet, so a lookup has to go through the default name, as with
        // _LkUnset above.
        EXPECT_EQ(0u, slot.textureID) << c.name;
        EXPECT_EQ(c.dimension, slot.dimension) << c.name;
        // Compares the whole index, sign included: a name that lost its built-in bits would no
        // longer lead to the device's texture.
        EXPECT_EQ(c.defaultName, slot.defaultTextureName) << c.name;
    }
}
} // namespace
