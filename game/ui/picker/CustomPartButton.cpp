/*
 * Links the building HUD to the custom part picker. OpenPicker hands the picker its part types and
 * selection, opens it, and BindFrames then gives every frame with a press button a
 * PickerFrameChoice. A press runs from that binding into Choose, which checks the drag, the
 * variant and its collected state before it stores anything. The stored choice lives in
 * CollectibleProgress, while the picker shows and sounds it.
 */
#include "game/ui/picker/CustomPartButton.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/flow/PressButton.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/ui/GameData.h"
#include "game/ui/picker/PartListScreen.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void PickerFrameChoice::Ctor(CustomPartButton* button, TE::GameObject* frame, int32_t partType)
{
    m_button = button;
    m_frame = frame;
    m_partType = partType;
}

// Press events of other kinds are ignored, so one press leads to one choice.
void PickerFrameChoice::OnPressed(int32_t kind, rt::Object*)
{
    if (kind == PressButton::kPressed && m_button != nullptr)
        m_button->Choose(m_partType, m_frame);
}

void CustomPartButton::Ctor()
{
    HudElement::Ctor();
    m_boundFrames = rt::NewObject<rt::List<TE::GameObject*>>();
}

// Part types and selection are set before Open, and frames are bound after it, when the picker's
// groups are read. Without level part types the picker keeps the list it has.
bool CustomPartButton::OpenPicker()
{
    PartListScreen* picker = PartListScreen::get_Instance();
    if (TE::Object::RtIsNull(picker))
        return false;
    if (m_levelPartTypes != nullptr)
        picker->SetLevelPartTypes(m_levelPartTypes);
    picker->SetSelectedPartType(m_selectedPartType);
    picker->Open(nullptr);
    BindFrames(picker);
    return true;
}

// Runs on every opening, so it must bear repetition: frames already in m_boundFrames are skipped,
// and frames made since the last opening are picked up.
void CustomPartButton::BindFrames(PartListScreen* picker)
{
    if (picker == nullptr || picker->m_groups == nullptr)
        return;
    for (auto entry : *picker->m_groups)
        for (int32_t tier = 0; tier < PartListScreen::kTierCount; ++tier)
        {
            rt::List<TE::GameObject*>* frames = picker->GetIcons(entry.Key, tier);
            for (int32_t i = 0; frames != nullptr && i < frames->get_Count(); ++i)
            {
                TE::GameObject* frame = frames->get_Item(i);
                // A second handler on the same frame would make one press choose twice.
                if (!TE::Object::op_Implicit(frame) || m_boundFrames->Contains(frame))
                    continue;
                auto* button = rt::As<PressButton>(frame->GetComponent<PressButton>());
                // A frame without a press button is not recorded, so a later opening tries it
                // again.
                if (!TE::Object::op_Implicit(button))
                    continue;
                auto* choice = rt::NewObject<PickerFrameChoice>(this, frame, entry.Key);
                button->add_Pressed(rt::NewDelegate<PressedHandler, &PickerFrameChoice::OnPressed>(choice));
                m_boundFrames->Add(frame);
            }
        }
}

bool CustomPartButton::Choose(int32_t partType, TE::GameObject* frame)
{
    // Reads the instance directly, since get_Instance may make a picker and a press should not.
    PartListScreen* picker = PartListScreen::s_instance;
    if (TE::Object::RtIsNull(picker) || !TE::Object::op_Implicit(frame) || picker->m_gameData == nullptr)
        return false;
    // A press that ends a drag of the board chooses nothing (exactly 1.5 still chooses).
    if (picker->get_DragDistance() > kMaxChoiceDrag)
        return false;
    // The frame carries its variant's name, which is the key to the variant's index within the
    // part type.
    rt::String* name = frame->get_name();
    const int32_t index = picker->m_gameData->GetCustomPartIndex(partType, name);
    BasePart* variant = index >= 0 ? picker->m_gameData->GetPart(partType, index) : nullptr;
    // Index 0 needs no collecting; from index 1 on the variant must be collected. A name that is
    // not found gives a negative index, so variant stays null and the choice fails here.
    if (!TE::Object::op_Implicit(variant) || (index > 0 && !CollectibleProgress::IsCollected(variant)))
        return false;
    // Stored before the picker is touched, because the icon refresh reads the selection back from
    // CollectibleProgress.
    CollectibleProgress::SetSelectedCustomPart(partType, index);
    picker->HighlightVariant(partType, name);
    picker->PlayRarityEffect(partType, name);
    picker->PlaySelectSounds(partType, name);
    ++m_choices;
    return true;
}

void CustomPartButton::RegisterClass(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // The bindings and counters are runtime state, so they are kept out of serialization.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    using C = PickerFrameChoice;
    rt::ClassBuilder<C>(image, game::kGameNamespace, "PickerFrameChoice")
        .TORVO_RT_FIELD(C, m_button, H)
        .TORVO_RT_FIELD(C, m_frame, H)
        .TORVO_RT_FIELD(C, m_partType, H)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, OnPressed);
    using B = CustomPartButton;
    rt::ClassBuilder<B, HudElement>(image, game::kGameNamespace, "CustomPartButton",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_levelPartTypes, Pub)
        .TORVO_RT_FIELD(B, m_selectedPartType, Pub)
        .TORVO_RT_FIELD(B, m_boundFrames, H)
        .TORVO_RT_FIELD(B, m_choices, H)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, OpenPicker)
        .TORVO_RT_METHOD(B, Choose);
}
