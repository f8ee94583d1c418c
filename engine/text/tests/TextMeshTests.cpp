// The text mesh on the synthetic font: rebuilds only on a real change, the placement by anchor, character
// size and z offset, the renderer hand-over with the font's material, the inactive load, and its stored
// record in both byte orders; the writer of the fuzz corpus's component records.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TransferFlags.h"
#include "engine/shaders/Material.h"
#include "engine/text/Font.h"
#include "engine/text/GUIText.h"
#include "engine/text/TextMesh.h"
#include "engine/text/TextMeshGenerator.h"
#include "engine/text/TextRenderingModule.h"
#include "engine/text/tests/SyntheticFont.h"

using namespace TextRenderingPrivate;

namespace
{
template <class T> T* ComponentOf(GameObject& gameObject)
{
    return static_cast<T*>(gameObject.QueryComponentExactClass(T::kClassID));
}

class TextMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Font = CreateObjectOfClass<Font>();
        m_Font->Reset();
        text_test::MakeSyntheticFont(*m_Font);
        m_Font->m_PixelScale = 1;
        m_Material = CreateObjectOfClass<Material>();
        m_Material->Reset();
        m_Font->m_DefaultMaterial = PPtr<Material>(m_Material);
    }
    void TearDown() override
    {
        if (m_GameObject != nullptr)
            DestroyObject(m_GameObject);
        DestroyAllTextMeshGenerators();
        DestroyObject(m_Material);
        DestroyObject(m_Font);
    }
    TextMesh* MakeTextMesh(bool withRenderer = true)
    {
        const char* const withMeshRenderer[] = {"Transform", "MeshRenderer", "TextMesh", nullptr};
        const char* const alone[] = {"Transform", nullptr};
        m_GameObject = CreateGameObject("Label", withRenderer ? withMeshRenderer : alone);
        if (!withRenderer)
            return nullptr;
        TextMesh* text = ComponentOf<TextMesh>(*m_GameObject);
        text->SetFont(m_Font->GetInstanceID());
        return text;
    }
    std::vector<Vector3f> Positions(TextMesh& text)
    {
        std::vector<Vector3f> out(text.GetMesh()->GetVertexCount());
        if (!out.empty())
            text.GetMesh()->ExtractVertices(out.data());
        return out;
    }
    Font* m_Font = nullptr;
    Material* m_Material = nullptr;
    GameObject* m_GameObject = nullptr;
};

TEST_F(TextMeshTest, TheSameTextTwiceRebuildsOnce)
{
    TextMesh* text = MakeTextMesh();
    ASSERT_NE(text, nullptr);
    const int32_t before = text->GetRebuildCount();
    text->SetText("42", 2);
    text->SetText("42", 2);
    EXPECT_EQ(text->GetRebuildCount(), before + 1);
    text->SetColor(ColorRGBA32(255, 255, 255, 255));
    text->SetAnchor(0);
    text->SetCharacterSize(1);
    EXPECT_EQ(text->GetRebuildCount(), before + 1);
    text->SetColor(ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(text->GetRebuildCount(), before + 2);
    EXPECT_EQ(text->GetMesh()->GetVertexCount(), 12u);
    EXPECT_EQ(text->GetMesh()->GetHideFlags(), 61u);
}

TEST_F(TextMeshTest, PlacementFollowsAnchorCharacterSizeAndOffset)
{
    TextMesh* text = MakeTextMesh();
    text->SetText("ab", 2);
    // Upper left: the block's top-left at the origin, local +y up.
    std::vector<Vector3f> p = Positions(*text);
    EXPECT_EQ(p[0].x, 0.0f);
    EXPECT_EQ(p[0].y, 0.0f);
    EXPECT_EQ(p[2].x, 10.0f);
    EXPECT_EQ(p[2].y, -10.0f);
    // Middle centre: the bounds centred on the origin.
    text->SetAnchor(4);
    const AABB& box = text->GetMesh()->GetBounds();
    EXPECT_EQ(box.GetCenter().x, 0.0f);
    EXPECT_EQ(box.GetCenter().y, 0.0f);
    EXPECT_EQ(box.GetExtent().x, 10.0f);
    EXPECT_EQ(box.GetExtent().y, 5.0f);
    p = Positions(*text);
    EXPECT_EQ(p[0].x, -10.0f);
    EXPECT_EQ(p[0].y, 5.0f);
    // Half the character size halves every coordinate; the offset moves the plane.
    text->SetCharacterSize(0.5f);
    text->SetOffsetZ(2);
    p = Positions(*text);
    EXPECT_EQ(p[0].x, -5.0f);
    EXPECT_EQ(p[0].y, 2.5f);
    for (const Vector3f& v : p)
        EXPECT_EQ(v.z, 2.0f);
    // Right aligned inside the block: the block still sits by its anchor.
    text->SetAnchor(0);
    text->SetCharacterSize(1);
    text->SetAlignment(2);
    p = Positions(*text);
    EXPECT_EQ(p[0].x, 0.0f);
}

TEST_F(TextMeshTest, TheRendererGetsTheMeshAndTheFontMaterialWhenItsFirstSlotIsEmpty)
{
    MakeTextMesh(false);
    ASSERT_NE(AddComponent(*m_GameObject, TextMesh::kClassID), nullptr);
    TextMesh* text = ComponentOf<TextMesh>(*m_GameObject);
    MeshRenderer* renderer = ComponentOf<MeshRenderer>(*m_GameObject);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(renderer, nullptr);
    text->SetFont(m_Font->GetInstanceID());
    renderer->SetMaterialCount(1);
    text->SetupRenderer();
    EXPECT_EQ(renderer->GetSharedMeshID(), text->GetMesh()->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterialID(0), m_Material->GetInstanceID());
}

TEST_F(TextMeshTest, AnInactiveLoadBuildsNothingUntilASetterRuns)
{
    TextMesh* text = MakeTextMesh();
    text->SetText("a", 1);
    const int32_t before = text->GetRebuildCount();
    m_GameObject->SetActive(false);
    text->AfterLoad(0);
    EXPECT_EQ(text->GetRebuildCount(), before);
    text->SetText("b", 1);
    EXPECT_EQ(text->GetRebuildCount(), before + 1);
}

TEST_F(TextMeshTest, TheStoredRecordRoundTripsAndKeepsTheColourBytesInBothByteOrders)
{
    // A text mesh outside any game object, so that the copies refer to none either.
    TextMesh* text = CreateObjectOfClass<TextMesh>();
    text->Reset();
    text->SetFont(m_Font->GetInstanceID());
    text->SetText("Hi", 2);
    text->SetColor(ColorRGBA32(255, 0, 0, 255));
    text->SetAnchor(4);
    text->SetLineSpacing(1.5f);
    dynamic_array<uint8_t> little;
    MemoryCacheWriter cache(little);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().BeginWriting(&cache);
    text->TransferStreamWrite(writer);
    ASSERT_TRUE(writer.GetCachedWriter().EndWriting());
    // Game object reference, "Hi" padded to 4, three floats, two shorts, a float, two ints, the flag
    // padded to 4, the font reference and the colour: red as FF 00 00 FF.
    ASSERT_EQ(little.size(), 68u);
    const uint8_t red[4] = {0xFF, 0x00, 0x00, 0xFF};
    EXPECT_EQ(std::memcmp(little.data() + 64, red, 4), 0);

    // The big-endian form: every number swapped, the colour bytes as they are.
    dynamic_array<uint8_t> big = little;
    const std::pair<size_t, size_t> numbers[] = {{0, 4},  {4, 8},  {12, 4}, {20, 4}, {24, 4},
                                                 {28, 4}, {32, 2}, {34, 2}, {36, 4}, {40, 4},
                                                 {44, 4}, {52, 4}, {56, 8}};
    for (const auto& [at, size] : numbers)
        std::reverse(big.data() + at, big.data() + at + size);

    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped);
        const dynamic_array<uint8_t>& bytes = swapped ? big : little;
        TextMesh* copy = CreateObjectOfClass<TextMesh>();
        MemoryCacheReader reader(bytes);
        if (swapped)
        {
            StreamedBinaryReaderSwapped in(TransferSwapBytes, kMemDefault);
            in.GetCachedReader().BeginReading(&reader, 0, bytes.size());
            copy->TransferStreamReadSwapped(in);
            EXPECT_EQ(in.GetCachedReader().EndReading(), bytes.size());
        }
        else
        {
            StreamedBinaryReader in(0, kMemDefault);
            in.GetCachedReader().BeginReading(&reader, 0, bytes.size());
            copy->TransferStreamRead(in);
            EXPECT_EQ(in.GetCachedReader().EndReading(), bytes.size());
        }
        EXPECT_EQ(std::string(copy->GetText().c_str()), "Hi");
        EXPECT_EQ(copy->GetColor(), ColorRGBA32(255, 0, 0, 255));
        EXPECT_EQ(copy->GetAnchor(), 4);
        EXPECT_EQ(copy->GetLineSpacing(), 1.5f);
        EXPECT_EQ(copy->GetTabSize(), 4.0f);
        EXPECT_TRUE(copy->GetRichText());
        EXPECT_EQ(copy->GetFontInstanceID(), m_Font->GetInstanceID());
        DestroyObject(copy);
    }
    DestroyObject(text);
}
} // namespace

namespace
{
TEST_F(TextMeshTest, ASceneLoadEmptiesTheCacheAndTheTextMeshKeepsItsCopyAndARebuildAppliesItAgain)
{
    InitializeTextRenderingModule();
    TextMesh* text = MakeTextMesh();
    text->SetText("HUD", 3);
    EXPECT_GE(GetTextMeshGeneratorCount(), 1u);
    const uint32_t vertices = text->GetMesh()->GetVertexCount();
    // The module's scene-load hook.
    GetGlobalCallbacks().afterSceneObjectsUnloaded.Invoke();
    EXPECT_EQ(GetTextMeshGeneratorCount(), 0u);
    EXPECT_EQ(text->GetMesh()->GetVertexCount(), vertices);
    // A font texture rebuild drops the generators and applies every text mesh again.
    const int32_t before = text->GetRebuildCount();
    RefreshAllTextMeshes();
    EXPECT_EQ(text->GetRebuildCount(), before + 1);
    EXPECT_EQ(GetTextMeshGeneratorCount(), 1u);
    CleanupTextRenderingModule();
    EXPECT_EQ(GetTextMeshGeneratorCount(), 0u);
}
} // namespace

namespace
{
// The stored text mesh and GUI text records in the input form of fuzz_text_layout (a 16-byte header whose
// first byte selects the record, then the record), written to the folder TORVO_TEXT_LAYOUT_CORPUS names.
void WriteCorpusFile(const char* folder, const char* name, uint8_t flags, Object& object)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().BeginWriting(&cache);
    object.TransferStreamWrite(writer);
    ASSERT_TRUE(writer.GetCachedWriter().EndWriting());
    std::vector<uint8_t> input(16, 0);
    input[0] = flags;
    input.insert(input.end(), bytes.begin(), bytes.end());
    FILE* file = std::fopen((std::string(folder) + "/" + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(input.data(), 1, input.size(), file);
    std::fclose(file);
}

// The fuzz target's record seeds, written by the components' own writers: into the folder that
// TORVO_TEXT_LAYOUT_CORPUS names, else into a scratch folder, so the writer path runs on every test run.
TEST_F(TextMeshTest, Corpus)
{
    std::string scratch;
    const char* folder = std::getenv("TORVO_TEXT_LAYOUT_CORPUS");
    if (folder == nullptr)
    {
        scratch = (std::filesystem::temp_directory_path() / "text_layout_corpus_XXXXXX").string();
        ASSERT_NE(mkdtemp(scratch.data()), nullptr);
        folder = scratch.c_str();
    }
    TextMesh* text = MakeTextMesh();
    text->SetText("Score: <b>42</b>\n\tnext", 22);
    text->SetAnchor(4);
    text->SetColor(ColorRGBA32(255, 0, 0, 255));
    WriteCorpusFile(folder, "record_text_mesh", 32, *text);
    GUIText* gui = static_cast<GUIText*>(AddComponent(*m_GameObject, GUIText::kClassID));
    ASSERT_NE(gui, nullptr);
    gui->SetText("Lap 1/3", 7);
    gui->SetAnchor(8);
    gui->SetPixelOffset(Vector2f(4, -4));
    WriteCorpusFile(folder, "record_gui_text", 32 | 64, *gui);
    for (const char* name : {"record_text_mesh", "record_gui_text"})
        EXPECT_GT(std::filesystem::file_size(std::filesystem::path(folder) / name), 16u) << name;
    if (!scratch.empty())
        std::filesystem::remove_all(scratch);
}
} // namespace
