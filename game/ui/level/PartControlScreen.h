// The screen of the running vehicle: at start it matches its bar's part buttons against the running
// vehicle's part groups (type and control group; the first group of a kind decides), gives each found
// button its group's position as order, shows only the buttons whose parts are there, and has the bar
// sort and lay them out; it also shows the controls of the level's mode and hides the debug, editor and
// platform controls where they do not belong.
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

struct PartButtonBar;
struct PartGroup;

struct PartControlScreen : GameBehaviour
{
    TorvoEngine::GameObject* m_debugControlA;
    TorvoEngine::GameObject* m_debugControlB;
    TorvoEngine::GameObject* m_editorControl;
    TorvoEngine::GameObject* m_platformControl;
    rt::Array<TorvoEngine::GameObject*>* m_modeControls;
    PartButtonBar* m_buttonBar;

    void Ctor();
    void Start();
    PartButtonBar* get_ButtonBar() { return m_buttonBar; }
    // The type a part button stands for: the vehicle's own normalisation (2 and 3 are 1, 11 and 12
    // are 9), then 25 and 26 are 16.
    static int32_t GetButtonPartType(int32_t partType);
    void MatchButtons(rt::List<PartGroup*>* groups);
    // The comparer's order for buttons that are gone: the upper half of the available count.
    static float DefaultOrder(int32_t available);

    static void RegisterClass(rt::Image* image);

private:
    rt::Iterator RelayoutAtEndOfFrame();
    void SetActive(TorvoEngine::GameObject* object, bool active);
};
