#pragma once
// GUI windows: movable panels with their own control IDs whose contents a script window function draws.
// Each display remembers its windows between frames, front first, with one focused window and at most one
// modal window, which takes all input while it is shown. Scripts declare their windows on every pass; the
// dispatch runs the window functions at their point of each event through the begin and end passes.
#include "engine/core/math/Matrix4x4.h"
#include "engine/imgui/GUIState.h"
#include "engine/imgui/GUIStyleDrawing.h"

#include <cstdint>
#include <memory>
#include <vector>

struct WindowRecord
{
    int32_t id = 0;
    ControlIDSequence ids;
    GUIRect rect = {0, 0, 0, 0};
    int32_t depth = -1; // -1 for a new or clicked window, then renumbered in array order
    GUIContent title;
    bool used = false;
    bool moved = false;
    bool forceSize = false;
    // The script's window function, skin and style, held (as handles of the window calls) from the
    // declaration to the end of the event's window processing; 0 for none.
    uint32_t function = 0;
    uint32_t skin = 0;
    uint32_t style = 0;
    float color[4] = {1, 1, 1, 1};
    float backgroundColor[4] = {1, 1, 1, 1};
    float contentColor[4] = {1, 1, 1, 1};
    Matrix4x4f matrix{Matrix4x4f::kIdentity};
    int32_t enabled = 1;
};

// The windows of one display, kept with the display's focus state between events.
struct DisplayWindowSet
{
    std::vector<std::unique_ptr<WindowRecord>> windows; // the non-modal windows, front first
    int32_t focusedWindow = -1;
    bool orderChanged = false;
    WindowRecord* currentWindow = nullptr; // the window whose function is running
    std::unique_ptr<WindowRecord> modalWindow;
};

// What windows need of the script side.
class GUIWindowCalls
{
public:
    virtual ~GUIWindowCalls() = default;
    // Runs the window's function with its ID, skin, force-size flag, size and style. An exception it
    // throws ends here (handed to the GUI's exception handling and, unless that takes it, logged).
    virtual void CallWindowFunction(DisplayGUIState& state, WindowRecord& window) = 0;
    // Draws the window's background and title with its style, when the style resolves.
    virtual void DrawWindow(DisplayGUIState& state, WindowRecord& window, bool isHover, bool on) = 0;
    // Lets go of one held script reference.
    virtual void ReleaseReference(uint32_t handle) = 0;
};

// The calls every window uses; null (the default) runs no window function and draws nothing.
void SetGUIWindowCalls(GUIWindowCalls* calls);
GUIWindowCalls* GetGUIWindowCalls();

// What one declaration carries besides the ID and the rectangle. The three handles pass to the window,
// which releases the ones it replaces.
struct WindowDeclaration
{
    uint32_t function = 0;
    uint32_t skin = 0;
    uint32_t style = 0;
    GUIContent title;
    bool forceSize = false;
    bool modal = false;
};

// Declares window `id` for this pass and answers its rectangle: (0, 0, 0, 0) from inside another window's
// function, the given rectangle when a second modal window is refused.
GUIRect DeclareWindow(DisplayGUIState& state, int32_t id, const GUIRect& rect, WindowDeclaration declaration);
// The rectangle of the listed or modal window `id`; (0, 0, 0, 0) when there is none.
GUIRect GetWindowRect(const DisplayGUIState& state, int32_t id);
// Stores a changed rectangle for window `id`, which its next declaration keeps.
void MoveWindow(DisplayGUIState& state, int32_t id, const GUIRect& rect);
// The listed or modal window whose ID is the focused window's, or null.
WindowRecord* GetFocusedWindow(DisplayGUIState& state);
bool HasModalWindow(const DisplayGUIState& state);

// The dispatch's window passes. The begin pass gives an input event to the window it concerns (and turns
// a pointer event a modal window swallows into Ignore); on a Repaint it only decides whether controls may
// show hover. The end pass paints the windows on a Repaint and, on a Layout, drops the windows not
// declared and runs the layout pass of the others.
void WindowBeginPass(DisplayGUIState& state, bool clipSetup);
void WindowEndPass(DisplayGUIState& state);
// After the behaviours' repaint: the modal window, in front of everything.
void PaintModalWindow(DisplayGUIState& state);
// Lets go of every window's script references.
void ReleaseWindowReferences(DisplayGUIState& state);
// Frees a display's window set (engine clean-up).
void DestroyWindowSet(DisplayWindowSet* windows);
