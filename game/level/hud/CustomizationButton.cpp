/*
 * Opens the panel where the player picks custom parts, keeps a badge for new parts up to date, and
 * carries out each pick. The button collects the part types of the construction screen's entries
 * and gives them to the panel as its filter and to the badge as its search range. Opening hides
 * the construction screen and switches the level to the panel state; closing undoes both. A binder
 * on the button's own object wires the panel's buttons once, then turns each press into a stored
 * selection, an event and a call to the opener's callback.
 */
#include "game/level/hud/CustomizationButton.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/PressButton.h"
#include "game/level/LevelManager.h"
#include "game/level/MethodReference.h"
#include "game/level/hud/ConstructionScreen.h"
#include "game/level/hud/CustomizationPanel.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace customization_button
{
// The part types and the tiers of the game's enumerations, walked in their order.
constexpr int32_t kPartTypeCount = 50;
constexpr int32_t kTierCount = 5;

// Turns a destroyed level into a plain null, so callers can test the result with an ordinary
// pointer comparison.
LevelManager* SceneLevel()
{
    auto* level = TE::Object::FindObjectOfType<LevelManager>();
    return TE::Object::op_Implicit(level) ? level : nullptr;
}
} // namespace customization_button

void CustomizationButton::Start()
{
    m_constructionScreen = ConstructionScreen::Find();
    EventManager::AddListener<PartSelectedEvent>(
        EventManager::Handler<PartSelectedEvent, &CustomizationButton::OnPartSelected>(this));
    EventManager::AddListener<CustomPartChangedEvent>(
        EventManager::Handler<CustomPartChangedEvent, &CustomizationButton::OnCustomPartChanged>(this));
    // A custom part found in the level (a hidden part's taps) is new: the badge shows at once.
    CollectibleProgress::add_Collected(
        rt::NewDelegate<CustomPartEvent, &CustomizationButton::OnPartCollected>(this));
    // The panel comes before the badge: setting it up normally fills the list of part types that
    // the badge check searches.
    EnsurePanel();
    RefreshBadge();
    if (m_constructionScreen != nullptr)
        m_constructionScreen->add_PartsChanged(
            rt::NewDelegate<GameAction, &CustomizationButton::OnPartsChanged>(this));
}

// Mirrors Start. The delegates are built anew here, so removal depends on matching by target and
// method, not on keeping the object that was added. The screen is tested for being alive because
// it may be destroyed before the button.
void CustomizationButton::OnDestroy()
{
    CollectibleProgress::remove_Collected(
        rt::NewDelegate<CustomPartEvent, &CustomizationButton::OnPartCollected>(this));
    if (TE::Object::op_Implicit(m_constructionScreen))
        m_constructionScreen->remove_PartsChanged(
            rt::NewDelegate<GameAction, &CustomizationButton::OnPartsChanged>(this));
    EventManager::RemoveListener<PartSelectedEvent>(
        EventManager::Handler<PartSelectedEvent, &CustomizationButton::OnPartSelected>(this));
    EventManager::RemoveListener<CustomPartChangedEvent>(
        EventManager::Handler<CustomPartChangedEvent, &CustomizationButton::OnCustomPartChanged>(this));
}

// The level only acts as a gate: without one the old list stays, even if it is null. With a level
// but no screen the list becomes empty, which the badge check treats differently from null.
void CustomizationButton::CollectPartTypes(LevelManager* level)
{
    if (level == nullptr)
        return;
    m_availablePartTypes = rt::NewObject<rt::List<int32_t>>();
    ConstructionScreen* screen = ConstructionScreen::Find();
    if (screen == nullptr)
        return;
    for (int32_t i = 0; screen->m_partEntries != nullptr && i < screen->m_partEntries->get_Count(); ++i)
        if (PartEntry* entry = screen->m_partEntries->get_Item(i);
            entry != nullptr && TE::Object::op_Implicit(entry->m_part))
            m_availablePartTypes->Add(entry->m_part->m_partType);
    // Only the extra entries are checked for duplicates. Stock types 3, 3 with extra types 3, 7
    // give the list 3, 3, 7; a repeated type merely gets searched twice.
    for (int32_t i = 0; screen->m_extraEntries != nullptr && i < screen->m_extraEntries->get_Count(); ++i)
        if (PartEntry* entry = screen->m_extraEntries->get_Item(i);
            entry != nullptr && TE::Object::op_Implicit(entry->m_part) &&
            !m_availablePartTypes->Contains(entry->m_part->m_partType))
            m_availablePartTypes->Add(entry->m_part->m_partType);
}

// Collecting replaces the list object instead of editing it, so the panel has to be given the new
// one.
void CustomizationButton::OnPartsChanged()
{
    CollectPartTypes(customization_button::SceneLevel());
    if (TE::Object::op_Implicit(m_panel))
        m_panel->SetAllowedPartTypes(m_availablePartTypes);
}

void CustomizationButton::EnsurePanel()
{
    if (TE::Object::op_Implicit(m_panel))
        return;
    m_panel = CustomizationPanel::GetInstance();
    if (m_panel == nullptr)
        return;
    // The panel becomes a sibling of the button's parent, so deactivating that parent does not
    // take the panel down with it.
    if (TE::Transform* parent = get_transform()->get_parent(); TE::Object::op_Implicit(parent))
        m_panel->get_transform()->SetParent(parent->get_parent());
    m_panel->Close();
    if (m_availablePartTypes == nullptr)
        CollectPartTypes(customization_button::SceneLevel());
    m_panel->SetAllowedPartTypes(m_availablePartTypes);
}

// A null list means the types were never collected, and any new item counts. An empty list means
// there is nothing to offer, and the answer is false.
bool CustomizationButton::HasNewForAvailableParts()
{
    if (m_availablePartTypes == nullptr)
        return CollectibleProgress::HasNewItems();
    for (int32_t i = 0; i < m_availablePartTypes->get_Count(); ++i)
    {
        rt::List<BasePart*>* parts =
            CollectibleProgress::GetCustomPartsOfType(m_availablePartTypes->get_Item(i), false);
        for (int32_t p = 0; parts != nullptr && p < parts->get_Count(); ++p)
            if (CollectibleProgress::IsNew(parts->get_Item(p)))
                return true;
    }
    return false;
}

void CustomizationButton::RefreshBadge()
{
    if (TE::Object::op_Implicit(m_newBadge))
        m_newBadge->SetActive(HasNewForAvailableParts());
}

// The callback and the type must be stored before Open, which passes both on. With no part given,
// the type stays as it was, normally the 0 that the last opening left.
void CustomizationButton::OpenFor(BasePart* part, CustomizationChoiceCallback* callback)
{
    m_choiceCallback = callback;
    if (TE::Object::op_Implicit(part))
        m_selectedPartType = part->m_partType;
    Open();
}

void CustomizationButton::Open()
{
    // Hidden with its building screen (the level runs), the button opens nothing.
    if (TE::Object::op_Implicit(m_constructionScreen) && !m_constructionScreen->get_IsShowing())
        return;
    m_level = customization_button::SceneLevel();
    // Read before the panel state is set below, otherwise closing would restore the panel state
    // itself. The 1 is never restored, since OnPanelClosed sets a state only when it has a level.
    m_stateBeforeOpen = m_level != nullptr ? m_level->get_GameState() : 1;
    if (TE::Object::op_Implicit(m_constructionScreen))
        m_constructionScreen->SetShown(false, false);
    if (!TE::Object::op_Implicit(m_panel))
        EnsurePanel();
    if (m_level != nullptr)
        m_level->SetGameState(kPanelState);
    if (TE::Object::op_Implicit(m_panel))
    {
        m_panel->SetCurrentPartType(m_selectedPartType);
        m_panel->Open(rt::NewDelegate<GameAction, &CustomizationButton::OnPanelClosed>(this));
    }
    // An existing binder is reused because it remembers that the panel's buttons are already
    // wired; a second one would wire them again.
    if (!TE::Object::op_Implicit(m_binder))
        m_binder = get_gameObject()->GetComponent<CustomizationPanelBinder>();
    if (!TE::Object::op_Implicit(m_binder))
        m_binder = get_gameObject()->AddComponent<CustomizationPanelBinder>();
    // The owner must be set before Bind, which stores the panel's element in it.
    m_binder->m_owner = this;
    m_binder->Bind(m_panel, m_choiceCallback);
    // The type serves one opening only, so a later plain Open does not inherit it.
    m_selectedPartType = 0;
}

void CustomizationButton::OnPanelClosed()
{
    if (TE::Object::op_Implicit(m_constructionScreen))
    {
        m_constructionScreen->SetShown(true, true);
        // The level was remembered at opening and may have been destroyed since, hence the second
        // test.
        if (m_level != nullptr && TE::Object::op_Implicit(m_level))
            m_level->SetGameState(m_stateBeforeOpen);
    }
    RefreshBadge();
}

// Drops the button's callback so that the next plain Open passes none. The binder keeps its own
// copy until the next Bind, so further picks in the same opening still reach the caller.
void CustomizationButton::OnChoiceDone()
{
    m_choiceCallback = nullptr;
    if (m_panelElement != nullptr && TE::Object::op_Implicit(m_panelElement))
        UIElement::RefreshHierarchy(m_panelElement);
}

// Runs at every opening because the callback can differ each time, but wires the buttons only
// once. A call without a live panel returns before the bound flag is set, so a later call can
// still do the wiring.
void CustomizationPanelBinder::Bind(CustomizationPanel* panel, CustomizationChoiceCallback* callback)
{
    m_choiceCallback = callback;
    m_panel = panel;
    if (m_bound || !TE::Object::op_Implicit(panel))
        return;
    if (TE::Object::op_Implicit(m_owner))
        if (TE::Transform* element = panel->get_transform()->Find(rt::StringNew(kPanelElementName));
            TE::Object::op_Implicit(element))
            m_owner->m_panelElement = element->GetComponent<HudElement>();
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    for (int32_t type = 0; data != nullptr && type < customization_button::kPartTypeCount; ++type)
        for (int32_t tier = 0; tier < customization_button::kTierCount; ++tier)
        {
            // Asked for 50 × 5 = 250 pairs of type and tier; the result must be a list even where
            // a pair has no buttons.
            rt::List<TE::GameObject*>* buttons = panel->GetButtons(type, tier);
            for (int32_t i = 0; i < buttons->get_Count(); ++i)
            {
                TE::GameObject* button = buttons->get_Item(i);
                // The button object's name is the key that links it to its custom part.
                const int32_t index = data->GetCustomPartIndex(type, button->get_name());
                // Tier 0 is open from the start; higher tiers need the part to be collected.
                const bool enabled =
                    tier == 0 || CollectibleProgress::IsCollected(data->GetCustomPart(type, index));
                auto* collider = rt::As<TE::Collider>(button->GetComponent<TE::Collider>());
                if (!TE::Object::op_Implicit(collider))
                    continue;
                // A button that is off still gets its press bound below, so enabling its collider
                // later is enough to make it work.
                collider->set_enabled(enabled);
                if (auto* press = rt::As<PressButton>(button->GetComponent<PressButton>());
                    TE::Object::op_Implicit(press))
                {
                    // The order must match SelectCustomPart's parameters: a button of type 7 and
                    // index 2 leads to SelectCustomPart(7, 2).
                    auto* arguments = rt::NewArray<rt::Object*>(2);
                    (*arguments)[0] = rt::BoxValue<int32_t>(type);
                    (*arguments)[1] = rt::BoxValue<int32_t>(index);
                    TE::Deref(press->get_Target())
                        ->BindWithArguments(this, rt::StringNew(kSelectMethod), arguments);
                }
            }
        }
    panel->RefreshRows();
    m_bound = true;
}

void CustomizationPanelBinder::SelectCustomPart(int32_t partType, int32_t customPartIndex)
{
    // A press that dragged the panel further than the limit counts as scrolling, not as a choice;
    // a drag of exactly the limit still chooses.
    if (!TE::Object::op_Implicit(m_panel) || m_panel->GetDragDistance() > kMaxChoiceDrag)
        return;
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    BasePart* part = data != nullptr ? data->GetCustomPart(partType, customPartIndex) : nullptr;
    if (!TE::Object::op_Implicit(part))
        return;
    m_panel->OnCustomPartChosen(partType, part->get_name());
    m_panel->OnCustomPartApplied(partType, part->get_name());
    // Tested before the flag is set, so the first-use call is made only for a part not yet marked
    // as used.
    if (!CollectibleProgress::IsUsed(part))
    {
        m_panel->OnCustomPartFirstUse(part);
        CollectibleProgress::SetUsed(part, true);
    }
    if (CollectibleProgress::IsNew(part))
        CollectibleProgress::SetNew(part, false);
    // Stored before the event and the callback go out, so whoever reacts to them already reads the
    // new selection. The callback needs this most, as it receives only the part type.
    CollectibleProgress::SetSelectedCustomPart(partType, customPartIndex);
    EventManager::Send<CustomPartChangedEvent>(CustomPartChangedEvent{partType, customPartIndex});
    if (m_choiceCallback == nullptr)
        return;
    m_choiceCallback->Invoke(partType);
    if (TE::Object::op_Implicit(m_owner))
        m_owner->OnChoiceDone();
}

// SelectCustomPart is registered because the panel's presses are bound to a method by its name.
void CustomizationPanelBinder::RegisterClass(rt::Image* image)
{
    using B = CustomizationPanelBinder;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "CustomizationPanelBinder",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_owner, H)
        .TORVO_RT_FIELD(B, m_panel, H)
        .TORVO_RT_FIELD(B, m_choiceCallback, H)
        .TORVO_RT_FIELD(B, m_bound, H)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, SelectCustomPart);
}

void CustomizationButton::RegisterClass(rt::Image* image)
{
    rt::RegisterDelegate<CustomizationChoiceCallback>(image, game::kGameNamespace,
                                                      "CustomizationChoiceCallback");
    CustomizationPanel::RegisterClass(image);
    CustomizationPanelBinder::RegisterClass(image);
    using C = CustomizationButton;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // Apart from the badge, the fields hold run-time state that is not serialized; they are filled
    // by Start and by opening the panel.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<C, HudElement>(image, game::kGameNamespace, "CustomizationButton",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_newBadge, P)
        .TORVO_RT_FIELD(C, m_constructionScreen, H)
        .TORVO_RT_FIELD(C, m_panel, H)
        .TORVO_RT_FIELD(C, m_binder, H)
        .TORVO_RT_FIELD(C, m_selectedPartType, H)
        .TORVO_RT_FIELD(C, m_availablePartTypes, H)
        .TORVO_RT_FIELD(C, m_choiceCallback, H)
        .TORVO_RT_FIELD(C, m_panelElement, H)
        .TORVO_RT_FIELD(C, m_level, H)
        .TORVO_RT_FIELD(C, m_stateBeforeOpen, H)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, OnDestroy)
        .TORVO_RT_METHOD(C, Open)
        .TORVO_RT_METHOD(C, OpenFor)
        .TORVO_RT_METHOD(C, OnPanelClosed)
        .TORVO_RT_METHOD(C, OnPartsChanged)
        .TORVO_RT_METHOD(C, OnPartCollected);
}
