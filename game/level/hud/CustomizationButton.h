// The construction screen's customization button and the binder of the customization panel's buttons.
// The button shows a badge while a part type the level offers has a custom part not looked at yet, and
// opens the panel on the part type last selected in the parts bar: the construction screen hides and the
// level waits in game state 20 until the panel closes. The binder wires every button of the panel once
// (the standard looks always, the custom parts only when owned) to the choice of its look: the choice is
// stored per user, the first use pays experience, the new flag goes and the rest of the game is told.
#pragma once

#include "game/core/Events.h"
#include "game/ui/UIElement.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct GameObject;
} // namespace TorvoEngine
struct BasePart;
struct ConstructionScreen;
struct CustomizationButton;
struct CustomizationPanel;
struct GameAction;
struct LevelManager;

// The callback of a choice: the part type chosen.
struct CustomizationChoiceCallback : rt::TypedDelegate<void(int32_t)>
{
};

struct CustomizationPanelBinder : TorvoEngine::MonoBehaviour
{
    static constexpr float kMaxChoiceDrag = 1.5f;
    // The panel's child whose HUD element is refreshed after a choice, and the method its buttons call.
    static constexpr const char* kPanelElementName = "Rows";
    static constexpr const char* kSelectMethod = "SelectCustomPart";

    CustomizationButton* m_owner;
    CustomizationPanel* m_panel;
    CustomizationChoiceCallback* m_choiceCallback;
    bool m_bound;

    void Ctor() { MonoBehaviour::Ctor(); }
    // Keeps the panel and the callback; the first call also wires the panel's buttons.
    void Bind(CustomizationPanel* panel, CustomizationChoiceCallback* callback);
    void SelectCustomPart(int32_t partType, int32_t customPartIndex);

    static void RegisterClass(rt::Image* image);
};

struct CustomizationButton : HudElement
{
    // The game state the level waits in while the panel is open.
    static constexpr int32_t kPanelState = 20;

    TorvoEngine::GameObject* m_newBadge;
    ConstructionScreen* m_constructionScreen;
    CustomizationPanel* m_panel;
    CustomizationPanelBinder* m_binder;
    int32_t m_selectedPartType;
    rt::List<int32_t>* m_availablePartTypes;
    CustomizationChoiceCallback* m_choiceCallback;
    HudElement* m_panelElement;
    // Captured by Open: the level and its game state, which the panel's closing brings back.
    LevelManager* m_level;
    int32_t m_stateBeforeOpen;

    void Ctor() { HudElement::Ctor(); }
    void Start();
    void OnDestroy();
    void OnPartSelected(PartSelectedEvent* event) { m_selectedPartType = event->partType; }
    void OnCustomPartChanged(CustomPartChangedEvent) { RefreshBadge(); }
    void OnPartCollected(BasePart*) { RefreshBadge(); }
    void OnPartsChanged();
    void OpenFor(BasePart* part, CustomizationChoiceCallback* callback);
    void Open();
    void OnPanelClosed();
    void RefreshBadge();
    bool HasNewForAvailableParts();
    // The part types of the construction screen's entries: its first list's (repeats kept), then its
    // second list's not listed yet; null without a level.
    void CollectPartTypes(LevelManager* level);
    void EnsurePanel();
    void OnChoiceDone();

    static void RegisterClass(rt::Image* image);
};
