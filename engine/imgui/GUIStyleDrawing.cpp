/*
 * Chooses the look of a control, places its image and text, measures it and runs a button's mouse
 * and key logic; nothing here draws. For a look, ComputeStyleDrawFlags compares the current event
 * and the hot and keyboard controls with one control, and SelectDrawnStyleState hands the flags on
 * to SelectStyleState. Placing and measuring are plain arithmetic over sizes the caller has
 * measured, and both go through ContentTotals, so they agree on how image and text add up.
 * ComputeStyleDrawFlags and ButtonControl also write to the display's state, and a button changes
 * the hot control that all displays share.
 */
#include "engine/imgui/GUIStyleDrawing.h"

#include <algorithm>
#include <cmath>

namespace
{
// The content's total size by image position: image left of text, image above text, image only, text only.
Vector2f ContentTotals(int32_t imagePosition, float iw, float ih, float tw, float th)
{
    switch (imagePosition)
    {
    case 0: return Vector2f(iw + tw, std::max(ih, th));
    case 1: return Vector2f(std::max(iw, tw), ih + th);
    case 2: return Vector2f(iw, ih);
    case 3: return Vector2f(tw, th);
    default: return Vector2f(0, 0);
    }
}
} // namespace

GUIStyleStateIndex SelectStyleState(const GUIStyle& style, bool isHover, bool isActive, bool on,
                                    bool hasKeyboardFocus)
{
    const auto hasBackground = [&](GUIStyleStateIndex index) { return style.states[index].background != 0; };
    const GUIStyleStateIndex hover = on ? kStyleStateOnHover : kStyleStateHover;
    const GUIStyleStateIndex focused = on ? kStyleStateOnFocused : kStyleStateFocused;
    const GUIStyleStateIndex active = on ? kStyleStateOnActive : kStyleStateActive;

    // Later tests overwrite earlier ones, so their order is the ranking: active beats focused, and
    // focused beats hover. A value of -1 means that no special state applied.
    int32_t selected = -1;
    if (isHover && hasBackground(hover))
        selected = hover;
    if (hasKeyboardFocus)
    {
        if (hasBackground(focused))
            selected = focused;
        else if (hasBackground(hover))
            selected = hover;
    }
    if (isHover && isActive && hasBackground(active))
        selected = active;
    if (selected >= 0)
        return GUIStyleStateIndex(selected);
    return on && hasBackground(kStyleStateOnNormal) ? kStyleStateOnNormal : kStyleStateNormal;
}

GUIRect RoundGUIRectEdges(const GUIRect& rect)
{
    // The size is derived from the rounded edges, so rectangles that share an edge still meet
    // afterwards. With x 0.4 and width 1.2 the edges 0.4 and 1.6 become 0 and 2, giving width 2,
    // where rounding the width by itself would give 1.
    const float x0 = std::floor(rect.x + 0.5f);
    const float y0 = std::floor(rect.y + 0.5f);
    const float x1 = std::floor(rect.x + rect.width + 0.5f);
    const float y1 = std::floor(rect.y + rect.height + 0.5f);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool IsCulledVertically(const GUIRect& rounded, const GUIClipRect& visible)
{
    // The comparisons are strict, so a rectangle that just touches the visible edge is kept.
    return visible.y > rounded.y + rounded.height || rounded.y > visible.y + visible.height;
}

GUIContentPlacement PlaceGUIContent(const GUIRect& r, float iw, float ih, float tw, float th, int32_t p,
                                    int32_t alignment, const Vector2f& c)
{
    if (iw > 0.0f)
    {
        float k = 1.0f;
        // An image beside text gets only the width the text leaves, and it never grows. In a 100
        // by 20 rectangle, a 40 by 40 image next to text 30 wide gets k = min(70 / 40, 20 / 40) =
        // 0.5 and becomes 20 by 20. Text wider than the rectangle makes the first ratio negative,
        // and the clamp to 0 then removes the image.
        if (p == 0)
            k = std::clamp(std::min((r.width - tw) / iw, r.height / ih), 0.0f, 1.0f);
        else if (p == 1)
            k = std::clamp(std::min((r.height - th) / ih, r.width / iw), 0.0f, 1.0f);
        else if (p == 2)
            k = std::min({r.width / iw, r.height / ih, 1.0f});
        iw = std::floor(iw * k + 0.5f);
        ih = std::floor(ih * k + 0.5f);
    }

    // This must follow the scaling, since the alignment below needs the size that is really
    // placed.
    const Vector2f total = ContentTotals(p, iw, ih, tw, th);
    const float w = total.x;
    const float h = total.y;

    float hx = 0.0f;
    float vy = 0.0f;
    // The alignments form a 3 by 3 grid, with the column from the remainder and the row from the
    // quotient: 5 gives hx 1 and vy 0.5, which is right and middle. Values outside 0 to 8 align to
    // the top left.
    if (alignment >= 0 && alignment <= 8)
    {
        hx = float(alignment % 3) * 0.5f;
        vy = float(alignment / 3) * 0.5f;
    }
    const float x = std::floor(c.x + r.x + hx * (r.width - w) + 0.5f);
    const float y = std::floor(c.y + r.y + vy * (r.height - h) + 0.5f);

    GUIContentPlacement placed{{0, 0, 0, 0}, {0, 0, 0, 0}, total};
    switch (p)
    {
    case 0:
        placed.image = {x, y + (h - ih) * 0.5f, iw, ih};
        placed.text = {iw > 0.0f ? x + iw + 1.0f : x, y + (h - th) * 0.5f, tw, th};
        break;
    case 1:
        placed.image = {std::floor(x + (w - iw) * 0.5f + 0.5f), y, iw, ih};
        placed.text = {std::floor(x + (w - tw) * 0.5f + 0.5f), y + ih, tw, th};
        break;
    case 2:
        placed.image = {std::floor(x + (w - iw) * 0.5f + 0.5f), y, iw, ih};
        break;
    case 3:
        placed.text = {x, y, tw, th};
        break;
    default:
        break;
    }
    // The negated test also catches a NaN width. The whole rectangle is cleared, so an undrawn
    // part leaves no position or height behind.
    if (!(placed.image.width > 0.0f))
        placed.image = {0, 0, 0, 0};
    if (!(placed.text.width > 0.0f))
        placed.text = {0, 0, 0, 0};
    return placed;
}

namespace
{
bool Contains(const GUIRect& rect, const float (&point)[2])
{
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so a point
    // on a shared edge hits only one of two neighbours.
    return point[0] >= rect.x && point[0] < rect.x + rect.width && point[1] >= rect.y &&
           point[1] < rect.y + rect.height;
}
} // namespace

GUIStyleDrawFlags ComputeStyleDrawFlags(DisplayGUIState& state, int32_t controlID, const GUIRect& position)
{
    const bool inside = Contains(position, state.GetCurrentEvent().mousePosition);
    const int32_t hot = state.controlState->hotControl;
    GUIStyleDrawFlags flags{false, false, false};
    if (inside && state.clip.IsPointerInside())
    {
        state.mouseUsed = 1;
        flags.isHover = controlID == hot || hot == 0;
    }
    flags.isActive = inside && controlID == hot;
    flags.hasKeyboardFocus = controlID == state.keyboardControl && state.keyboardFocusShown != 0;
    return flags;
}

GUIStyleStateIndex SelectDrawnStyleState(const GUIStyle& style, const GUIStyleDrawFlags& flags, bool on)
{
    // Withholding hover also withholds the active look, because SelectStyleState asks for both.
    const bool hover = flags.isHover && GetSharedControlState().hoverAllowed;
    return SelectStyleState(style, hover, flags.isActive, on, flags.hasKeyboardFocus);
}

bool ButtonControl(DisplayGUIState& state, const GUIRect& rect, int32_t& controlID)
{
    // The ID is requested for every event, before any return, because controls are recognised by
    // the order of their requests.
    const int32_t c = state.GetControlID(kButtonHint, kFocusTypeNative, rect);
    controlID = c;
    NativeEvent& event = state.GetCurrentEvent();
    const bool inside = Contains(rect, event.mousePosition);
    int32_t& hot = state.controlState->hotControl;
    switch (event.GetTypeForControl(c, state.GetFilterState()))
    {
    case kNativeEventMouseDown:
        if (inside)
        {
            hot = c;
            event.Use();
        }
        return false;
    case kNativeEventMouseUp:
        // Only the control that took the press reacts. It gives up the hot control even when the
        // pointer has left the rectangle; otherwise it would stay hot and keep other controls from
        // hovering.
        if (hot != c)
            return false;
        hot = 0;
        event.Use();
        if (!inside)
            return false;
        state.changed = 1;
        return true;
    case kNativeEventMouseDrag:
        if (hot == c)
            event.Use();
        return false;
    case kNativeEventKeyDown:
        if (event.character != 32 || c != state.keyboardControl)
            return false;
        event.Use();
        state.changed = 1;
        return true;
    default:
        return false;
    }
}

float StyleLineHeight(bool hasFont, float fontLineHeight, int32_t fontOwnSize, int32_t styleFontSize)
{
    if (!hasFont)
        return 0.0f;
    // The test for 0 also guards the division. A line height of 18 at font size 16 becomes 18 * 32
    // / 16 = 36 for style size 32.
    if (styleFontSize != 0 && fontOwnSize != 0)
        return fontLineHeight * float(std::min(styleFontSize, 500)) / float(fontOwnSize);
    return fontLineHeight;
}

Vector2f CalcStyleSize(const GUIStyle& style, float iw, float ih, float tw, float th, float lineHeight,
                       float mw, float mh)
{
    if (style.fixedWidth != 0.0f && style.fixedHeight != 0.0f)
        return Vector2f(style.fixedWidth, style.fixedHeight);

    // Scales the image to a new width or height, keeping its aspect.
    const auto toHeight = [&](float height) {
        // The ratio needs the old height, so `ih` is overwritten last. Both lambdas change the
        // parameters themselves, which the totals below then read.
        iw = iw * height / ih;
        ih = height;
    };
    const auto toWidth = [&](float width) {
        ih = ih * width / iw;
        iw = width;
    };

    // With text 40 wide and only a width limit of 90, the image may take 50, so one of 100 by 50
    // becomes 50 by 25.
    if (style.imagePosition == 0 && iw > 0.0f)
    {
        if (mh > 0.0f && ih > mh)
        {
            if (mw > 0.0f && tw + iw > mw && !(mh / ih < mw / iw))
                toWidth(mw - tw);
            else
                toHeight(mh);
        }
        else if (mw > 0.0f && tw + iw > mw)
            toWidth(mw - tw);
    }
    else if (style.imagePosition == 1 && ih > 0.0f)
    {
        // Here the text uses up height instead: under a height limit of 60, text 20 high leaves
        // 40, and a 100 by 50 image becomes 80 by 40.
        if (mh > 0.0f && th + ih > mh)
        {
            if (mw > 0.0f && iw > mw && !(mh / ih < mw / iw))
                toWidth(mw);
            else
                toHeight(mh - th);
        }
        else if (mw > 0.0f && iw > mw)
            // Only an image wider than the limit shrinks to it; a narrower one keeps its size.
            toWidth(mw);
    }
    const Vector2f total = ContentTotals(style.imagePosition, iw, ih, tw, th);
    const float w = total.x;
    float h = total.y;
    if (lineHeight >= 0.0f && style.imagePosition != 2 && iw <= 0.0f && tw <= 0.0f && th <= 0.0f)
        h = lineHeight;
    // Each fixed size replaces its own dimension only, and no padding is added to it.
    const float width =
        style.fixedWidth != 0.0f ? style.fixedWidth : w + float(style.padding.left + style.padding.right);
    const float height =
        style.fixedHeight != 0.0f ? style.fixedHeight : h + float(style.padding.top + style.padding.bottom);
    return Vector2f(width, height);
}

float CalcStyleHeight(const GUIStyle& style, float ih, float th)
{
    if (style.fixedHeight != 0.0f)
        return style.fixedHeight;
    // Only the heights matter; the widths are left at 0.
    return ContentTotals(style.imagePosition, 0.0f, ih, 0.0f, th).y +
           float(style.padding.top + style.padding.bottom);
}

GUIMinMaxWidth CalcStyleMinMaxWidth(const GUIStyle& style, float textWidth, float iw)
{
    if (style.fixedWidth != 0.0f)
        return {style.fixedWidth, style.fixedWidth};
    float maxWidth = textWidth;
    // Text narrower than 32 keeps its own width as the minimum. Wrapped text 200 wide gives 32 and
    // 200; an image 40 wide beside it makes that 72 and 240, and padding of 5 on both sides 82 and
    // 250.
    float minWidth = style.wordWrap ? std::min(maxWidth, 32.0f) : maxWidth;
    if (iw > 0.0f)
    {
        switch (style.imagePosition)
        {
        case 2: minWidth = maxWidth = iw; break;
        case 1:
            minWidth = std::max(minWidth, iw);
            maxWidth = std::max(maxWidth, iw);
            break;
        case 0:
            minWidth += iw;
            maxWidth += iw;
            break;
        default: break;
        }
    }
    const float padding = float(style.padding.left + style.padding.right);
    return {minWidth + padding, maxWidth + padding};
}

namespace
{
int32_t g_DefaultFont = 0;
}

void SetGUIStyleDefaultFont(int32_t fontInstanceID)
{
    g_DefaultFont = fontInstanceID;
}

int32_t GetGUIStyleDefaultFont()
{
    return g_DefaultFont;
}
