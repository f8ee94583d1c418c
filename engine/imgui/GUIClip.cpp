/*
 * Keeps a stack of nested clip rectangles and rewrites an event's mouse position and delta into
 * the coordinates of the innermost one. Begin saves the absolute pointer positions and lays down
 * the outermost entry; Push, Pop and SetMatrix then finish in Apply, which converts again from the
 * saved positions, not from the already converted event, so nothing accumulates. End puts the
 * absolute values back. The pointer is compared with a rectangle in the space that the inverse
 * matrix gives.
 */
#include "engine/imgui/GUIClip.h"

#include "engine/core/utilities/Logging.h"

#include <algorithm>

namespace
{
// The outermost clip: far larger than any screen, scrolled so that its coordinates are the absolute ones.
constexpr GUIClipRect kOutermostRect = {-10000.0f, -10000.0f, 40000.0f, 40000.0f};
// Cancels the rectangle's origin: Clip turns x = 100 into 100 - 10000 + 10000 = 100.
constexpr Vector2f kOutermostScroll = {10000.0f, 10000.0f};
} // namespace

ClipStack::ClipStack()
    : m_Matrix(Matrix4x4f::kIdentity)
    , m_InverseMatrix(Matrix4x4f::kIdentity)
    , m_SavedPosition(0, 0)
    , m_SavedPreviousPosition(0, 0)
    , m_VisibleRect{0, 0, 0, 0}
    , m_PointerInside(false)
{
}

void ClipStack::Begin(NativeEvent& event)
{
    m_SavedPosition = Vector2f(event.mousePosition[0], event.mousePosition[1]);
    m_SavedPreviousPosition =
        Vector2f(m_SavedPosition.x - event.mouseDelta[0], m_SavedPosition.y - event.mouseDelta[1]);
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_Entries.clear();
    m_Entries.push_back({kOutermostRect, kOutermostRect, kOutermostScroll, {0, 0}, {0, 0}});
    Apply(event);
}

void ClipStack::Push(NativeEvent& event, const GUIClipRect& r, Vector2f& s, const Vector2f& o,
                     bool resetOffset)
{
    if (m_Entries.empty())
    {
        TORVO_ERROR("GUIClip pushing empty stack not allowed.");
        return;
    }
    const ClipStackEntry parent = m_Entries.back();
    const GUIClipRect& pp = parent.physicalRect;
    float left = r.x + pp.x + parent.scrollOffset.x;
    float top = r.y + pp.y + parent.scrollOffset.y;
    float right = left + r.width;
    float bottom = top + r.height;
    if (left < pp.x)
    {
        // Moves the scroll by the part cut off, so content stays in place: with the parent and
        // both scrolls at 0, r.x = -20 and width 100, left becomes 0, s.x -20 and the width 80,
        // and a pointer at 0 still reads 20.
        s.x += left - pp.x;
        left = pp.x;
    }
    if (top < pp.y)
    {
        s.y += top - pp.y;
        top = pp.y;
    }
    right = std::min(right, pp.x + pp.width);
    bottom = std::min(bottom, pp.y + pp.height);
    // A child wholly outside its parent gets size 0, not a negative one: left 150 with right
    // limited to 100 gives 150 - 150.
    const float width = std::max(left, right) - left;
    const float height = std::max(top, bottom) - top;

    ClipStackEntry entry;
    entry.screenRect = r;
    if (!resetOffset)
    {
        entry.physicalRect = {left, top, width, height};
        entry.scrollOffset = s;
        entry.renderOffset = Vector2f(parent.renderOffset.x + o.x, parent.renderOffset.y + o.y);
    }
    else
    {
        // Take the matrix's scale out; the small term keeps a zero scale from dividing by zero.
        const float kx = 1.0f / (m_Matrix.Get(0, 0) + 0.000001f);
        const float ky = 1.0f / (m_Matrix.Get(1, 1) + 0.000001f);
        // Shrinks about the centre: at scale 2, left 10 and width 100 become about x = 35 and
        // width 50.
        entry.physicalRect = {left + width * (1.0f - kx) * 0.5f, top + height * (1.0f - ky) * 0.5f,
                              width * kx, height * ky};
        // The caller's scroll is replaced here, together with what the cuts above added to it.
        s = Vector2f(kx * m_Matrix.Get(0, 3), ky * m_Matrix.Get(1, 3));
        entry.scrollOffset = s;
        entry.renderOffset =
            Vector2f(entry.physicalRect.x + s.x + o.x, entry.physicalRect.y + s.y + o.y);
    }
    entry.globalScrollOffset =
        Vector2f(parent.globalScrollOffset.x + s.x, parent.globalScrollOffset.y + s.y);
    m_Entries.push_back(entry);
    Apply(event);
}

void ClipStack::Pop(NativeEvent& event)
{
    // The outermost entry is left for End to remove.
    if (m_Entries.size() < 2)
    {
        TORVO_ERROR("Invalid GUIClip stack popping");
        return;
    }
    m_Entries.pop_back();
    Apply(event);
}

void ClipStack::End(NativeEvent& event)
{
    if (event.type != kNativeEventIgnore && event.type != kNativeEventUsed)
    {
        if (m_Entries.empty())
        {
            TORVO_ERROR("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are "
                        "balanced)");
            return;
        }
        if (m_Entries.size() > 1)
            TORVO_ERROR("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are "
                        "balanced)");
    }
    if (!m_Entries.empty())
        m_Entries.pop_back();
    event.mousePosition[0] = m_SavedPosition.x;
    event.mousePosition[1] = m_SavedPosition.y;
    event.mouseDelta[0] = m_SavedPosition.x - m_SavedPreviousPosition.x;
    event.mouseDelta[1] = m_SavedPosition.y - m_SavedPreviousPosition.y;
}

void ClipStack::SetMatrix(NativeEvent& event, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // Inverted into a local first, so a refused matrix leaves the old pair in use and still
    // matching.
    if (!matrix.InvertFull(inverse))
    {
        TORVO_ERROR(
            "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
            "scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    if (!m_Entries.empty())
        Apply(event);
}

Vector2f ClipStack::Unproject(const Vector2f& absolute) const
{
    Vector3f out;
    m_InverseMatrix.PerspectiveMultiplyPoint3(Vector3f(absolute.x, absolute.y, 0.0f), out);
    return Vector2f(out.x, out.y);
}

Vector2f ClipStack::Clip(const Vector2f& absolute) const
{
    if (m_Entries.empty())
        return Vector2f(0, 0);
    const ClipStackEntry& top = m_Entries.back();
    const Vector2f p = Unproject(absolute);
    return Vector2f(p.x - top.scrollOffset.x - top.physicalRect.x,
                    p.y - top.scrollOffset.y - top.physicalRect.y);
}

namespace
{
GUIRepaintSetup g_RepaintSetup = nullptr;
}

void SetGUIRepaintSetup(GUIRepaintSetup setup)
{
    g_RepaintSetup = setup;
}

// Needs at least one entry, since it reads the top one; its callers make sure of that.
void ClipStack::Apply(NativeEvent& event)
{
    const ClipStackEntry& top = m_Entries.back();
    const Vector2f position = Clip(m_SavedPosition);
    event.mousePosition[0] = position.x;
    event.mousePosition[1] = position.y;

    const Vector2f unprojected = Unproject(m_SavedPosition);
    const GUIClipRect& r = top.physicalRect;
    // Left and top edges count as inside, right and bottom do not, so an empty rectangle never
    // holds the pointer.
    m_PointerInside = unprojected.x >= r.x && unprojected.x < r.x + r.width && unprojected.y >= r.y &&
                      unprojected.y < r.y + r.height;

    if (event.type != kNativeEventScrollWheel)
    {
        // Both ends go through the inverse matrix, so a scale changes the delta too: at scale 2 a
        // move of 10 gives 5.
        const Vector2f previous = Clip(m_SavedPreviousPosition);
        event.mouseDelta[0] = position.x - previous.x;
        event.mouseDelta[1] = position.y - previous.y;
    }
    // The clip's own coordinates: a scroll of -20 makes 20 the first visible x.
    m_VisibleRect = {-top.scrollOffset.x, -top.scrollOffset.y, r.width, r.height};
    if (event.type == kNativeEventRepaint && g_RepaintSetup != nullptr)
        g_RepaintSetup(top, m_Matrix, m_VisibleRect);
}
