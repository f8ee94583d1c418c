/*
 * Turns GUI styles, text and pictures into quads and text draws for one sink, which is the device
 * sink unless another has been set. Drawing a style fixes and rounds its rectangle, skips it when
 * it lies outside the visible rectangle vertically, picks the style state, and then draws the
 * background followed by the content. Measuring, caret placement and drawing largely share one
 * helper that obtains the laid-out text, so they work from the same padding and wrap width. The
 * clip-texture rectangle is shared state: it has to be set before a draw reaches the sink, and
 * code that narrows it for one style puts the visible rectangle back afterwards. Materials, the
 * clip texture and the default skin are created or loaded on first use and remembered by instance
 * ID.
 */
#include "engine/imgui/GUIDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/imgui/GUIResources.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/PPtr.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/BuiltinResourceManager.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/text/Font.h"
#include "engine/text/FontResources.h"
#include "engine/text/GUIText.h"
#include "engine/text/GUITexture.h"
#include "engine/text/TextMeshGenerator.h"
#include "engine/text/TextRenderingModule.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"

using TextRenderingPrivate::Font;
using TextRenderingPrivate::TextMeshGenerator;
using TextRenderingPrivate::TextRect;

namespace
{
// The object of an instance ID, loaded from its file when it is not in memory yet: a saved skin's styles
// name their pictures and fonts by instance ID, and nothing else may have loaded them.
template <class T> T* Resolve(int32_t instanceID)
{
    // ID 0 stands for no object. An object of another class also comes back as null through the
    // dynamic cast, so callers treat a wrongly typed reference like an empty one.
    return instanceID != 0 ? dynamic_instanceID_cast<T>(DereferencePPtr(instanceID)) : nullptr;
}

// Maps null to 0, the value Resolve turns back into null. A material that could not be created
// therefore travels through a quad or text draw as 0, and the device sink skips that draw.
int32_t IDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

ColorRGBA32 To32(const float (&c)[4])
{
    return ColorRGBA32::FromColorRGBA(ColorRGBAf(c[0], c[1], c[2], c[3]));
}

void Multiply(float (&into)[4], const float (&by)[4])
{
    for (int32_t i = 0; i < 4; ++i)
        into[i] *= by[i];
}

// Takes the padding off: {10, 10, 100, 40} with 4 on each side becomes {14, 14, 92, 32}. Nothing
// is clamped, so padding wider than the rectangle gives a negative width or height.
GUIRect Inset(const GUIRect& r, const RectOffset& o)
{
    return {r.x + float(o.left), r.y + float(o.top), r.width - float(o.left + o.right),
            r.height - float(o.top + o.bottom)};
}

// The reverse of Inset, used for a style's overflow: the background may reach past the control's
// rectangle while the content stays inside the padded one.
GUIRect Grown(const GUIRect& r, const RectOffset& o)
{
    return {r.x - float(o.left), r.y - float(o.top), r.width + float(o.left + o.right),
            r.height + float(o.top + o.bottom)};
}

// The device sink: DrawGUITexture for quads, the text mesh through every pass of the clip-text material
// under the generator's offset.
class DeviceGUIDrawSink : public GUIDrawSink
{
public:
    // The quad's own clip rectangle is not read here. The device clips by the matrix that
    // SetGUIClipTextureRect last stored, so the caller must have put the same rectangle in force
    // before calling.
    void DrawQuad(const GUIQuad& q) override
    {
        Texture* texture = Resolve<Texture>(q.texture);
        Material* material = Resolve<Material>(q.material);
        if (texture == nullptr || material == nullptr)
            return;
        DrawGUITexture(Rectf{q.rect.x, q.rect.y, q.rect.width, q.rect.height}, texture, q.left, q.right,
                       q.top, q.bottom, q.color, material);
    }

    // Like DrawQuad, this relies on the clip-texture rectangle already in force and does not read
    // the one in the draw record.
    void DrawText(const GUITextDraw& t) override
    {
        Material* material = Resolve<Material>(t.material);
        Mesh* mesh = t.generator != nullptr ? t.generator->GetMesh() : nullptr;
        if (material == nullptr || mesh == nullptr || !IsGfxDevice())
            return;
        // The tint was handed to the text generator when the text was laid out, so the material
        // colour is set to white and does not tint the text a second time.
        const float white[4] = {1, 1, 1, 1};
        material->SetColor(FastPropertyName("_Color"), white);
        material->SetTexture(FastPropertyName("_MainTex"), t.fontTexture);
        GfxDevice& device = GetGfxDevice();
        // Both matrices are saved because the text is placed by replacing the world matrix.
        // Without the restore below, quads drawn after this text would be shifted by its offset.
        const Matrix4x4f world = device.GetWorldMatrix();
        const Matrix4x4f view = device.GetViewMatrix();
        Matrix4x4f moved;
        moved.SetIdentity();
        // The mesh is laid out around its own origin, so the offset goes into the translation
        // column: an offset of (14, 20) moves mesh point (0, 0) to (14, 20).
        moved.Get(0, 3) = t.offset.x;
        moved.Get(1, 3) = t.offset.y;
        device.SetWorldMatrix(moved);
        TextRenderingPrivate::DrawTextMeshPasses(*mesh, *material);
        device.SetWorldMatrix(world);
        device.SetViewMatrix(view);
    }
};

DeviceGUIDrawSink g_DeviceSink;
// Not owned. Null selects the device sink.
GUIDrawSink* g_Sink = nullptr;
// The rectangle last passed to SetGUIClipTextureRect, kept even when no matrix could be computed
// from it. DrawWhiteRect reads it to find out whether drawing is possible.
GUIClipRect g_ClipTextureRect{0, 0, 0, 0};
// This and the IDs below are caches: 0 means not created or not found yet. Holding IDs instead of
// pointers lets a getter notice that the object is gone and make or look up a new one.
int32_t g_ClipTexture = 0;
int32_t g_BlitMaterial = 0;
int32_t g_ClipMaterial = 0;
int32_t g_ClipTextMaterial = 0;
int32_t g_DefaultSkin = 0;

// Returns the material behind `cached`, creating it from the named shader when the ID no longer
// resolves. The result is null while the script mapper or the shader is unavailable; nothing is
// cached then, so a later call tries again.
Material* BuiltinMaterial(int32_t& cached, const char* shaderName)
{
    if (Material* material = Resolve<Material>(cached))
        return material;
    cached = 0;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kGUIResourceHideFlags);
    cached = IDOf(material);
    // Creating the clip texture also publishes it as a global shader property. Doing that along
    // with the material means the property is set before the new material is first drawn with.
    GetGUIClipTexture();
    return material;
}

// The mesh offset of a text laid out by generator `g` in rectangle `r`.
Vector2f TextOffset(const TextMeshGenerator& g, const GUIRect& r)
{
    return g.GetTextOffset(TextRect{r.x, r.y, r.width, r.height});
}

// An imagePosition of 2 suppresses the text even when the content has some, so such a style
// neither measures nor draws it.
bool HasText(const GUIStyle& style, const GUIContent& content)
{
    return style.imagePosition != 2 && !content.text.empty();
}

// The content image's size as measuring sees it: none for a text-only style.
void MeasuredImage(const GUIStyle& style, const GUIContent& content, float& iw, float& ih)
{
    // The sizes are zeroed first because GetGUITextureSize leaves its outputs alone when it fails.
    // A missing picture then measures as 0 by 0.
    iw = ih = 0.0f;
    if (style.imagePosition == 3 || !GetGUITextureSize(content.image, iw, ih))
        iw = ih = 0.0f;
}

// Overlap of two spans on one axis; `start` receives the overlap's beginning. Spans 10 to 60 and
// 40 to 140 give start 40 and length 20. Spans 0 to 10 and 30 to 40 would give -20, which becomes
// 0, with start left at 30.
float Intersect(float a, float aw, float b, float bw, float& start)
{
    start = std::max(a, b);
    return std::max(0.0f, std::min(a + aw, b + bw) - start);
}
} // namespace

// A style from a bundle may hold NaN or infinite sizes and offsets: a quad or text whose rectangle is not
// finite is not drawn (the device would rasterise garbage, or nothing at great cost).
static bool IsFiniteRect(const GUIRect& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// The sink is stored as a plain pointer, so it must outlive its use here. Pass null before
// destroying it to return to the device sink.
void SetGUIDrawSink(GUIDrawSink* sink)
{
    g_Sink = sink;
}

GUIDrawSink& GetGUIDrawSink()
{
    return g_Sink != nullptr ? *g_Sink : g_DeviceSink;
}

// Deletes the three materials and the clip texture and zeroes their IDs, so the next getter call
// builds them afresh. The default skin is not deleted: it comes from the builtin resource manager
// and was not created here.
void ReleaseGUIDrawingResources()
{
    for (int32_t* id : {&g_BlitMaterial, &g_ClipMaterial, &g_ClipTextMaterial, &g_ClipTexture})
    {
        if (Object* object = Resolve<Object>(*id))
            Object::DeleteInstance(object);
        *id = 0;
    }
}

// Returns the clip texture, building it when the cached ID does not resolve. The ID is stored only
// after initialisation has succeeded; on failure the half-made object is deleted and null is
// returned, so the next call starts over.
Texture2D* GetGUIClipTexture()
{
    if (Texture2D* texture = Resolve<Texture2D>(g_ClipTexture))
        return texture;
    g_ClipTexture = 0;
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kGUIResourceHideFlags);
    if (!texture->InitTexture(kGUIClipTextureSize, kGUIClipTextureSize, kTexFormatAlpha8, 0, 1, -1))
    {
        Object::DeleteInstance(texture);
        return nullptr;
    }
    texture->SetName(kGUIClipTextureName);
    // One byte per texel, matching the Alpha8 format, so the buffer has exactly the size of the
    // texture's single level and can be copied in one go.
    uint8_t pixels[kGUIClipTextureSize * kGUIClipTextureSize];
    FillGUIClipTexturePixels(pixels);
    ImageView view;
    if (texture->GetWritableImageView(0, 0, &view))
        std::memcpy(ViewData(view), pixels, sizeof(pixels));
    texture->GetSettings().m_FilterMode = 0;
    texture->GetSettings().m_WrapMode = 1;
    texture->Apply(false, false);
    texture->ApplySettings();
    g_ClipTexture = texture->GetInstanceID();
    // Shaders find the texture through this global property, not through a material, so a newly
    // built texture must be published again under its new ID.
    GetGlobalShaderState().properties.SetTexture(FastPropertyName(kGUIClipTextureProperty),
                                                 texture->GetTextureID().m_ID, texture->GetDimension());
    return texture;
}

Material* GetGUIBlitMaterial()
{
    return BuiltinMaterial(g_BlitMaterial, kGUIBlitShaderName);
}

Material* GetGUIClipMaterial()
{
    return BuiltinMaterial(g_ClipMaterial, kGUIClipShaderName);
}

Material* GetGUIClipTextMaterial()
{
    return BuiltinMaterial(g_ClipTextMaterial, kGUIClipTextShaderName);
}

// Can return null, after logging. Callers such as GetStyleLineHeight therefore have to handle a
// missing font even though GetStyleFont tries this as its last choice.
Font* GetGUIBuiltinFont()
{
    Font* font = TextRenderingPrivate::GetBuiltinDefaultFont();
    if (font == nullptr)
        TORVO_LOG("Couldn't load default font or font material!");
    return font;
}

// The argument is ignored: the same skin is returned for every value. When the skin is not found,
// the cached ID stays 0 and the next call looks it up again.
Object* GetGUIDefaultSkin(int32_t)
{
    if (Object* skin = Resolve<Object>(g_DefaultSkin))
        return skin;
    BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr();
    // The skin's script asset first: reading the skin's script fields needs its class, and loading the
    // asset from inside the skin's own load is refused.
    if (resources != nullptr)
        resources->GetResource(kBuiltinMonoScriptClassID, "GUISkin");
    Object* skin = resources != nullptr
                       ? resources->GetResource(kBuiltinMonoBehaviourClassID, kGUIDefaultSkinName)
                       : nullptr;
    g_DefaultSkin = IDOf(skin);
    return skin;
}

// Makes `rect` the clip for the draws that follow and answers whether it can be drawn under. When
// no matrix can be computed the device keeps the previous one, so a caller that went on after
// false would draw with a stale clip. Without a device the rectangle is still recorded and the
// answer is true, which lets another sink receive draws.
bool SetGUIClipTextureRect(const GUIClipRect& rect)
{
    g_ClipTextureRect = rect;
    Matrix4x4f matrix;
    if (!ComputeGUIClipTextureMatrix(rect, matrix))
        return false;
    if (IsGfxDevice())
        GetGfxDevice().GetBuiltinParamValues().matrices[kGUIClipTextureMatrixSlot] = matrix;
    return true;
}

const GUIClipRect& GetGUIClipTextureRect()
{
    return g_ClipTextureRect;
}

namespace
{
// A GUI point through the GUI matrix, with the perspective divide.
Vector2f Project(const Matrix4x4f& m, float x, float y)
{
    // For a matrix whose bottom row is 0, 0, 0, 1 the divisor is 1 and this is a plain scale,
    // rotation and shift. The z column is left out because GUI points lie at z 0. A divisor of 0
    // returns the undivided point, which avoids a division by zero.
    const float px = m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 3);
    const float py = m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 3);
    const float pw = m.Get(3, 0) * x + m.Get(3, 1) * y + m.Get(3, 3);
    return pw != 0.0f ? Vector2f(px / pw, py / pw) : Vector2f(px, py);
}
} // namespace

// Prepares the device for the innermost clip: the viewport covers the whole target, and the clip's
// place, its scroll offset and the GUI matrix are folded into the projection. View and world are
// left as identity, so later draws can pass plain clip coordinates.
void SetUpGUIRepaintDrawing(const ClipStackEntry& e, const Matrix4x4f& gui, const GUIClipRect& visible)
{
    if (!IsGfxDevice())
        return;
    float W = 0.0f, H = 0.0f;
    // An active render texture takes precedence over the screen, since the scale factors below
    // must relate to the surface being drawn on.
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        W = float(active->GetDataWidth());
        H = float(active->GetDataHeight());
    }
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        W = float(screen->GetWidth());
        H = float(screen->GetHeight());
    }
    // With no target size the scale factors would divide by zero, so the device is left as it was.
    if (!(W > 0.0f) || !(H > 0.0f))
        return;
    const float w = std::max(e.physicalRect.width, 0.0f);
    const float h = std::max(e.physicalRect.height, 0.0f);
    // The clip's share of the target: a clip 400 wide on a target 800 wide gives 0.5. The same
    // factor scales both the shift in `t` and the left and top edges of the ortho range, which
    // keeps them in the same units.
    const float sx = w / W, sy = h / H;
    const Vector2f p = Project(gui, e.physicalRect.x - e.renderOffset.x, e.physicalRect.y - e.renderOffset.y);
    Matrix4x4f t;
    t.SetIdentity();
    t.Get(0, 0) = sx;
    t.Get(1, 1) = sy;
    t.Get(0, 3) = sx * p.x;
    t.Get(1, 3) = sy * p.y;
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RectInt{0, 0, int32_t(W), int32_t(H)});
    // Where the origin of the scrolled content lands under the GUI matrix. With an identity
    // matrix, a scroll offset of -20 gives 20, and with a scale of 0.5 the left edge becomes 10.
    const Vector2f q = Project(gui, -e.scrollOffset.x, -e.scrollOffset.y);
    const float left = sx * q.x, top = sy * q.y;
    // A pixels-per-point value that is not positive is replaced by 1, because the clip's size is
    // divided by it to get the range of the ortho projection.
    const float ppp = GetCurrentGUIState().pixelsPerPoint > 0.0f ? GetCurrentGUIState().pixelsPerPoint : 1.0f;
    Matrix4x4f ortho;
    // The larger y is passed before `top`, so y grows downwards as GUI coordinates do. A physical
    // width of 400 at 2 pixels per point spans 200 units from `left`.
    ortho.SetOrtho(left, left + e.physicalRect.width / ppp, top + e.physicalRect.height / ppp, top, -1.0f,
                   100.0f);
    Matrix4x4f m, projection;
    MultiplyMatrices4x4(&t, &gui, &m);
    MultiplyMatrices4x4(&ortho, &m, &projection);
    device.SetProjectionMatrix(projection);
    // The GUI draws in screen points: the last camera's view must not move it (a camera far along z put
    // every GUI quad outside the projection's depth range).
    const Matrix4x4f identity(Matrix4x4f::kIdentity);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    // Put in force last, so a draw that follows at once is already clipped to the new visible
    // rectangle.
    SetGUIClipTextureRect(visible);
}

void InstallGUIRepaintSetup()
{
    SetGUIRepaintSetup(&SetUpGUIRepaintDrawing);
}

// Tries the style's own font, then the default set for styles, then the builtin one. A font ID
// that does not resolve simply falls through to the next choice, so a style with a lost font still
// measures and draws.
Font* GetStyleFont(const GUIStyle& style)
{
    if (Font* own = Resolve<Font>(style.font))
        return own;
    if (Font* fallback = Resolve<Font>(GetGUIStyleDefaultFont()))
        return fallback;
    return GetGUIBuiltinFont();
}

// Without a font, zeros and a false flag are passed on and StyleLineHeight decides the result.
// Callers must allow for a height of 0, as the loop in DrawCompositionUnderline does.
float GetStyleLineHeight(const GUIStyle& style)
{
    Font* font = GetStyleFont(style);
    return StyleLineHeight(font != nullptr, font != nullptr ? font->m_LineSpacing : 0.0f,
                           font != nullptr ? font->m_FontSize : 0, style.fontSize);
}

// On failure the outputs are left untouched, so callers initialise them first.
bool GetGUITextureSize(int32_t instanceID, float& width, float& height)
{
    Texture* texture = Resolve<Texture>(instanceID);
    if (texture == nullptr)
        return false;
    width = float(texture->GetDataWidth());
    height = float(texture->GetDataHeight());
    return true;
}

// Obtains the laid-out text for a style in `rect`, the common source for drawing, measuring and
// cursor positions. Null means there is nothing to lay out: no text module, an empty text, or a
// wrapping style that shows no text. The caller does not own the returned generator and must not
// delete it.
TextMeshGenerator* GetStyleTextGenerator(DisplayGUIState& state, const GUIStyle& style, const GUIRect& rect,
                                         const GUIContent& content, const ColorRGBA32* color)
{
    TextRendering::ITextRendering* text = GetTextRenderingModule();
    if (text == nullptr || content.text.empty())
        return nullptr;
    const GUIRect r = Inset(rect, style.padding);
    // Stays 0 for a style without word wrap. CalcMinMaxWidth passes the same 0 to get an unwrapped
    // width.
    float wrapWidth = 0.0f;
    if (style.wordWrap)
    {
        if (style.imagePosition == 2)
            return nullptr;
        wrapWidth = r.width;
        float iw = 0.0f, ih = 0.0f;
        if (style.imagePosition == 0 && GetGUITextureSize(content.image, iw, ih) && iw > 0.0f)
        {
            // A picture beside the text takes room from the wrap width, at the size it has after
            // shrinking to fit; it is never counted larger than its own size. In a padded area of
            // 200 by 20, a 64 by 32 picture has k = min(3.125, 0.625) = 0.625, so it takes 40 and
            // the text wraps at 160.
            const float k = std::clamp(std::min(r.width / iw, r.height / ih), 0.0f, 1.0f);
            wrapWidth = r.width - std::floor(iw * k + 0.5f);
        }
    }
    ColorRGBA32 drawn;
    if (color != nullptr)
        drawn = *color;
    else
    {
        float c[4] = {state.color[0], state.color[1], state.color[2], state.color[3]};
        Multiply(c, style.states[kStyleStateNormal].textColor);
        drawn = To32(c);
    }
    const auto* units = reinterpret_cast<const uint16_t*>(content.text.data());
    // The length counts UTF-16 units, not visible characters, so a character stored as a surrogate
    // pair counts as two.
    return &text->GetTextMeshGenerator(units, int32_t(content.text.size()), GetStyleFont(style),
                                       style.alignment, 3, style.richText, true, drawn, style.fontSize,
                                       wrapWidth, 16.0f, 1.0f, state.pixelsPerPoint, style.fontStyle);
}

void DrawStyleBackground(DisplayGUIState& state, const GUIStyle& style, GUIStyleStateIndex index,
                         const GUIRect& rect)
{
    const GUIClipRect& visible = state.clip.GetVisibleRect();
    // Done before looking at the picture, so the visible rectangle is in force after this call
    // even when the style has no background. An empty visible rectangle ends the drawing here.
    if (!SetGUIClipTextureRect(visible))
        return;
    const int32_t background = style.states[index].background;
    if (Resolve<Texture>(background) == nullptr)
        return;
    const GUIRect grown = Grown(rect, style.overflow);
    if (!IsFiniteRect(grown))
        return;
    Material* material = GetGUIClipMaterial();
    GetGUIDrawSink().DrawQuad({grown, background, To32(state.color), style.border.left, style.border.right,
                               style.border.top, style.border.bottom, IDOf(material), visible});
}

void DrawStyleContent(DisplayGUIState& state, const GUIStyle& style, GUIStyleStateIndex index,
                      const GUIRect& rect, const GUIContent& content)
{
    const GUIClipRect visible = state.clip.GetVisibleRect();
    float imageColor[4] = {state.color[0], state.color[1], state.color[2], state.color[3]};
    float textColor[4] = {style.states[index].textColor[0], style.states[index].textColor[1],
                          style.states[index].textColor[2], style.states[index].textColor[3]};
    Multiply(textColor, imageColor);
    const ColorRGBA32 text32 = To32(textColor);

    // The final colour is passed in, because the device draws text with a white material and takes
    // the tint from the generator. With no generator the text measures 0 by 0 below and only the
    // picture is placed.
    TextMeshGenerator* generator =
        HasText(style, content) ? GetStyleTextGenerator(state, style, rect, content, &text32) : nullptr;
    const float tw = generator != nullptr ? generator->m_BoundsWidth : 0.0f;
    const float th = generator != nullptr ? generator->m_BoundsHeight : 0.0f;
    float iw = 0.0f, ih = 0.0f;
    MeasuredImage(style, content, iw, ih);

    const GUIRect r = Inset(rect, style.padding);
    const GUIContentPlacement placed =
        PlaceGUIContent(r, iw, ih, tw, th, style.imagePosition, style.alignment,
                        Vector2f(style.contentOffset[0], style.contentOffset[1]));
    GUIClipRect clip = visible;
    bool clipped = false;
    // Clipping is needed only when the content is larger than the padded rectangle on some axis. A
    // text 120 wide in an area 80 wide is cut to the area; one 60 wide that is also low enough is
    // drawn under the visible rectangle alone.
    if (style.textClipping != 0)
    {
        if (r.width < placed.total.x || r.height < placed.total.y)
        {
            const float mx = r.x + style.contentOffset[0] + style.clipOffset[0];
            const float my = r.y + style.contentOffset[1] + style.clipOffset[1];
            // The padded area, moved by the content and clip offsets, is cut to the visible
            // rectangle, so a style can narrow the clip but not widen it. If nothing is left the
            // method returns before touching the clip-texture rectangle, which leaves nothing to
            // restore.
            clip.width = Intersect(mx, r.width, visible.x, visible.width, clip.x);
            clip.height = Intersect(my, r.height, visible.y, visible.height, clip.y);
            if (!(clip.width > 0.0f) || !(clip.height > 0.0f))
                return;
            clipped = true;
        }
    }
    if (!SetGUIClipTextureRect(clip))
        return;
    if (generator != nullptr && placed.text.width != 0.0f && IsFiniteRect(placed.text))
    {
        Font* font = GetStyleFont(style);
        Material* material = GetGUIClipTextMaterial();
        GetGUIDrawSink().DrawText({generator, placed.text, TextOffset(*generator, placed.text),
                                   font != nullptr ? font->GetTexture() : 0, IDOf(material), clip});
    }
    // The picture comes after the text and therefore covers it where both overlap. Its borders are
    // 0, so unlike a background it has no edges set apart.
    if (placed.image.width != 0.0f && IsFiniteRect(placed.image))
    {
        Material* material = GetGUIClipMaterial();
        GetGUIDrawSink().DrawQuad(
            {placed.image, content.image, To32(imageColor), 0, 0, 0, 0, IDOf(material), clip});
    }
    // Later draws in the same GUI clip expect the visible rectangle; leaving the narrower one
    // would cut them to this style's area.
    if (clipped)
        SetGUIClipTextureRect(visible);
}

void DrawStyle(DisplayGUIState& state, const GUIStyle& style, const GUIRect& position,
               const GUIContent& content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // A fixed size of 0 means not fixed. The fixed sizes replace the given ones before rounding,
    // so the rounded edges and the culling test apply to the rectangle that is really drawn.
    GUIRect sized = position;
    if (style.fixedWidth != 0.0f)
        sized.width = style.fixedWidth;
    if (style.fixedHeight != 0.0f)
        sized.height = style.fixedHeight;
    const GUIRect rect = RoundGUIRectEdges(sized);
    // Only the vertical position is tested. A control off to the side goes on and is cut by the
    // clip, while rows scrolled out above or below are dropped before their text is laid out.
    if (IsCulledVertically(rect, state.clip.GetVisibleRect()))
        return;
    const GUIStyleStateIndex index =
        SelectDrawnStyleState(style, GUIStyleDrawFlags{isHover, isActive, hasKeyboardFocus}, on);
    DrawStyleBackground(state, style, index, rect);
    DrawStyleContent(state, style, index, rect, content);
}

// Derives hover, active and focus from the GUI state for this control ID and then draws as
// DrawStyle does. Pass the rectangle as given by the caller, since DrawStyle does the fixing and
// rounding.
void DrawStyleWithControlID(DisplayGUIState& state, const GUIStyle& style, const GUIRect& position,
                            const GUIContent& content, int32_t controlID, bool on)
{
    const GUIStyleDrawFlags flags = ComputeStyleDrawFlags(state, controlID, position);
    DrawStyle(state, style, position, content, flags.isHover, flags.isActive, on, flags.hasKeyboardFocus);
}

void DoLabel(DisplayGUIState& state, const GUIRect& rect, const GUIContent& content, const GUIStyle& style)
{
    // A label draws on Repaint and does nothing for other events. It takes no control ID, so it
    // cannot be hovered, active or focused.
    if (state.GetCurrentEvent().type == kNativeEventRepaint)
        DrawStyle(state, style, rect, content, false, false, false, false);
}

bool DoButton(DisplayGUIState& state, const GUIRect& rect, const GUIContent& content, const GUIStyle& style)
{
    int32_t controlID = 0;
    // Called for every event, not just Repaint: it handles the input and fills in `controlID`,
    // which the event filter and the drawing below depend on. It must stay ahead of them.
    const bool clicked = ButtonControl(state, rect, controlID);
    if (state.GetCurrentEvent().GetTypeForControl(controlID, state.GetFilterState()) == kNativeEventRepaint)
        DrawStyleWithControlID(state, style, rect, content, controlID, false);
    return clicked;
}

// Measures picture and text separately and lets CalcStyleSize combine them with the style's own
// sizes and the constraints.
Vector2f CalcSizeWithConstraints(DisplayGUIState& state, const GUIStyle& style, const GUIContent& content,
                                 const Vector2f& constraints)
{
    float iw = 0.0f, ih = 0.0f;
    MeasuredImage(style, content, iw, ih);
    TextMeshGenerator* generator =
        HasText(style, content) ? GetStyleTextGenerator(state, style, GUIRect{0, 0, 0, 0}, content) : nullptr;
    const float tw = generator != nullptr ? generator->m_BoundsWidth : 0.0f;
    const float th = generator != nullptr ? generator->m_BoundsHeight : 0.0f;
    // Empty content is passed a line height; other content passes -1 to mark that none applies.
    // The test looks at the picture's ID, so an ID whose picture cannot be loaded still counts as
    // content.
    const bool empty = content.image == 0 && content.text.empty();
    return CalcStyleSize(style, iw, ih, tw, th, empty ? GetStyleLineHeight(style) : -1.0f, constraints.x,
                         constraints.y);
}

Vector2f CalcSize(DisplayGUIState& state, const GUIStyle& style, const GUIContent& content)
{
    return CalcSizeWithConstraints(state, style, content, Vector2f(0, 0));
}

// The height 1000 stands in for a height not known yet. It matters only for a wrapping style with
// a picture beside the text, where the picture is scaled to fit the area; being large, it normally
// leaves the width as the limit.
float CalcHeight(DisplayGUIState& state, const GUIStyle& style, const GUIContent& content, float width)
{
    float iw = 0.0f, ih = 0.0f;
    if (!GetGUITextureSize(content.image, iw, ih))
        ih = 0.0f;
    TextMeshGenerator* generator = GetStyleTextGenerator(state, style, GUIRect{0, 0, width, 1000}, content);
    return CalcStyleHeight(style, ih, generator != nullptr ? generator->m_BoundsHeight : 0.0f);
}

// Asks the text module directly instead of going through GetStyleTextGenerator, because that would
// wrap the text of a wrapping style. The colour is a plain white since only the width of the
// bounds is read.
GUIMinMaxWidth CalcMinMaxWidth(DisplayGUIState& state, const GUIStyle& style, const GUIContent& content)
{
    float unwrapped = 0.0f;
    TextRendering::ITextRendering* text = GetTextRenderingModule();
    if (text != nullptr && !content.text.empty())
    {
        const auto* units = reinterpret_cast<const uint16_t*>(content.text.data());
        unwrapped = text->GetTextMeshGenerator(units, int32_t(content.text.size()), GetStyleFont(style),
                                               style.alignment, 3, style.richText, true,
                                               ColorRGBA32(255, 255, 255, 255), style.fontSize, 0.0f, 16.0f,
                                               1.0f, state.pixelsPerPoint, style.fontStyle)
                        .m_BoundsWidth;
    }
    float iw = 0.0f, ih = 0.0f;
    if (!GetGUITextureSize(content.image, iw, ih))
        iw = 0.0f;
    return CalcStyleMinMaxWidth(style, unwrapped, iw);
}

namespace
{
// A rectangle of the engine's white texture in `color` through the clip material, under the clip-texture
// rectangle in force.
void DrawWhiteRect(const GUIRect& rect, const float (&color)[4])
{
    // Under an empty clip the device keeps the previous transform: nothing may be drawn.
    const GUIClipRect& clip = GetGUIClipTextureRect();
    if (!(clip.width > 0.0f) || !(clip.height > 0.0f) || !IsFiniteRect(rect))
        return;
    Texture2D* white = GetWhiteTexture();
    GetGUIDrawSink().DrawQuad(
        {rect, IDOf(white), To32(color), 0, 0, 0, 0, IDOf(GetGUIClipMaterial()), GetGUIClipTextureRect()});
}

void TimesGUIColour(float (&color)[4], const DisplayGUIState& state)
{
    Multiply(color, state.color);
}

// The content area a caret, selection or underline is kept in: the padded rectangle, or (for a clipping
// style) that cut to the visible rectangle and moved by the content and clip offsets, which then becomes
// the clip-texture rectangle. Answers whether the clip was changed.
bool TextArea(DisplayGUIState& state, const GUIStyle& style, const GUIRect& rect, GUIRect& area)
{
    // The visible rectangle is put in force first, so a style that does not clip leaves with a
    // known clip and not with what an earlier draw left behind.
    const GUIClipRect visible = state.clip.GetVisibleRect();
    SetGUIClipTextureRect(visible);
    area = Inset(rect, style.padding);
    if (style.textClipping == 0)
        return false;
    GUIRect cut;
    cut.width = Intersect(area.x, area.width, visible.x, visible.width, cut.x);
    cut.height = Intersect(area.y, area.height, visible.y, visible.height, cut.y);
    cut.x += style.contentOffset[0] + style.clipOffset[0];
    cut.y += style.contentOffset[1] + style.clipOffset[1];
    area = cut;
    SetGUIClipTextureRect(GUIClipRect{cut.x, cut.y, cut.width, cut.height});
    return true;
}

// GetCursorPixelPosition adds the clip offset to its result. It is taken off again here so that
// carets, selections and underlines line up with the text, which is placed by the content offset
// alone.
Vector2f CursorWithoutClipOffset(DisplayGUIState& state, const GUIStyle& style, const GUIRect& rect,
                                 const GUIContent& content, int32_t index)
{
    const Vector2f p = GetCursorPixelPosition(state, style, rect, content, index);
    return Vector2f(p.x - style.clipOffset[0], p.y - style.clipOffset[1]);
}

// Equal ends mean a caret one unit wide; otherwise the text between the two ends is highlighted.
// The ends may come in either order, as dragging backwards gives, and are sorted for the
// selection.
void DrawCaretOrSelection(DisplayGUIState& state, const GUIStyle& style, const GUIRect& rect,
                          const GUIContent& content, const GUITextSelectionDraw& s)
{
    GUIRect a;
    const bool clipped = TextArea(state, style, rect, a);
    const float h = GetStyleLineHeight(style);
    if (s.first == s.last)
    {
        float color[4] = {s.cursorColor[0], s.cursorColor[1], s.cursorColor[2], s.cursorColor[3]};
        TimesGUIColour(color, state);
        Vector2f p = CursorWithoutClipOffset(state, style, rect, content, s.first);
        // A caret at the end of a text that fills the field stays inside it.
        if (s.first == int32_t(content.text.size()) && p.x >= rect.x + rect.width)
            p.x -= 1.0f;
        DrawWhiteRect({p.x, p.y, 1.0f, h}, color);
    }
    else
    {
        float color[4] = {s.selectionColor[0], s.selectionColor[1], s.selectionColor[2], s.selectionColor[3]};
        TimesGUIColour(color, state);
        const Vector2f b = CursorWithoutClipOffset(state, style, rect, content, std::min(s.first, s.last));
        const Vector2f e = CursorWithoutClipOffset(state, style, rect, content, std::max(s.first, s.last));
        // Both ends on one text line need a single rectangle. Its extra unit covers the column of
        // the end position: from x 20 to x 50 it is 31 wide.
        if (b.y == e.y)
            DrawWhiteRect({b.x, b.y, e.x - b.x + 1.0f, h}, color);
        else
        {
            // A selection over several lines is three pieces: the first line from its start to the
            // right edge, full-width lines between, and the last line up to its end. With an area
            // from x 10, 100 wide, line height 15, start (40, 20) and end (30, 50), they are {40,
            // 20, 70, 15}, {10, 35, 100, 15} and {10, 50, 21, 15}. For neighbouring lines the
            // middle piece has height 0.
            DrawWhiteRect({b.x, b.y, a.x + a.width - b.x, h}, color);
            DrawWhiteRect({a.x, b.y + h, a.width, e.y - b.y - h}, color);
            // A selection ending at the very start of a line covers nothing on it; without this
            // test the extra unit would show as a thin bar there.
            if (e.x != a.x)
                DrawWhiteRect({a.x, e.y, e.x - a.x + 1.0f, h}, color);
        }
    }
    if (clipped)
        SetGUIClipTextureRect(state.clip.GetVisibleRect());
}

// Underlines the text between two string positions, which may come in either order: full strips
// for the lines before the last, then one up to the end position. TextArea may narrow the clip,
// hence the restore at the end.
void DrawCompositionUnderline(DisplayGUIState& state, const GUIStyle& style, const GUIRect& rect,
                              const GUIContent& content, GUIStyleStateIndex index, int32_t i, int32_t j)
{
    GUIRect a;
    const bool clipped = TextArea(state, style, rect, a);
    float color[4] = {style.states[index].textColor[0], style.states[index].textColor[1],
                      style.states[index].textColor[2], style.states[index].textColor[3]};
    // Tinted as the composed text itself is: the GUI colour and the content colour.
    TimesGUIColour(color, state);
    Multiply(color, state.contentColor);
    const float h = GetStyleLineHeight(style);
    // Three hundredths of the line height, but at least 1 so that small text keeps a visible line:
    // a height of 15 gives 1, a height of 40 gives 1.2.
    const float t = std::max(h * 0.03f, 1.0f);
    const Vector2f b = CursorWithoutClipOffset(state, style, rect, content, std::min(i, j));
    const Vector2f e = CursorWithoutClipOffset(state, style, rect, content, std::max(i, j));
    float x = b.x, y = b.y;
    // A line at most per text line; a line height of 0 would never reach the end.
    while (y < e.y - 0.01f && h > 0.0f)
    {
        // The strip's lower edge sits at 95 percent of the line height: for height 20 and
        // thickness 1 it starts 18 below the line's top. After the first line `x` goes back to the
        // area's left edge, so only the first strip starts at the composition's beginning.
        DrawWhiteRect({x, y + h * 0.95f - t, a.x + a.width - x + 1.0f, t}, color);
        y += std::ceil(h);
        x = a.x;
    }
    DrawWhiteRect({x, y + h * 0.95f - t, e.x - x + 1.0f, t}, color);
    if (clipped)
        SetGUIClipTextureRect(state.clip.GetVisibleRect());
}
} // namespace

// Lays the text out in the padded rectangle and returns the place of a string index in the same
// coordinates as `rect`, moved by the content and clip offsets. GetCursorStringIndex has to undo
// exactly these two offsets.
Vector2f GetCursorPixelPosition(DisplayGUIState& state, const GUIStyle& style, const GUIRect& rect,
                                const GUIContent& content, int32_t index)
{
    TextRendering::ITextRendering* text = GetTextRenderingModule();
    TextMeshGenerator* generator = GetStyleTextGenerator(state, style, rect, content);
    if (text == nullptr || generator == nullptr)
        return Vector2f(0, 0);
    const GUIRect r = Inset(rect, style.padding);
    const Vector2f p = text->GetCursorPosition(*generator, TextRect{r.x, r.y, r.width, r.height}, index);
    return Vector2f(p.x + style.contentOffset[0] + style.clipOffset[0],
                    p.y + style.contentOffset[1] + style.clipOffset[1]);
}

// The reverse of GetCursorPixelPosition, for finding the character under a point. The offsets are
// subtracted before the module sees the point; change one method and the other must follow, or
// clicks would land beside the drawn text.
int32_t GetCursorStringIndex(DisplayGUIState& state, const GUIStyle& style, const GUIRect& rect,
                             const GUIContent& content, const Vector2f& point)
{
    TextRendering::ITextRendering* text = GetTextRenderingModule();
    TextMeshGenerator* generator = GetStyleTextGenerator(state, style, rect, content);
    if (text == nullptr || generator == nullptr)
        return 0;
    const GUIRect r = Inset(rect, style.padding);
    const Vector2f local(point.x - style.contentOffset[0] - style.clipOffset[0],
                         point.y - style.contentOffset[1] - style.clipOffset[1]);
    return text->GetCursorIndex(*generator, TextRect{r.x, r.y, r.width, r.height}, local);
}

int32_t GetNumCharactersThatFitWithinWidth(const GUIStyle& style, const std::u16string& text, float width)
{
    TextRendering::ITextRendering* module = GetTextRenderingModule();
    Font* font = GetStyleFont(style);
    if (module == nullptr || font == nullptr)
        return 0;
    // The padding takes part of the width first: 100 with 4 on the left and 4 on the right leaves
    // 92 for the characters.
    return module->GetCharacterIndexAtWidth(*font, reinterpret_cast<const uint16_t*>(text.data()),
                                            int32_t(text.size()), style.fontSize, style.fontStyle,
                                            width - float(style.padding.left + style.padding.right));
}

// Draws a bare caret under the clip-texture rectangle already in force. Unlike
// DrawCaretOrSelection it does not set or restore a clip, so a caller has to have set one.
void DrawCursor(DisplayGUIState& state, const GUIStyle& style, const GUIRect& rect, const GUIContent& content,
                int32_t index, const float (&cursorColor)[4])
{
    float color[4] = {cursorColor[0], cursorColor[1], cursorColor[2], cursorColor[3]};
    TimesGUIColour(color, state);
    const Vector2f p = CursorWithoutClipOffset(state, style, rect, content, index);
    DrawWhiteRect({p.x, p.y, 1.0f, GetStyleLineHeight(style)}, color);
}

// Draws a text field in the order background, caret or selection, content, so the letters lie on
// top of the highlight. Caret, selection and underline appear only with keyboard focus; background
// and text are drawn either way.
void DrawWithTextSelection(DisplayGUIState& state, const GUIStyle& style, const GUIRect& position,
                           const GUIContent& content, const GUITextSelectionDraw& selection)
{
    // Position and size are rounded on their own, halves upwards: x 10.5 becomes 11 and a width of
    // 20.4 becomes 20. The same rounded rectangle serves all the steps below, which keeps
    // highlight and text together.
    const auto round = [](float v) { return std::floor(v + 0.5f); };
    const GUIRect rect{round(position.x), round(position.y),
                       round(style.fixedWidth != 0.0f ? style.fixedWidth : position.width),
                       round(style.fixedHeight != 0.0f ? style.fixedHeight : position.height)};
    const GUIStyleStateIndex index = SelectStyleState(style, selection.isHover, selection.isActive,
                                                      selection.on, selection.hasKeyboardFocus);
    DrawStyleBackground(state, style, index, rect);
    if (selection.hasKeyboardFocus)
    {
        if (selection.asComposition)
        {
            DrawCompositionUnderline(state, style, rect, content, index, selection.first, selection.last);
            // During composition the range is underlined and a caret is shown at its end. Making
            // both ends equal in a copy selects the caret branch of DrawCaretOrSelection, which
            // would otherwise highlight the range.
            GUITextSelectionDraw caret = selection;
            caret.first = selection.last;
            DrawCaretOrSelection(state, style, rect, content, caret);
        }
        else
            DrawCaretOrSelection(state, style, rect, content, selection);
    }
    DrawStyleContent(state, style, index, rect, content);
}
