#pragma once
// The clip stack of one display's GUI state. Scroll views and windows push a clip; GUI code inside it
// positions and hit-tests relative to it. The stack keeps the current event's mouse position in the
// innermost clip's coordinates, knows whether the pointer lies inside that clip and exposes its visible
// rectangle. The GUI matrix, applied on top of all GUI coordinates, lives here too.
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector2.h"
#include "engine/interfaces/NativeEvent.h"

#include <vector>

struct GUIClipRect
{
    float x, y, width, height;
};

struct ClipStackEntry
{
    GUIClipRect physicalRect; // absolute GUI coordinates, cut to the parent's; never negative in size
    GUIClipRect screenRect;   // as pushed, in the parent's coordinates
    Vector2f scrollOffset;
    Vector2f globalScrollOffset;
    Vector2f renderOffset;
};

// On a Repaint, each change of the innermost clip sets up the device's drawing for it: viewport,
// projection from the clip and the GUI matrix, and the clip-texture rectangle. The drawing module installs
// it; without one a repaint changes nothing on the device.
using GUIRepaintSetup = void (*)(const ClipStackEntry& innermost, const Matrix4x4f& guiMatrix,
                                 const GUIClipRect& visible);
void SetGUIRepaintSetup(GUIRepaintSetup setup);

class ClipStack
{
public:
    ClipStack();

    // Saves the event's position, resets the GUI matrix, and pushes the outermost entry.
    void Begin(NativeEvent& event);
    // Pushes a clip; `scrollOffset` is the caller's and is changed in place where the clip reaches past its
    // parent's left or top edge. With `resetOffset` the GUI matrix's scale and translation are taken out.
    void Push(NativeEvent& event, const GUIClipRect& screenRect, Vector2f& scrollOffset,
              const Vector2f& renderOffset, bool resetOffset);
    void Pop(NativeEvent& event);
    // Checks the balance (not for Ignore and Used events), removes the innermost entry and gives the event
    // back the position and delta it had at Begin.
    void End(NativeEvent& event);
    // After a throwing OnGUI: drops every entry without a check and without touching the event.
    void Reset() { m_Entries.clear(); }

    // A matrix with no inverse is refused with an error and the previous one stays.
    void SetMatrix(NativeEvent& event, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }

    // Absolute GUI coordinates to the innermost clip's; (0, 0) with an empty stack.
    Vector2f Clip(const Vector2f& absolute) const;

    const GUIClipRect& GetVisibleRect() const { return m_VisibleRect; }
    bool IsPointerInside() const { return m_PointerInside; }
    const std::vector<ClipStackEntry>& GetEntries() const { return m_Entries; }

private:
    void Apply(NativeEvent& event);
    Vector2f Unproject(const Vector2f& absolute) const;

    std::vector<ClipStackEntry> m_Entries;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_SavedPosition;
    Vector2f m_SavedPreviousPosition;
    GUIClipRect m_VisibleRect;
    bool m_PointerInside;
};
