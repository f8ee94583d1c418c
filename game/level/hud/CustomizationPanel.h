// The screen-filling customization panel: for each part type of the level a row of buttons, one per
// look (the standard part and the custom parts), each named after its part. One per scene, made from the
// resources' prefab on first request. It shows the level's part types, opens on a part type's row, reports
// the chosen look to its rows and tells its closing once. A vertical drag while it is open scrolls the
// rows of the allowed part types (the first row on top at the start, the last one on top at the end);
// a part-type selector shows while the panel has a list of part types.
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct GameObject;
} // namespace TorvoEngine
struct BasePart;
struct GameAction;

struct CustomizationPanel : Singleton<CustomizationPanel>
{
    static constexpr const char* kPrefabPath = "GUI/CustomizationPanel";

    rt::List<int32_t>* m_allowedPartTypes;
    int32_t m_currentPartType;
    GameAction* m_onClosed;
    // The part-type selector (scene setting, optional): shown while the panel has a list of part types; its
    // children named after a part type show for the listed types only.
    TorvoEngine::GameObject* m_partTypeSelector;
    // The height of the rows' view around the panel's centre: a look button outside it hides while
    // scrolled away (0: every row shows).
    float m_viewHeight;
    // How far the rows are scrolled up from their authored places, and the largest scroll movement of the
    // current (or last) press.
    float m_scroll;
    float m_dragDistance;
    bool m_pressed;
    float m_pressY;
    float m_scrollAtPress;
    // The last look reported chosen and applied, and the first uses told, for the panel's rows.
    int32_t m_chosenPartType;
    rt::String* m_chosenName;
    rt::String* m_appliedName;
    int32_t m_firstUses;

    void Ctor() { Singleton<CustomizationPanel>::Ctor(); }
    // The scene's panel: made from the resources' prefab when there is none (null without the prefab).
    static CustomizationPanel* GetInstance();
    void Open(GameAction* onClosed);
    // Hides the panel; a pending close handler is called once.
    void Close();
    // Keeps the list; with one the selector shows and is refreshed, without one it hides.
    void SetAllowedPartTypes(rt::List<int32_t>* partTypes);
    // The part type becomes the current row only when it is one of the allowed part types.
    void SetCurrentPartType(int32_t partType);
    // The panel's buttons of the part type's looks of that tier (tier 0: the standard part), in the order
    // of the hierarchy.
    rt::List<TorvoEngine::GameObject*>* GetButtons(int32_t partType, int32_t tier);
    float GetDragDistance() { return m_dragDistance; }
    // While open: the primary pointer's press drags the rows (through OnPointer).
    void Update();
    // One frame of the press: it went down, is held or was released at the world height y.
    void OnPointer(bool wentDown, bool held, bool released, float y);
    // Scrolls the rows to the amount, kept between 0 and the last row's distance below the first.
    void ScrollTo(float scroll);
    // The scroll that puts the part type's row on top (0 when it has no row).
    float RowScroll(int32_t partType);
    float MaxScroll();
    void OnCustomPartChosen(int32_t partType, rt::String* name);
    void OnCustomPartApplied(int32_t partType, rt::String* name);
    void OnCustomPartFirstUse(BasePart* part);
    // Every row of the allowed part types shows its chosen look (the stored choice): the look button's
    // marker child is shown on the chosen look alone.
    void RefreshRows();
    // The marker child of a look button that is its row's chosen look.
    static constexpr const char* kChosenMarker = "Chosen";

    static void RegisterClass(rt::Image* image);

private:
    // The part type's row marks the look of that index (none when no look has it).
    void MarkRow(int32_t partType, int32_t chosenIndex);
    // The look buttons of the allowed part types, with their part types.
    void Looks(rt::List<TorvoEngine::GameObject*>* buttons, rt::List<int32_t>* types);
    // The row's height in the panel's space at scroll 0: its first look button's.
    bool RowHeight(int32_t partType, float* height);
    void RefreshSelector();
    void ClipRows();
};
