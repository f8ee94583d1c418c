#include "game/level/hud/CustomizationPanel.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/PressButton.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

CustomizationPanel* CustomizationPanel::GetInstance()
{
    if (IsInstantiated())
        return s_instance;
    if (CustomizationPanel* found = get_Instance(); !TE::Object::RtIsNull(found))
        return found;
    auto* prefab = rt::As<TE::GameObject>(TE::Resources::Load(rt::StringNew(kPrefabPath)));
    if (!TE::Object::op_Implicit(prefab))
        return nullptr;
    auto* object = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
    s_instance = TE::Object::op_Implicit(object) ? object->GetComponent<CustomizationPanel>() : nullptr;
    return s_instance;
}

void CustomizationPanel::Open(GameAction* onClosed)
{
    m_onClosed = onClosed;
    RefreshRows();
    get_gameObject()->SetActive(true);
}

void CustomizationPanel::SetCurrentPartType(int32_t partType)
{
    if (m_allowedPartTypes != nullptr && m_allowedPartTypes->Contains(partType))
        m_currentPartType = partType;
}

void CustomizationPanel::Close()
{
    get_gameObject()->SetActive(false);
    GameAction* closed = m_onClosed;
    m_onClosed = nullptr;
    if (closed != nullptr)
        closed->Invoke();
}

rt::List<TE::GameObject*>* CustomizationPanel::GetButtons(int32_t partType, int32_t tier)
{
    auto* buttons = rt::NewObject<rt::List<TE::GameObject*>>();
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    rt::Array<PressButton*>* presses = get_gameObject()->GetComponentsInChildren<PressButton>(true);
    for (int32_t i = 0; data != nullptr && presses != nullptr && i < presses->Length(); ++i)
    {
        TE::GameObject* button = (*presses)[i]->get_gameObject();
        const int32_t index = data->GetCustomPartIndex(partType, button->get_name());
        BasePart* part = index >= 0 ? data->GetCustomPart(partType, index) : nullptr;
        if (TE::Object::op_Implicit(part) && (index == 0 ? 0 : part->m_tier) == tier)
            buttons->Add(button);
    }
    return buttons;
}

void CustomizationPanel::OnCustomPartChosen(int32_t partType, rt::String* name)
{
    m_chosenPartType = partType;
    m_chosenName = name;
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    MarkRow(partType, data != nullptr ? data->GetCustomPartIndex(partType, name) : -1);
}

void CustomizationPanel::RefreshRows()
{
    for (int32_t i = 0; m_allowedPartTypes != nullptr && i < m_allowedPartTypes->get_Count(); ++i)
    {
        const int32_t partType = m_allowedPartTypes->get_Item(i);
        MarkRow(partType, CollectibleProgress::GetSelectedCustomPart(partType));
    }
}

void CustomizationPanel::MarkRow(int32_t partType, int32_t chosenIndex)
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    rt::Array<PressButton*>* presses = get_gameObject()->GetComponentsInChildren<PressButton>(true);
    for (int32_t i = 0; data != nullptr && presses != nullptr && i < presses->Length(); ++i)
    {
        TE::GameObject* button = (*presses)[i]->get_gameObject();
        const int32_t index = data->GetCustomPartIndex(partType, button->get_name());
        TE::Transform* marker = button->get_transform()->Find(rt::StringNew(kChosenMarker));
        if (index >= 0 && TE::Object::op_Implicit(marker))
            marker->get_gameObject()->SetActive(index == chosenIndex);
    }
}

void CustomizationPanel::OnCustomPartApplied(int32_t partType, rt::String* name)
{
    m_chosenPartType = partType;
    m_appliedName = name;
}

void CustomizationPanel::OnCustomPartFirstUse(BasePart*)
{
    ++m_firstUses;
}

void CustomizationPanel::RegisterClass(rt::Image* image)
{
    using P = CustomizationPanel;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassOf<Singleton<CustomizationPanel>>();
    rt::ClassBuilder<P, Singleton<P>>(image, game::kGameNamespace, "CustomizationPanel",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_allowedPartTypes", &P::m_allowedPartTypes, H)
        .field("m_currentPartType", &P::m_currentPartType, H)
        .field("m_onClosed", &P::m_onClosed, H)
        .field("m_dragDistance", &P::m_dragDistance, H)
        .field("m_chosenPartType", &P::m_chosenPartType, H)
        .field("m_chosenName", &P::m_chosenName, H)
        .field("m_appliedName", &P::m_appliedName, H)
        .field("m_firstUses", &P::m_firstUses, H)
        .constructor<&P::Ctor>()
        .method<&P::Open>("Open")
        .method<&P::Close>("Close")
        .method<&P::RefreshRows>("RefreshRows");
}
