// Script textures on the engine's: 2D textures made by scripts, pixels written and read back by block and by
// mip level, the not-readable refusal naming the texture, PNG bytes decoded into a texture, and sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/scripting/Scripting.h"
#include "engine/objects/DestroyObject.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/api/rendering/Sprite.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/textures/Sprite.h"
#include "engine/textures/ImageDecoding.h"
#include "engine/textures/Texture2D.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "platform/runtime/ClassBuilder.h"

namespace texture_binding_tests
{
namespace TE = TorvoEngine;
using bindtest::Raised;

// Reads the engine pointer held by the script wrapper. The cast is not verified, so the argument
// has to be a live 2D texture.
Texture2D* Native(TE::Texture2D* texture)
{
    return static_cast<Texture2D*>(
        Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(texture)));
}

// Remembers engine objects by instance ID instead of by pointer. An ID can still be looked up
// after its object is gone, so a test may destroy or lose a texture without upsetting the
// teardown.
class TextureBindingTest : public testing::Test
{
protected:
    TE::Texture2D* Make(int32_t w, int32_t h)
    {
        TE::Texture2D* texture = rt::NewObject<TE::Texture2D>(w, h);
        m_Made.push_back(Native(texture)->GetInstanceID());
        return texture;
    }
    // An ID whose object no longer exists yields null and is passed over.
    void TearDown() override
    {
        for (int32_t id : m_Made)
            if (::Object* object = ::Object::IDToPointer(id))
                DestroyObject(object);
    }
    rt::Frame m_Frame;
    std::vector<int32_t> m_Made;
};

// Red rises by 1/15 per texel, so a value read back tells which texel it came from. Indices run
// row by row: (x, y) is y x 4 + x.
TEST_F(TextureBindingTest, AScriptTextureHoldsItsPixelsPerMipLevel)
{
    TE::Texture2D* texture = Make(4, 4);
    Texture2D* native = Native(texture);
    EXPECT_EQ(native->GetTextureFormat(), 5);
    // The chain is 4, 2, 1.
    EXPECT_EQ(native->CountMipmaps(), 3);
    EXPECT_EQ(texture->get_width(), 4);
    EXPECT_EQ(texture->get_height(), 4);

    rt::Array<TE::Color>* colors = rt::NewArray<TE::Color>(16);
    for (int32_t i = 0; i < 16; ++i)
        (*colors)[i] = TE::Color{i / 15.0f, 0, 1, 1};
    texture->SetPixels(colors);
    // Lands at index 2 x 4 + 1 = 9, which is read again below by its green.
    texture->SetPixel(1, 2, TE::Color{0, 1, 0, 1});
    rt::Array<TE::Color>* all = texture->GetPixels();
    ASSERT_EQ(all->Length(), 16);
    // One step of an 8-bit channel is the most that storing may round away.
    EXPECT_NEAR((*all)[15].r, 1.0f, 1.0f / 255);
    EXPECT_NEAR((*all)[2 * 4 + 1].g, 1.0f, 1.0f / 255);
    // The 2 by 2 block at (1, 1) covers indices 5, 6, 9 and 10, so its first texel has red 5/15.
    rt::Array<TE::Color>* block = texture->GetPixels(1, 1, 2, 2, 0);
    ASSERT_EQ(block->Length(), 4);
    EXPECT_NEAR((*block)[0].r, 5 / 15.0f, 1.0f / 255);

    // Mip sizes: shifted by (level AND 31), at least 1.
    texture->Apply();
    EXPECT_EQ(texture->GetPixels(1)->Length(), 4);
    EXPECT_EQ(texture->GetPixels(2)->Length(), 1);
    const struct
    {
        // Level 3 shifts 4 down to 0, which is raised to 1. Levels 33 and 32 act as 1 and 0 once
        // masked with 31, giving 2 and 4.
        int32_t level, size;
    } mips[] = {{0, 4}, {1, 2}, {2, 1}, {3, 1}, {33, 2}, {32, 4}};
    for (const auto& m : mips)
        EXPECT_EQ(texture->MipSize(4, m.level), m.size) << m.level;
    EXPECT_TRUE(native->IsReadable());
}

// Reading, writing, sampling and applying all have to refuse with the same message.
TEST_F(TextureBindingTest, PixelsOfAnUnreadableTextureAreRefusedWithItsName)
{
    TE::Texture2D* texture = Make(2, 2);
    Native(texture)->SetName("Sealed");
    // The second argument gives up the readable copy. The name is set beforehand, because the
    // message quotes it.
    texture->Apply(false, true);
    const std::string message = "TorvoException: Texture 'Sealed' is not readable, the texture memory can not be "
                                "accessed from scripts. You can make the texture readable in the Texture Import "
                                "Settings.";
    EXPECT_EQ(Raised([&] { texture->GetPixels(); }), message);
    EXPECT_EQ(Raised([&] { texture->SetPixel(0, 0, TE::Color{}); }), message);
    EXPECT_EQ(Raised([&] { texture->GetPixelBilinear(0.5f, 0.5f); }), message);
    // Even another Apply is refused, so a texture sealed this way cannot be uploaded again from
    // scripts.
    EXPECT_EQ(Raised([&] { texture->Apply(); }), message);
}

// Counts every 2D texture the engine knows, including those from elsewhere, so only a difference
// between two calls means something.
size_t LiveTextureCount()
{
    dynamic_array<int32_t> ids;
    ::Object::FindObjectIdsOfType(Texture2D::kClassID, ids, false);
    return ids.size();
}

// Creation must fail as a whole: the constructor raises, and no engine texture stays behind from
// the attempt.
TEST_F(TextureBindingTest, ASizeTheDeviceCannotHoldRaisesAndLeavesNoTexture)
{
    const size_t before = LiveTextureCount();
    struct Case
    {
        // Each row breaks one thing: width too large, height too large, zero width, negative
        // height, and a format that does not exist.
        int32_t width, height, format;
    } cases[] = {{20000, 4, 5}, {4, 20000, 5}, {0, 4, 5}, {4, -1, 5}, {4, 4, 9999}};
    for (const Case& c : cases)
    {
        // Constructed directly and not through Make, since a constructor that raises returns no
        // texture whose ID could be recorded.
        EXPECT_EQ(Raised([&] { rt::NewObject<TE::Texture2D>(c.width, c.height, c.format, false); }),
                  "TorvoException: Failed to create texture because of invalid parameters.")
            << c.width << " x " << c.height;
        EXPECT_EQ(LiveTextureCount(), before) << c.width << " x " << c.height;
    }
}

TEST_F(TextureBindingTest, PngBytesDecodeIntoTheTexture)
{
    // Four texels of four bytes: red, green, blue and white.
    const uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // A row of two texels at 4 bytes each gives the stride of 8.
    ImageView view(2, 2, 8, 4, rgba); // RGBA32
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodeImageToPNG(view, png));
    rt::Array<uint8_t>* bytes = rt::NewArray<uint8_t>(static_cast<int32_t>(png.size()));
    std::memcpy(bytes->Data(), png.data(), png.size());

    // Starts at 8 by 8, so a size of 2 by 2 afterwards can only have come from the picture.
    TE::Texture2D* texture = Make(8, 8);
    EXPECT_TRUE(texture->LoadImage(bytes));
    EXPECT_EQ(texture->get_width(), 2);
    EXPECT_EQ(texture->get_height(), 2);
    EXPECT_EQ(texture->GetPixels()->Length(), 4);
    // A null array raises, whereas bytes that cannot be decoded merely return false.
    EXPECT_EQ(Raised([&] { texture->LoadImage(nullptr); }), "NullReferenceException: data is null");

    // Bytes that are no picture are refused: false, and the texture keeps the picture it had.
    rt::Array<uint8_t>* junk = rt::NewArray<uint8_t>(16);
    // The first byte, 0x89, is the one a PNG begins with, but the next is 0x8A where a PNG has the
    // letter P. One matching byte must not be enough.
    for (int32_t i = 0; i < 16; ++i)
        junk->Data()[i] = static_cast<uint8_t>(0x89 + i);
    EXPECT_FALSE(texture->LoadImage(junk));
    EXPECT_EQ(texture->get_width(), 2);
    EXPECT_EQ(texture->get_height(), 2);
    EXPECT_EQ(texture->GetPixels()->Length(), 4);
}
} // namespace texture_binding_tests

namespace texture_binding_tests
{
TEST_F(TextureBindingTest, ScriptTexturesAreSRGBWithTheAskedMipChainAndSampleBilinearly)
{
    // The chain follows the larger side: 8 by 2 goes 8, 4, 2, 1 and has four levels. Without
    // mipmaps there is one.
    const struct
    {
        int32_t width, height;
        bool mipmap;
        int32_t mips;
    } cases[] = {{4, 4, true, 3}, {4, 4, false, 1}, {8, 2, true, 4}, {1, 1, true, 1}};
    for (const auto& c : cases)
    {
        TE::Texture2D* texture = rt::NewObject<TE::Texture2D>(c.width, c.height, 4, c.mipmap);
        Texture2D* native = Native(texture);
        // Recorded by hand, because Make has no way to pass a format and a mipmap flag.
        m_Made.push_back(native->GetInstanceID());
        EXPECT_EQ(c.mips, native->CountMipmaps()) << c.width << " x " << c.height << " " << c.mipmap;
        EXPECT_EQ(1, native->GetStoredColorSpace()) << "script textures hold sRGB data";
        EXPECT_TRUE(native->IsReadable());
    }

    // Two texels, red then blue, sampled without a half-texel offset: u = 0 and u = 1/2 are the texels
    // themselves, u = 1/4 is halfway between them.
    TE::Texture2D* pair = Make(2, 1);
    rt::Array<TE::Color>* colors = rt::NewArray<TE::Color>(2);
    (*colors)[0] = TE::Color{1, 0, 0, 1};
    (*colors)[1] = TE::Color{0, 0, 1, 1};
    pair->SetPixels(colors);
    const struct
    {
        // The position is u times the width: 0.25 x 2 = 0.5 lies midway between texels 0 and 1, so
        // red and blue are each one half.
        float u, red, blue;
    } samples[] = {{0.0f, 1, 0}, {0.25f, 0.5f, 0.5f}, {0.5f, 0, 1}};
    for (const auto& s : samples)
    {
        const TE::Color c = pair->GetPixelBilinear(s.u, 0.0f);
        EXPECT_NEAR(s.red, c.r, 1.0f / 255) << s.u;
        EXPECT_NEAR(s.blue, c.b, 1.0f / 255) << s.u;
    }
}
} // namespace texture_binding_tests

namespace texture_binding_tests
{
TEST_F(TextureBindingTest, TexelSizeIsTheStoredOneUnlessTheTextureDerivesItFromItsData)
{
    TE::Texture2D* texture = Make(4, 2);
    Texture2D* native = Native(texture);
    // Chosen to differ from 1/4 and 1/2, the values a 4 by 2 texture yields from its data, so the
    // two sources cannot be confused.
    native->SetTexelSize(0.125f, 0.0625f);
    EXPECT_FALSE(native->TexelSizeFromData()) << "a 2D texture keeps the stored texel size by default";
    const struct
    {
        bool fromData;
        // The last row switches back to show that deriving the size did not overwrite the stored
        // one.
        float x, y;
    } cases[] = {{false, 0.125f, 0.0625f}, {true, 0.25f, 0.5f}, {false, 0.125f, 0.0625f}};
    for (const auto& c : cases)
    {
        native->SetTexelSizeFromData(c.fromData);
        const TE::Vector2 size = texture->get_texelSize();
        EXPECT_FLOAT_EQ(c.x, size.x) << c.fromData;
        EXPECT_FLOAT_EQ(c.y, size.y) << c.fromData;
    }
}
} // namespace texture_binding_tests

namespace texture_binding_tests
{
// A loaded sprite seen by scripts: its fields, the packing complaints and the data queries.
TEST_F(TextureBindingTest, ScriptsReadASpritesFieldsAndPacking)
{
    ::Sprite* sprite = CreateObjectOfClass<::Sprite>();
    m_Made.push_back(sprite->GetInstanceID());
    sprite->m_Rect = {1, 2, 200, 100};
    sprite->m_Border = Vector4f(3, 4, 5, 6);
    // At 50 pixels per unit the 200 wide rectangle spans 4 units, so the bounds have a half-width
    // of 2.
    sprite->m_PixelsToUnits = 50;
    sprite->GetRenderData().textureRect = {7, 8, 9, 10};
    TE::Sprite* script =
        reinterpret_cast<TE::Sprite*>(Scripting::GetOrCreateScriptingObject(static_cast<::Object*>(sprite)));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->get_rect().width, 200.0f);
    EXPECT_EQ(script->get_pixelsPerUnit(), 50.0f);
    EXPECT_EQ(script->get_border().w, 6.0f);
    EXPECT_EQ(script->get_bounds().m_Extents.x, 2.0f);
    EXPECT_EQ(script->get_texture(), nullptr);
    EXPECT_FALSE(script->get_packed());
    // The smallest size is what the borders take up: 3 + 5 = 8 across and 4 + 6 = 10 down.
    const TE::Vector2 minSize = TE::SpriteDataUtility::GetMinSize(script);
    EXPECT_EQ(minSize.x, 8.0f);
    EXPECT_EQ(minSize.y, 10.0f);
    EXPECT_EQ(TE::SpriteDataUtility::GetOuterUV(script).z, 1.0f) << "no texture";
    {
        // Captured in its own scope, so this log ends before the next one begins. The two queries
        // complain once each.
        objects_test::LogCapture log;
        script->get_packingMode();
        script->get_packingRotation();
        EXPECT_EQ(log.CountExact("Sprite is not packed."), 2u);
    }
    // Packed tightly: the texture rectangle is still returned, with its complaint.
    sprite->GetRenderData().settingsRaw = kSpritePackedBit | (3u << kSpritePackingRotationShift);
    objects_test::LogCapture log;
    EXPECT_EQ(script->get_textureRect().x, 7.0f);
    EXPECT_EQ(log.CountExact("Sprite is not rectangle-packed. TextureRect is invalid."), 1u);
    EXPECT_EQ(script->get_packingRotation(), TE::SpritePackingRotation::Rotate180);
    EXPECT_EQ(script->get_packingMode(), TE::SpritePackingMode::Tight);
}
} // namespace texture_binding_tests
