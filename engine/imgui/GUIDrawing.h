#pragma once
// What the native GUI draws with and how: the shared drawing resources (the "TorvoGUIClip" texture, the
// blit, clip and clip-text materials, the default skin and the built-in font), the clip-texture rectangle
// held in the graphics device, the style's text generator, and the drawing and measuring of a style with
// its content. Every quad and text goes through one sink; the player's sink draws them with the device.
#include "engine/core/math/Color.h"
#include "engine/imgui/GUIStyleDrawing.h"

#include <cstdint>

class Material;
class Object;
class Texture2D;
namespace TextRenderingPrivate
{
class Font;
class TextMeshGenerator;
} // namespace TextRenderingPrivate

constexpr const char* kGUIBlitShaderName = "Hidden/Internal-GUITextureBlit";
constexpr const char* kGUIClipShaderName = "Hidden/Internal-GUITextureClip";
constexpr const char* kGUIClipTextShaderName = "Hidden/Internal-GUITextureClipText";
constexpr const char* kGUIDefaultSkinName = "GameSkin/GameSkin.guiskin";
constexpr uint32_t kGUIResourceHideFlags = 61;
// The device's built-in matrix the GUI shaders read as "_GUIClipTextureMatrix".
constexpr int32_t kGUIClipTextureMatrixSlot = 14;

// One textured quad: the rectangle in GUI units, a texture instance ID, the 8-bit colour, the nine-slice
// borders (all 0 for a plain quad), the material's instance ID and the clip-texture rectangle in force.
struct GUIQuad
{
    GUIRect rect;
    int32_t texture;
    ColorRGBA32 color;
    int32_t left, right, top, bottom;
    int32_t material;
    GUIClipRect clip;
};

// One text: the generator's mesh placed at `offset` (the generator's offset for the text rectangle),
// with the font texture's instance ID and the clip-text material.
struct GUITextDraw
{
    TextRenderingPrivate::TextMeshGenerator* generator;
    GUIRect rect;
    Vector2f offset;
    int32_t fontTexture;
    int32_t material;
    GUIClipRect clip;
};

class GUIDrawSink
{
public:
    virtual ~GUIDrawSink() = default;
    virtual void DrawQuad(const GUIQuad& quad) = 0;
    virtual void DrawText(const GUITextDraw& text) = 0;
};

// The sink the GUI draws into; null sets back the device sink (DrawGUITexture and the text mesh through
// each pass of the material).
void SetGUIDrawSink(GUIDrawSink* sink);
GUIDrawSink& GetGUIDrawSink();

// The clip texture: made on first use and set as the global shader texture "_GUIClipTexture".
Texture2D* GetGUIClipTexture();
// The three materials (hide flags 61), each made on first use from its built-in shader, together with the
// clip texture; null while the shader is missing.
Material* GetGUIBlitMaterial();
Material* GetGUIClipMaterial();
Material* GetGUIClipTextMaterial();
// The built-in "Arial.ttf"; logs "Couldn't load default font or font material!" and answers null when it
// is missing (the next call tries again).
TextRenderingPrivate::Font* GetGUIBuiltinFont();
// The built-in skin object, loaded on the first call; every skin mode answers the same one.
Object* GetGUIDefaultSkin(int32_t skinMode);

// Sets the clip-texture rectangle: the device's GUI clip-texture transform maps `rect` onto the clip
// texture's inner pixels. An empty rectangle has no transform: the answer is false and the caller draws
// nothing under it.
bool SetGUIClipTextureRect(const GUIClipRect& rect);
const GUIClipRect& GetGUIClipTextureRect();

// The drawing set-up of a repaint for the innermost clip: the viewport over the active render texture (or
// the screen), the projection that maps the clip's GUI coordinates (through the GUI matrix, at the current
// pixels-per-point) onto it, an identity world matrix, and the clip-texture rectangle. Installed into the
// clip stack by InstallGUIRepaintSetup (the GUI module's start-up).
void SetUpGUIRepaintDrawing(const ClipStackEntry& innermost, const Matrix4x4f& guiMatrix,
                            const GUIClipRect& visible);
void InstallGUIRepaintSetup();
// Destroys the clip texture and the three materials the GUI made for itself (the GUI module's stop);
// the next draw makes them again.
void ReleaseGUIDrawingResources();

// The font a style draws with: its own, else the default font, else the built-in font (null without any).
TextRenderingPrivate::Font* GetStyleFont(const GUIStyle& style);
// The style's line height in its font (0 without a font).
float GetStyleLineHeight(const GUIStyle& style);

// The style's cached text generator for `content` in `rect`: wrapped at the content width when the style
// wraps, with `color` (or, when null, GUI colour x content colour x the normal text colour). Null for an
// empty text, an image-only wrapping style or without a text module.
TextRenderingPrivate::TextMeshGenerator* GetStyleTextGenerator(DisplayGUIState& state, const GUIStyle& style,
                                                               const GUIRect& rect, const GUIContent& content,
                                                               const ColorRGBA32* color = nullptr);

// The width and height of a texture by instance ID, or false when it does not resolve.
bool GetGUITextureSize(int32_t texture, float& width, float& height);

// Draws the style with its content: rounded to whole units, culled above and below the visible rectangle,
// the background nine-sliced into the rectangle grown by the overflow, then image and text placed in the
// padded rectangle (clipped to it when the style clips and the content does not fit).
void DrawStyle(DisplayGUIState& state, const GUIStyle& style, const GUIRect& position,
               const GUIContent& content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
// The background alone, of state `index`, in rectangle `rect` (already rounded).
void DrawStyleBackground(DisplayGUIState& state, const GUIStyle& style, GUIStyleStateIndex index,
                         const GUIRect& rect);
// The content alone, coloured by state `index`.
void DrawStyleContent(DisplayGUIState& state, const GUIStyle& style, GUIStyleStateIndex index,
                      const GUIRect& rect, const GUIContent& content);
// The look of control `controlID` from the GUI state: hover, active and keyboard focus.
void DrawStyleWithControlID(DisplayGUIState& state, const GUIStyle& style, const GUIRect& position,
                            const GUIContent& content, int32_t controlID, bool on);

// A label draws on Repaint only, with no interaction look.
void DoLabel(DisplayGUIState& state, const GUIRect& rect, const GUIContent& content, const GUIStyle& style);
// A button: its response to the event (ButtonControl), drawn with its control ID on Repaint.
bool DoButton(DisplayGUIState& state, const GUIRect& rect, const GUIContent& content, const GUIStyle& style);

// Measuring with the style's font and text generator.
Vector2f CalcSize(DisplayGUIState& state, const GUIStyle& style, const GUIContent& content);
Vector2f CalcSizeWithConstraints(DisplayGUIState& state, const GUIStyle& style, const GUIContent& content,
                                 const Vector2f& constraints);
float CalcHeight(DisplayGUIState& state, const GUIStyle& style, const GUIContent& content, float width);
GUIMinMaxWidth CalcMinMaxWidth(DisplayGUIState& state, const GUIStyle& style, const GUIContent& content);

// The text cursor of text fields, over the style's generator for the rectangle (normal text colour).
// The pixel position of the boundary before character `index`, content and clip offsets included;
// (0, 0) without a generator.
Vector2f GetCursorPixelPosition(DisplayGUIState& state, const GUIStyle& style, const GUIRect& rect,
                                const GUIContent& content, int32_t index);
// The character boundary nearest to `point`; 0 without a generator.
int32_t GetCursorStringIndex(DisplayGUIState& state, const GUIStyle& style, const GUIRect& rect,
                             const GUIContent& content, const Vector2f& point);
// How many characters of `text` fit in `width` minus the horizontal padding, in the style's font.
int32_t GetNumCharactersThatFitWithinWidth(const GUIStyle& style, const std::u16string& text, float width);
// A one-unit caret before character `index`, one line high, in `cursorColor` x the GUI colour.
void DrawCursor(DisplayGUIState& state, const GUIStyle& style, const GUIRect& rect, const GUIContent& content,
                int32_t index, const float (&cursorColor)[4]);

// What a text field draws: the background, then (with keyboard focus) the caret or selection between
// `first` and `last` (an input method's composition underline and the caret when `asComposition`), then
// the content. The rectangle's values are rounded, not its edges, and nothing is culled.
struct GUITextSelectionDraw
{
    bool isHover, isActive, on, hasKeyboardFocus, asComposition;
    int32_t first, last;
    float cursorColor[4];
    float selectionColor[4];
};
void DrawWithTextSelection(DisplayGUIState& state, const GUIStyle& style, const GUIRect& position,
                           const GUIContent& content, const GUITextSelectionDraw& selection);
