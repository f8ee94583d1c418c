// The screen-filling customization panel: for each part type of the level a row of buttons, one per
// look (the standard part and the custom parts), each named after its part. One per scene, made from the
// resources' prefab on first request. It shows the level's part types, opens on a part type, reports
// the chosen look to its rows and tells its closing once.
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
    // The scroll movement of the current press (the panel's rows do not scroll yet).
    float m_dragDistance;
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
    void SetAllowedPartTypes(rt::List<int32_t>* partTypes) { m_allowedPartTypes = partTypes; }
    // The part type becomes the current row only when it is one of the allowed part types.
    void SetCurrentPartType(int32_t partType);
    // The panel's buttons of the part type's looks of that tier (tier 0: the standard part), in the order
    // of the hierarchy.
    rt::List<TorvoEngine::GameObject*>* GetButtons(int32_t partType, int32_t tier);
    float GetDragDistance() { return m_dragDistance; }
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
};
