#pragma once
// How the native GUI draws and measures with a serialized style record.
#include "engine/imgui/GUIState.h"
#include "engine/scripting/serialization/ScriptFieldValues.h"

#include <cstdint>
#include <string>

// What a control shows: a text, a tooltip (carried, never drawn) and an image (a texture instance ID,
// 0 for none).
struct GUIContent
{
    std::u16string text;
    std::u16string tooltip;
    int32_t image = 0;
};

// The state indices of a style's eight states, in the record's order.
enum GUIStyleStateIndex : int32_t
{
    kStyleStateNormal = 0,
    kStyleStateHover = 1,
    kStyleStateActive = 2,
    kStyleStateFocused = 3,
    kStyleStateOnNormal = 4,
    kStyleStateOnHover = 5,
    kStyleStateOnActive = 6,
    kStyleStateOnFocused = 7,
};

// The state a control draws with. Only states with a background are taken: hover while hovered, then the
// focused state (or, without a focused background, the hover state even unhovered) with keyboard focus,
// then active while hovered and pressed; otherwise normal (onNormal for an "on" control when it has a
// background).
GUIStyleStateIndex SelectStyleState(const GUIStyle& style, bool isHover, bool isActive, bool on,
                                    bool hasKeyboardFocus);

// A drawing rectangle with its edges (not its size) rounded to whole units.
GUIRect RoundGUIRectEdges(const GUIRect& rect);

// Whether a rounded drawing rectangle lies wholly above or below the clip's visible rectangle (there is
// no horizontal culling).
bool IsCulledVertically(const GUIRect& rounded, const GUIClipRect& visible);

// Where an image of (imageWidth, imageHeight) and a text of (textWidth, textHeight) go in content
// rectangle `content`, by image position (0 image left of text, 1 image above text, 2 image only,
// 3 text only), alignment 0 to 8 and content offset. A part with width 0 is not drawn.
struct GUIContentPlacement
{
    GUIRect image;
    GUIRect text;
    Vector2f total; // the content's width and height once the image is scaled
};
GUIContentPlacement PlaceGUIContent(const GUIRect& content, float imageWidth, float imageHeight,
                                    float textWidth, float textHeight, int32_t imagePosition,
                                    int32_t alignment, const Vector2f& contentOffset);

// The look flags of control `controlID` at `position` for the current event of `state`. A pointer over it
// inside the clip marks the mouse used and hovers it unless another control is hot; it is active while
// hot under the pointer; keyboard focus shows only where the state lets it.
struct GUIStyleDrawFlags
{
    bool isHover;
    bool isActive;
    bool hasKeyboardFocus;
};
GUIStyleDrawFlags ComputeStyleDrawFlags(DisplayGUIState& state, int32_t controlID, const GUIRect& position);

// The state a control drawn with these flags shows: hover only while the shared hover-allowed flag is on.
GUIStyleStateIndex SelectDrawnStyleState(const GUIStyle& style, const GUIStyleDrawFlags& flags, bool on);

// The font a style without its own font draws and measures with (a font instance ID, 0 for none).
void SetGUIStyleDefaultFont(int32_t fontInstanceID);
int32_t GetGUIStyleDefaultFont();

// The hint every native button asks its control ID with.
constexpr int32_t kButtonHint = 2001146706;

// A button's response to the current event of `state`: a press inside takes the hot control, the
// release of the hot control ends it and clicks when inside, space clicks the keyboard control. Each of
// these uses the event; a click sets the changed flag and answers true. `controlID` receives the
// button's ID, which a Repaint draws with.
bool ButtonControl(DisplayGUIState& state, const GUIRect& rect, int32_t& controlID);

// The measuring formulas over measured parts: (iw, ih) is the content image's size (0 when there is none
// or the image position is 3), (tw, th) the text's (0 when it is empty or the image position is 2).

// A style's line height from its font's: scaled to the style's font size (at most 500) when both sizes
// are set; 0 without a font.
float StyleLineHeight(bool hasFont, float fontLineHeight, int32_t fontOwnSize, int32_t styleFontSize);

// The size of the content under width and height limits (0 = none), padding included; the fixed sizes
// win. An image beside or above the text shrinks, keeping its aspect, to stay within the limits. A
// content that holds neither an image nor text is one line high: `lineHeight` is that height, or a
// negative value for a content that holds either (an image a text-only style leaves out still counts).
Vector2f CalcStyleSize(const GUIStyle& style, float iw, float ih, float tw, float th, float lineHeight,
                       float maxWidth, float maxHeight);

// The height of the content at a given width, from the image height and the height of the text laid
// out at that width; padding included, the fixed height wins.
float CalcStyleHeight(const GUIStyle& style, float imageHeight, float textHeight);

// The narrowest and widest the content may be laid out, from the unwrapped text width; a wrapping style
// may narrow to 32 units.
struct GUIMinMaxWidth
{
    float minWidth;
    float maxWidth;
};
GUIMinMaxWidth CalcStyleMinMaxWidth(const GUIStyle& style, float unwrappedTextWidth, float imageWidth);
