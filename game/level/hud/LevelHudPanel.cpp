/*
 * Keeps the five counter slots of the level HUD in step with stored progress and the vehicle being
 * built. Awake subscribes for the object's whole life, so a hidden panel can still be told to
 * show; the slot events are followed only while it is enabled. OnEnable therefore reads all counts
 * and highlights afresh to make up for events it missed. In a cake race the panel also ties glue
 * kind 3 to the presence of one particular part. Subscriptions are paired: Awake with OnDestroy,
 * OnEnable with OnDisable.
 */
#include "game/level/hud/LevelHudPanel.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/level/CounterWidget.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/PurchaseManager.h"
#include "game/ui/level/PartButton.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
// The stored progress counter of each slot: the power-ups A, B, C (counters 1 to 3), the flag
// slot's counter 5 and the power-up D (counter 4).
constexpr int32_t kSlotCounter[5] = {1, 2, 3, 5, 4};
constexpr int32_t kLocalStore = 1;

bool Live(TE::Object* o)
{
    return !TE::Object::RtIsNull(o);
}

// Null when the current level controller isn't a LevelManager, so callers test the result with
// Live.
LevelManager* Level()
{
    return rt::As<LevelManager>(GameBehaviour::get_LevelController());
}
} // namespace

// A component found on a counter widget that points back to the panel; OnEnable fills it in.
void CounterWidgetOwner::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<CounterWidgetOwner, TE::MonoBehaviour>(image, game::kGameNamespace, "CounterWidgetOwner",
                                                            rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(CounterWidgetOwner, m_owner, rt::FieldAttr::Public);
}

// Slots count from 1 and don't match the counter numbers: slot 4 reads counter 5 and slot 5 reads
// counter 4. Any slot outside 1 to 5 gives 0 without touching the progress.
int32_t LevelHudPanel::GetSlotCount(int32_t slot)
{
    return slot >= 1 && slot <= 5 ? GameProgress::GetCounter(kSlotCounter[slot - 1]) : 0;
}

// A count of zero gets a text of its own while the purchase manager exists, and is written as a
// number otherwise. Other counts are always written as numbers.
void LevelHudPanel::SetCountText(CounterWidget* widget, int32_t count)
{
    rt::String* text =
        count == 0 && PurchaseManager::IsInstantiated() ? rt::StringNew("") : rt::Int32ToString(count);
    TE::Deref(widget)->SetText(text);
}

// Looks among the direct children first, then goes through each child's whole subtree in order.
// With duplicate names, a deep match under the first child therefore wins over a shallower one
// under the second. The parent must not be null.
TE::Transform* LevelHudPanel::FindChildRecursive(TE::Transform* parent, rt::String* name)
{
    if (TE::Transform* direct = parent->Find(name); Live(direct))
        return direct;
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
        if (TE::Transform* found = FindChildRecursive(parent->GetChild(i), name); Live(found))
            return found;
    return nullptr;
}

void LevelHudPanel::InitCountText()
{
    if (!Live(m_flagOffObject))
        return;
    TE::Transform* child = FindChildRecursive(m_flagOffObject->get_transform(), RT_STR(kCountTextChild));
    if (!Live(child))
        return;
    // Writes slot 4's count as a plain number, zero included, without the special case of
    // SetCountText.
    if (auto* text = child->GetComponent<TE::TextMesh>(); Live(text))
        text->set_text(rt::Int32ToString(GetSlotCount(4)));
}

void LevelHudPanel::SetSlot(CounterWidget* widget, int32_t count, bool highlighted)
{
    SetCountText(widget, count);
    TE::Deref(widget)->SetHighlighted(highlighted);
}

// Sends the stored counts through the event handlers with a state of 0, so this also switches off
// all five highlights. They come back with the next slot event that carries a state, or when
// OnEnable reads the vehicle and the stored flag again.
void LevelHudPanel::Refresh()
{
    OnFeatureStateA(FeatureStateEventA{GetSlotCount(1), 0});
    OnFeatureStateB(FeatureStateEventB{GetSlotCount(2), 0});
    OnFeatureStateC(FeatureStateEventC{GetSlotCount(3), 0});
    OnProgressFlagSet(ProgressFlagSetEvent{GetSlotCount(4), 0});
    OnFeatureStateD(FeatureStateEventD{GetSlotCount(5), 0});
}

// Works one way only: a false flag leaves both objects as they are and doesn't restore the off
// object.
void LevelHudPanel::ApplyFlagObjects(bool flag)
{
    if (!flag)
        return;
    if (Live(m_flagOffObject))
        m_flagOffObject->SetActive(false);
    if (Live(m_flagOnObject))
        m_flagOnObject->SetActive(true);
}

// OnEnable sets m_modeObject only in a cake race, so in other modes this is null and the part
// handlers below do nothing.
Contraption* LevelHudPanel::ModeContraption()
{
    return m_modeObject != nullptr ? m_modeObject->get_ContraptionProto() : nullptr;
}

void FeatureWidget::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<FeatureWidget, GameBehaviour>(image, game::kGameNamespace, "FeatureWidget",
                                                   rt::TypeAttr::Public)
        .TORVO_RT_FIELD(FeatureWidget, m_currentEntry, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(FeatureWidget, get_CurrentEntry)
        .TORVO_RT_METHOD(FeatureWidget, set_CurrentEntry);
}

// A filled m_gadgetButtons is handed out itself, so a caller changing it changes the panel's list.
// Otherwise each call searches the scene and returns a new list, which isn't kept.
rt::List<PartButton*>* LevelHudPanel::GetGadgetButtons()
{
    if (m_gadgetButtons != nullptr && m_gadgetButtons->get_Count() > 0)
        return m_gadgetButtons;
    auto* buttons = rt::NewObject<rt::List<PartButton*>>();
    rt::Array<PartButton*>* found = TE::Object::FindObjectsOfType<PartButton>();
    for (int32_t i = 0; found != nullptr && i < found->Length(); ++i)
        buttons->Add((*found)[i]);
    return buttons;
}

// These listeners can't move to OnEnable: the show command has to reach the panel while its object
// is inactive.
void LevelHudPanel::Awake()
{
    EventManager::AddListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &LevelHudPanel::OnUICommand>(this));
    EventManager::AddListener<PartPlacedEvent>(
        EventManager::Handler<PartPlacedEvent, &LevelHudPanel::OnPartPlaced>(this));
    EventManager::AddListener<PartRemovedEvent>(
        EventManager::Handler<PartRemovedEvent, &LevelHudPanel::OnPartRemoved>(this));
}

// Handlers are built again from the same event, method and object as in Awake. The two sets must
// stay alike, or the event manager keeps a handler to a destroyed panel.
void LevelHudPanel::OnDestroy()
{
    EventManager::RemoveListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &LevelHudPanel::OnUICommand>(this));
    EventManager::RemoveListener<PartPlacedEvent>(
        EventManager::Handler<PartPlacedEvent, &LevelHudPanel::OnPartPlaced>(this));
    EventManager::RemoveListener<PartRemovedEvent>(
        EventManager::Handler<PartRemovedEvent, &LevelHudPanel::OnPartRemoved>(this));
}

void LevelHudPanel::OnEnable()
{
    LevelManager* level = Level();
    // Reset first, so a mode object from an earlier enabling isn't kept when the level now runs in
    // another mode.
    m_modeObject = nullptr;
    if (Live(level) && rt::As<CakeRaceMode>(level->get_GameModeData()) != nullptr)
        m_modeObject = level->get_GameModeData();
    // Catches a part already on the vehicle. Until m_modeObject is set, OnPartPlaced finds no
    // vehicle and can't apply the glue itself.
    if (Contraption* vehicle = ModeContraption();
        Live(vehicle) && vehicle->HasPartOfTypeWithKey(kFeaturePartType, kFeaturePartKey))
        vehicle->ApplyGlue(3);
    // OnDisable removes this handler under the same test, so a change to the condition has to be
    // made in both places.
    if (DeviceInfo::get_ActivePlatform() == 0 && PurchaseManager::IsInstantiated())
        PurchaseManager::get_Instance()->add_ReadyChanged(
            rt::NewDelegate<PurchaseFlagEvent, &LevelHudPanel::OnPurchaseEvent>(this));

    // Progress may have changed while the slot listeners were off, so the counts are read again on
    // each enabling.
    SetCountText(m_slot4Widget, GetSlotCount(4));
    SetCountText(m_slot1Widget, GetSlotCount(1));
    SetCountText(m_slot2Widget, GetSlotCount(2));
    SetCountText(m_slot3Widget, GetSlotCount(3));
    SetCountText(m_slot5Widget, GetSlotCount(5));

    // Before the level made its mode object there is no vehicle being built either.
    Contraption* proto =
        Live(level) && level->get_GameModeData() != nullptr ? level->get_ContraptionProto() : nullptr;
    // The vehicle comes from the level rather than from ModeContraption, so these highlights work
    // outside the cake race too. Without a vehicle all four are switched off.
    const bool built = Live(proto);
    TE::Deref(m_slot1Widget)->SetHighlighted(built && proto->HasGlueKind2());
    TE::Deref(m_slot2Widget)->SetHighlighted(built && proto->get_CoreComponentEnabled());
    TE::Deref(m_slot3Widget)->SetHighlighted(built && proto->get_BoostEnabled());
    TE::Deref(m_slot5Widget)->SetHighlighted(built && proto->get_CoreAttachmentEnabled());

    // Despite its name, mode holds the level's name. Slot 4 has no state on the vehicle: its
    // highlight is a stored flag, kept per level under the level's name plus kFlagSuffix and false
    // when never stored.
    rt::String* mode =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetCurrentLevelName() : nullptr;
    rt::String* key = rt::StringConcat(mode != nullptr ? mode : rt::StringNew(""), RT_STR(kFlagSuffix));
    const bool flag = GameProgress::GetBool(key, false, kLocalStore, nullptr);
    TE::Deref(m_slot4Widget)->SetHighlighted(flag);
    ApplyFlagObjects(flag);

    // From here on the slots follow events. Each listener added needs its removal in OnDisable, or
    // enabling the panel again would subscribe it twice.
    EventManager::AddListener<FeatureStateEventA>(
        EventManager::Handler<FeatureStateEventA, &LevelHudPanel::OnFeatureStateA>(this));
    EventManager::AddListener<FeatureStateEventB>(
        EventManager::Handler<FeatureStateEventB, &LevelHudPanel::OnFeatureStateB>(this));
    EventManager::AddListener<FeatureStateEventC>(
        EventManager::Handler<FeatureStateEventC, &LevelHudPanel::OnFeatureStateC>(this));
    EventManager::AddListener<ProgressFlagSetEvent>(
        EventManager::Handler<ProgressFlagSetEvent, &LevelHudPanel::OnProgressFlagSet>(this));
    EventManager::AddListener<FeatureStateEventD>(
        EventManager::Handler<FeatureStateEventD, &LevelHudPanel::OnFeatureStateD>(this));

    // Widgets that are missing or carry no CounterWidgetOwner are passed over.
    for (CounterWidget* widget : {m_slot1Widget, m_slot2Widget, m_slot3Widget, m_slot5Widget, m_slot4Widget})
        if (Live(widget))
            if (auto* owner = widget->GetComponent<CounterWidgetOwner>(); Live(owner))
                owner->m_owner = this;
    if (Live(m_hiddenOnEnable))
        m_hiddenOnEnable->SetActive(false);
}

// The purchase manager is tested again because it may be gone by the time the panel is disabled.
// The part and command listeners stay, as they belong to Awake.
void LevelHudPanel::OnDisable()
{
    if (DeviceInfo::get_ActivePlatform() == 0 && PurchaseManager::IsInstantiated())
        PurchaseManager::get_Instance()->remove_ReadyChanged(
            rt::NewDelegate<PurchaseFlagEvent, &LevelHudPanel::OnPurchaseEvent>(this));
    EventManager::RemoveListener<FeatureStateEventA>(
        EventManager::Handler<FeatureStateEventA, &LevelHudPanel::OnFeatureStateA>(this));
    EventManager::RemoveListener<FeatureStateEventB>(
        EventManager::Handler<FeatureStateEventB, &LevelHudPanel::OnFeatureStateB>(this));
    EventManager::RemoveListener<FeatureStateEventC>(
        EventManager::Handler<FeatureStateEventC, &LevelHudPanel::OnFeatureStateC>(this));
    EventManager::RemoveListener<ProgressFlagSetEvent>(
        EventManager::Handler<ProgressFlagSetEvent, &LevelHudPanel::OnProgressFlagSet>(this));
    EventManager::RemoveListener<FeatureStateEventD>(
        EventManager::Handler<FeatureStateEventD, &LevelHudPanel::OnFeatureStateD>(this));
}

// The level decides which slots are unlocked. Without a level the widgets keep the lock state they
// have.
void LevelHudPanel::Start()
{
    LevelManager* level = Level();
    if (!Live(level))
        return;
    TE::Deref(m_slot1Widget)->SetUnlocked(level->get_CounterSlot1Enabled());
    TE::Deref(m_slot2Widget)->SetUnlocked(level->get_CounterSlot2Enabled());
    TE::Deref(m_slot3Widget)->SetUnlocked(level->get_CounterSlot3Enabled());
    TE::Deref(m_slot4Widget)->SetUnlocked(level->get_CounterSlot4Enabled());
    TE::Deref(m_slot5Widget)->SetUnlocked(level->m_counterSlot5Enabled);
}

void LevelHudPanel::OnUICommand(UICommandEvent event)
{
    if (event.command == kShowCommand)
    {
        LevelManager* level = Level();
        // A completed level refuses to bring the HUD back, while the hide command is obeyed in any
        // state. Without a level the panel still shows.
        if (Live(level) && level->get_GameState() == kCompletedState)
            return;
        // Activating the object runs OnEnable, which brings counts and highlights up to date.
        get_gameObject()->SetActive(true);
    }
    else if (event.command == kHideCommand)
        get_gameObject()->SetActive(false);
}

// The glue goes only with the last such part: with two on the vehicle, removing one changes
// nothing. This relies on the event coming after the part has left the vehicle, since the part
// just removed would otherwise still be found.
void LevelHudPanel::OnPartRemoved(PartRemovedEvent event)
{
    if (event.partType != kFeaturePartType)
        return;
    Contraption* vehicle = ModeContraption();
    if (!Live(vehicle) || vehicle->HasPartOfTypeWithKey(kFeaturePartType, kFeaturePartKey))
        return;
    // Only kind 3 is taken off; glue of another kind, such as kind 2 behind slot 1's highlight,
    // stays.
    if (vehicle->HasGlueKind3())
        vehicle->RemoveGlue();
}

// Both the part type and the variant must match. A vehicle that already has glue keeps it, so
// placing the part doesn't replace kind 2 with kind 3.
void LevelHudPanel::OnPartPlaced(PartPlacedEvent event)
{
    if (event.partType != kFeaturePartType || event.variantIndex != kFeaturePartKey)
        return;
    Contraption* vehicle = ModeContraption();
    if (Live(vehicle) && !vehicle->get_GlueEnabled())
        vehicle->ApplyGlue(3);
}

// The slot handlers take the count from the event instead of reading the progress again, and any
// state other than 0 lights the slot.
void LevelHudPanel::OnFeatureStateA(FeatureStateEventA event)
{
    SetSlot(m_slot1Widget, event.count, event.state != 0);
}
void LevelHudPanel::OnFeatureStateB(FeatureStateEventB event)
{
    SetSlot(m_slot2Widget, event.count, event.state != 0);
}
void LevelHudPanel::OnFeatureStateC(FeatureStateEventC event)
{
    SetSlot(m_slot3Widget, event.count, event.state != 0);
}
void LevelHudPanel::OnProgressFlagSet(ProgressFlagSetEvent event)
{
    // This event carries the count in its index field; Refresh fills it with slot 4's count in the
    // same way.
    SetSlot(m_slot4Widget, event.index, event.state != 0);
}
void LevelHudPanel::OnFeatureStateD(FeatureStateEventD event)
{
    SetSlot(m_slot5Widget, event.count, event.state != 0);
}

void LevelHudPanel::RegisterClass(rt::Image* image)
{
    using H = LevelHudPanel;
    constexpr uint32_t F = rt::FieldAttr::Public;
    // The three helpers registered with these flags use no panel object and can be called without
    // one.
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<H, GameBehaviour>(image, game::kGameNamespace, "LevelHudPanel",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(H, m_object1, F)
        .TORVO_RT_FIELD(H, m_slot1Widget, F)
        .TORVO_RT_FIELD(H, m_slot2Widget, F)
        .TORVO_RT_FIELD(H, m_slot3Widget, F)
        .TORVO_RT_FIELD(H, m_slot4Widget, F)
        .TORVO_RT_FIELD(H, m_slot5Widget, F)
        .TORVO_RT_FIELD(H, m_object7, F)
        .TORVO_RT_FIELD(H, m_object8, F)
        .TORVO_RT_FIELD(H, m_object9, F)
        .TORVO_RT_FIELD(H, m_flagOffObject, F)
        .TORVO_RT_FIELD(H, m_flagOnObject, F)
        .TORVO_RT_FIELD(H, m_object12, F)
        .TORVO_RT_FIELD(H, m_hiddenOnEnable, F)
        .TORVO_RT_FIELD(H, m_modeObject, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_gadgetButtons, F)
        .TORVO_RT_FIELD(H, m_featureWidget, F)
        .TORVO_RT_METHOD(H, GetGadgetButtons)
        .TORVO_RT_METHOD(H, get_FlagOnObject)
        .TORVO_RT_METHOD(H, get_FlagOffObject)
        .TORVO_RT_METHOD(H, get_Object9)
        .TORVO_RT_METHOD(H, get_Object12)
        .TORVO_RT_METHOD(H, get_Slot5Widget)
        .TORVO_RT_METHOD(H, get_Slot4Widget)
        .TORVO_RT_METHOD(H, get_Slot3Widget)
        .TORVO_RT_METHOD(H, get_Slot2Widget)
        .TORVO_RT_METHOD(H, get_Slot1Widget)
        .TORVO_RT_METHOD(H, get_Object7)
        .TORVO_RT_METHOD(H, get_Object1)
        .TORVO_RT_METHOD(H, get_Object8)
        .TORVO_RT_METHOD(H, Awake)
        .TORVO_RT_METHOD(H, Start)
        .TORVO_RT_METHOD(H, OnEnable)
        .TORVO_RT_METHOD(H, OnDisable)
        .TORVO_RT_METHOD(H, OnDestroy)
        .TORVO_RT_METHOD(H, GetSlotCount, S)
        .TORVO_RT_METHOD(H, SetCountText, S)
        .TORVO_RT_METHOD(H, FindChildRecursive, S)
        .TORVO_RT_METHOD(H, InitCountText)
        .TORVO_RT_METHOD(H, Refresh)
        .TORVO_RT_METHOD(H, ApplyFlagObjects)
        .TORVO_RT_METHOD(H, OnUICommand)
        .TORVO_RT_METHOD(H, OnPartPlaced)
        .TORVO_RT_METHOD(H, OnPartRemoved)
        .TORVO_RT_METHOD(H, OnFeatureStateA)
        .TORVO_RT_METHOD(H, OnFeatureStateB)
        .TORVO_RT_METHOD(H, OnFeatureStateC)
        .TORVO_RT_METHOD(H, OnProgressFlagSet)
        .TORVO_RT_METHOD(H, OnFeatureStateD)
        .TORVO_RT_METHOD(H, OnPurchaseEvent);
}
