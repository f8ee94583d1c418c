/*
 * Turns a text element's string into a cached generator mesh and draws it over a camera's
 * rectangle, or reports the pixel rectangle it covers on the screen. Both paths choose a font and
 * material, ask for the generator, and shift its block by the same base offset from the
 * transform's position. Drawing expresses the placement as view and projection matrices, while the
 * rectangle query works it out in screen pixels, so a change to one placement formula needs the
 * same change in the other. The element stores no layout result itself.
 */
#include "engine/text/GUIText.h"

#include <cmath>
#include <vector>

#include "engine/core/math/Gradient.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/UnicodeConversion.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshDraw.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/MathSerializeTraits.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/text/Font.h"

namespace TextRenderingPrivate
{
TORVO_IMPLEMENT_ABSTRACT_CLASS(GUIElement, "GUIElement")
TORVO_IMPLEMENT_CLASS(GUIText, "GUIText")

namespace
{
constexpr uint32_t kGUITextVertexChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
// Resolved by the graphics start-up with the other static formats; a format made at draw time would
// stay unresolved and leave its address in the start-up list after it is gone.
const StaticVertexFormat s_GUITextVertexFormat(kGUITextVertexChannels);

// The built-in font and its material for GUI texts, fetched once: null (with the message logged at that
// fetch) when either is missing.
struct BuiltinGUIFont
{
    Font* font = nullptr;
    Material* material = nullptr;
    bool fetched = false;
};
BuiltinGUIFont& GetBuiltinGUIFont()
{
    static BuiltinGUIFont s_Builtin;
    if (!s_Builtin.fetched)
    {
        // Set before the lookup, so a failed fetch is not repeated and its message is logged once;
        // a font that turns up later is not noticed.
        s_Builtin.fetched = true;
        s_Builtin.font = GetPinnedBuiltinFont();
        if (s_Builtin.font == nullptr)
            TORVO_LOG("Couldn't load default font!");
        else
        {
            s_Builtin.material = s_Builtin.font->m_DefaultMaterial;
            if (s_Builtin.material == nullptr)
                TORVO_LOG("Couldn't load default font material!");
        }
    }
    return s_Builtin;
}

// Without a game object or transform the text falls back to viewport point (0, 0), the camera's
// lower left corner.
Vector3f PositionOf(const GUIText& text)
{
    GameObject* gameObject = text.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

Vector3f ScaleOf(const GUIText& text)
{
    GameObject* gameObject = text.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetWorldScale() : Vector3f(1, 1, 1);
}
} // namespace

// The far edges are excluded, so two rectangles that touch never both claim a point on their
// shared edge. A rectangle with zero or negative width or height contains no point.
bool GUIElement::HitTest(Vector2f point)
{
    const TextRect r = GetScreenRect();
    return r.x <= point.x && point.x < r.x + r.width && r.y <= point.y && point.y < r.y + r.height;
}

template <class TransferFunction> void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", kMetaFlagSetting);
    transfer.Transfer(m_Anchor, "m_Anchor", kMetaFlagSetting);
    transfer.Transfer(m_Alignment, "m_Alignment", kMetaFlagSetting);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset", kMetaFlagCompoundValue);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    // The colour's four bytes keep their order in either byte order.
    gradient_detail::ColorKeyProxy color{m_Color};
    transfer.Transfer(color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(GUIText)

void GUIText::Reset()
{
    Super::Reset();
    // Only these layout fields go back to the header's initial values; text, font, material,
    // colour, font size, style and rich text keep what they had.
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1;
    m_TabSize = 4;
    m_PixelCorrect = true;
    m_PixelOffset = Vector2f(0, 0);
}

// Tries the element's own pair first, then its font's default material, then the built-in pair for
// whatever is still missing. A font without any material thus keeps its glyphs and borrows the
// built-in material. On return both outputs are set or both are null, which lets GetScreenRect
// test the font alone.
void GUIText::GetFontAndMaterial(Font*& font, Material*& material)
{
    font = m_Font;
    material = m_Material;
    if (font != nullptr && material == nullptr)
        material = font->m_DefaultMaterial;
    if (font == nullptr || material == nullptr)
    {
        BuiltinGUIFont& builtin = GetBuiltinGUIFont();
        // Both built-in parts are required even if only one would be used, so an element with its
        // own font still ends up with neither here.
        if (builtin.font == nullptr || builtin.material == nullptr)
        {
            font = nullptr;
            material = nullptr;
            return;
        }
        if (font == nullptr)
            font = builtin.font;
        if (material == nullptr)
            material = builtin.material;
    }
}

TextMeshGenerator* GUIText::GetGenerator(Font& font)
{
    // One UTF-16 unit per UTF-8 byte is always enough: a two-byte character becomes one unit and a
    // four-byte character becomes two. The extra unit keeps the buffer from being empty.
    std::vector<uint16_t> text(m_Text.size() + 1);
    size_t units = 0;
    ConvertUTF8toUTF16(m_Text.c_str(), m_Text.size(), text.data(), &units);
    return &GetTextMeshGenerator(text.data(), (int32_t)units, &font, m_Anchor, m_Alignment, m_RichText,
                                 m_PixelCorrect, m_Color, m_FontSize, 0, m_TabSize, m_LineSpacing, 1,
                                 m_FontStyle);
}

Vector2f GUIText::BlockOffset(const TextMeshGenerator& generator, bool withAlignment) const
{
    const float w = generator.m_BoundsWidth, h = generator.m_BoundsHeight;
    Vector2f offset = generator.GetTextOffset(TextRect{0, 0, -w, 2 * h});
    if (withAlignment)
    {
        // Drawing adds this shift for the mesh's origin; GetScreenRect leaves it out because its
        // rectangle starts at the block's left edge. With a width of 101, centring moves by 51 in
        // pixel-correct mode, which keeps glyphs on whole pixels, and by 50.5 otherwise.
        if (m_Alignment == 1)
            offset.x += m_PixelCorrect ? std::floor(w / 2 + 0.5f) : w / 2;
        else if (m_Alignment == 2)
            offset.x += w;
    }
    return offset;
}

// On false neither matrix has been written. On true a font, a material and a mesh with vertices
// exist, and RenderGUIElement relies on that.
bool GUIText::GetDrawMatrices(const TextRect& camera, Matrix4x4f& view, Matrix4x4f& projection)
{
    Font* font = nullptr;
    Material* material = nullptr;
    if (m_Text.size() == 0)
        return false;
    GetFontAndMaterial(font, material);
    if (font == nullptr || material == nullptr)
        return false;
    TextMeshGenerator* generator = GetGenerator(*font);
    if (generator->GetMesh() == nullptr || generator->GetMesh()->GetVertexCount() == 0)
        return false;
    const Vector2f o = BlockOffset(*generator, true);
    const Vector3f p = PositionOf(*this);
    if (m_PixelCorrect)
    {
        // One unit is one camera pixel here, so rounding the position to a whole number lines the
        // glyphs up with the pixel grid. At 0.5 of an 801-pixel width with no offset, 400.5
        // becomes 401.
        projection.SetOrtho(0, camera.width, 0, camera.height, -1, 100);
        const float sx = std::floor(p.x * camera.width + m_PixelOffset.x + 0.5f);
        const float sy = std::floor(p.y * camera.height + m_PixelOffset.y + 0.5f);
        view.SetTranslate(Vector3f(sx, sy, 0));
        // Mesh y grows downwards and the projection's y grows upwards, hence the flip. The block
        // offset is applied inside the flipped space, so its y is negated to keep its direction on
        // screen.
        view.Scale(Vector3f(1, -1, 1));
        view.Translate(Vector3f(o.x, -o.y, 0));
    }
    else
    {
        // The projection spans 0 to 1 on both axes, so positions are viewport fractions and the
        // pixel offset plays no part. With scale 1 and a font pixel scale of 0.1, kx is 0.005 and
        // a mesh 20 units wide covers a tenth of the camera's width.
        projection.SetOrtho(0, 1, 0, 1, -1, 100);
        const Vector3f q = ScaleOf(*this);
        const float kx = q.x * font->m_PixelScale * 0.05f;
        const float ky = q.y * font->m_PixelScale * -0.05f;
        // The translation comes before the scale and is not scaled by it, so the block offset is
        // multiplied by kx and ky by hand.
        view.SetTranslate(Vector3f(p.x + o.x * kx, p.y - o.y * ky, 0));
        view.Scale(Vector3f(kx, ky, 1));
    }
    return true;
}

void GUIText::RenderGUIElement(const TextRect& camera)
{
    Matrix4x4f view, projection;
    if (!IsGfxDevice() || !GetDrawMatrices(camera, view, projection))
        return;
    Font* font = nullptr;
    Material* material = nullptr;
    GetFontAndMaterial(font, material);
    Mesh* mesh = GetGenerator(*font)->GetMesh();
    GfxDevice& device = GetGfxDevice();
    // These are copies taken before the matrices are replaced; putting them back keeps later draws
    // from inheriting the text's projection.
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f oldView = device.GetViewMatrix();
    const Matrix4x4f oldProjection = device.GetProjectionMatrix();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    DrawTextMeshPasses(*mesh, *material);
    device.SetWorldMatrix(world);
    device.SetViewMatrix(oldView);
    device.SetProjectionMatrix(oldProjection);
}

void DrawTextMeshPasses(Mesh& mesh, Material& material)
{
    for (int32_t pass = 0; pass < material.GetPassCount(); ++pass)
    {
        const Tintwork::ChannelAssignment* channels = material.SetPass(pass, GetGlobalShaderState());
        // A pass that cannot be set is skipped and the remaining ones are still drawn.
        if (channels == nullptr)
            continue;
        ShaderChannelsRecord record;
        record.channelMask = channels->sourceMask & 0xFFu;
        DrawMeshThroughDynamicVBO(record, mesh, s_GUITextVertexFormat);
    }
}

TextRect GUIText::GetScreenRect()
{
    if (m_Text.size() == 0)
        return TextRect();
    Font* font = nullptr;
    Material* material = nullptr;
    GetFontAndMaterial(font, material);
    if (font == nullptr)
        return TextRect();
    const TextMeshGenerator* generator = GetGenerator(*font);
    const float w = generator->m_BoundsWidth, h = generator->m_BoundsHeight;
    const Vector2f o = BlockOffset(*generator, false);
    const Vector3f p = PositionOf(*this);
    ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager both sizes are 0: a pixel-correct text then sits at its pixel
    // offset with its full size, and a scaled one gets an empty rectangle.
    const float W = screen != nullptr ? (float)screen->GetWidth() : 0.0f;
    const float H = screen != nullptr ? (float)screen->GetHeight() : 0.0f;
    if (m_PixelCorrect)
    {
        const float sx = std::floor(W * p.x + m_PixelOffset.x + 0.5f);
        const float sy = std::floor(H * p.y + m_PixelOffset.y + 0.5f);
        // The offset leads to the block's top edge, but the rectangle starts at its bottom. A top
        // at 300 with height 40 gives y = 260.
        return TextRect{sx + o.x, sy + o.y - h, w, h};
    }
    const Vector3f q = ScaleOf(*this);
    const float kx = q.x * font->m_PixelScale * 0.05f;
    const float ky = q.y * font->m_PixelScale * -0.05f;
    TextRect r{(p.x + o.x * kx) * W, (p.y - o.y * ky) * H, w * kx * W, h * ky * H};
    // With a positive y scale ky is negative, so the height comes out negative and y is the top
    // edge. A y of 300 and height of -40 become 260 and 40, the form HitTest needs.
    if (r.height < 0)
    {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}
} // namespace TextRenderingPrivate
