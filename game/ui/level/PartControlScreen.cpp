/*
 * Prepares the controls for a running vehicle, once, in Start. MatchButtons pairs buttons with
 * part groups and passes the result on through the buttons themselves: their order and enabled
 * state are what the bar's sort and layout then read. After that Start switches the mode controls
 * and hides the special ones, and a coroutine lays the mode row out again at the end of the frame,
 * when those switches are done.
 */
#include "game/ui/level/PartControlScreen.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/level/LevelManager.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/liveops/DeviceInfo.h"
#include "game/ui/ChildLayouts.h"
#include "game/ui/level/HudNeighbours.h"
#include "game/ui/level/PartButton.h"
#include "game/ui/level/PartButtonBar.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void PartControlScreen::Ctor()
{
    GameBehaviour::Ctor();
    m_modeControls = rt::NewArray<TE::GameObject*>(3);
}

int32_t PartControlScreen::GetButtonPartType(int32_t partType)
{
    return Contraption::GroupKeyOfType(partType);
}

// Half the count, rounded up: 4 gives 2, 5 gives 3 and 0 gives 0.
float PartControlScreen::DefaultOrder(int32_t available)
{
    return static_cast<float>(available) * 0.5f + (available % 2 != 0 ? 0.5f : 0.0f);
}

// Null groups are allowed: the live buttons are then all disabled, and the bar is still sorted.
void PartControlScreen::MatchButtons(rt::List<PartGroup*>* groups)
{
    rt::Frame frame;
    if (!TE::Object::op_Implicit(m_buttonBar))
        return;
    rt::List<PartButton*>* buttons = m_buttonBar->get_Buttons();
    int32_t available = 0;
    for (int32_t i = 0; i < buttons->get_Count(); ++i)
    {
        PartButton* button = buttons->get_Item(i);
        if (!TE::Object::op_Implicit(button))
            continue;
        // The refresh comes first because it may set the enabled state itself; the SetPartsEnabled
        // call below then has the last word in this pass.
        button->RefreshState();
        if (LevelSwitchSync* sync = button->get_SwitchSync(); TE::Object::op_Implicit(sync))
            sync->Refresh();
        bool present = false;
        for (int32_t j = 0; groups != nullptr && j < groups->get_Count(); ++j)
        {
            PartGroup* group = groups->get_Item(j);
            // Only the group's type is normalised. The button's own type is compared as it stands,
            // so it has to be set to the normalised value or it will not match.
            if (GetButtonPartType(group->m_typeKey) != button->m_partType ||
                group->m_facing != button->m_groupIndex)
                continue;
            // The order is given even when the group is empty, and it also restarts the button's
            // refresh timer: group 3 sets it to 0.03 s. A button without a matching group keeps
            // its earlier order.
            button->SetOrder(static_cast<float>(j));
            present = group->m_count > 0;
            break;
        }
        button->SetPartsEnabled(present);
        if (present)
            ++available;
    }
    // Runs after the loop because the layout inside SortButtons counts the enabled buttons, and
    // the default order needs the final count.
    m_buttonBar->SortButtons(rt::NewObject<ButtonOrderComparer>(DefaultOrder(available)));
}

void PartControlScreen::SetActive(TE::GameObject* object, bool active)
{
    if (TE::Object::op_Implicit(object))
        object->SetActive(active);
}

void PartControlScreen::Start()
{
    rt::Frame frame;
    auto* level = rt::As<LevelManager>(get_LevelController());
    // Without a game mode or a live running vehicle the buttons are not matched and stay as they
    // are.
    if (TE::Object::op_Implicit(level) && level->m_gameMode != nullptr)
        if (Contraption* running = level->get_ContraptionRunning(); TE::Object::op_Implicit(running))
            MatchButtons(running->get_PartGroups());
    const bool alternative =
        TE::Object::op_Implicit(level) && rt::As<CakeRaceMode>(level->get_GameModeData()) != nullptr;
    // The debug controls stay only in debug-option builds in the normal mode while the level's mode
    // flag is off.
    BuildConfig* config = BuildConfig::get_Instance();
    const bool debugBuild =
        !TE::Object::RtIsNull(config) && config->m_data != nullptr && config->get_Option04();
    const bool modeFlag = TE::Object::op_Implicit(level) && level->m_modeFlag;
    // The debug, editor and platform controls are just switched off here, not on, so one that
    // starts inactive stays inactive.
    if (!(debugBuild && !alternative && !modeFlag))
    {
        SetActive(m_debugControlA, false);
        SetActive(m_debugControlB, false);
    }
    if (alternative || !TE::Application::get_isEditor())
        SetActive(m_editorControl, false);
    if (m_modeControls != nullptr)
        for (int32_t i = 0; i < m_modeControls->Length() && i < 3; ++i)
            SetActive((*m_modeControls)[i], i == 1 ? alternative : !alternative);
    StartCoroutine(RelayoutAtEndOfFrame());
    if (!TE::Application::get_isEditor() && DeviceInfo::get_ActivePlatform() != 0)
        SetActive(m_platformControl, false);
}

// The checks come after the wait because the objects may be gone by the end of the frame. The
// first control serves as the way to the row: its parent can be reached even when the control
// itself was switched off.
rt::Iterator PartControlScreen::RelayoutAtEndOfFrame()
{
    co_yield rt::NewObject<TE::WaitForEndOfFrame>();
    // The row of the mode controls lays its children out again, now that the start has switched them.
    if (m_modeControls == nullptr || m_modeControls->Length() == 0 ||
        !TE::Object::op_Implicit((*m_modeControls)[0]))
        co_return;
    TE::Transform* row = (*m_modeControls)[0]->get_transform()->get_parent();
    if (!TE::Object::op_Implicit(row))
        co_return;
    if (auto* grid = row->get_gameObject()->GetComponent<layout::GridLayout>(); TE::Object::op_Implicit(grid))
        grid->Layout();
}

// The six public fields are the screen's references. DefaultOrder, SetActive and the coroutine are
// not registered.
void PartControlScreen::RegisterClass(rt::Image* image)
{
    using S = PartControlScreen;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "PartControlScreen",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_debugControlA, Stored)
        .TORVO_RT_FIELD(S, m_debugControlB, Stored)
        .TORVO_RT_FIELD(S, m_editorControl, Stored)
        .TORVO_RT_FIELD(S, m_platformControl, Stored)
        .TORVO_RT_FIELD(S, m_modeControls, Stored)
        .TORVO_RT_FIELD(S, m_buttonBar, Stored)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, get_ButtonBar)
        .TORVO_RT_METHOD(S, GetButtonPartType, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(S, MatchButtons);
}
