#include "game/vehicle/level/DefaultLevelMode.h"

#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/ui/InGameMenu.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void DefaultLevelMode::StartRunningCopy()
{
    DestroyRunningContraption();
    Contraption* proto = m_contraptionProto;
    if (!TE::Object::op_Implicit(proto))
        return;
    auto* copy =
        rt::Cast<TE::GameObject>(TE::Object::Instantiate(static_cast<TE::Object*>(proto->get_gameObject())));
    Contraption* running = TE::Object::op_Implicit(copy) ? copy->GetComponent<Contraption>() : nullptr;
    proto->get_gameObject()->SetActive(false);
    if (!TE::Object::op_Implicit(running))
        return;
    copy->SetActive(true);
    m_contraptionRunning = running;
    running->AssembleForRun();
}

void DefaultLevelMode::ShowProto()
{
    DestroyRunningContraption();
    if (TE::Object::op_Implicit(m_contraptionProto))
        m_contraptionProto->get_gameObject()->SetActive(true);
}

int32_t DefaultLevelMode::ResolveStateOverride(int32_t current, int32_t requested)
{
    LevelManager* level = TE::Deref(m_levelManager);
    switch (requested)
    {
    case LevelState::Building:
        GameTime::SetPaused(false);
        level->ResetLevelObjects();
        ShowProto();
        return requested;
    case LevelState::PreviewStart:
        level->m_previewSpeed = 1.0f;
        level->m_previewWaitTimer = 0.0f;
        return requested;
    case LevelState::PreviewFlight:
        level->m_previewWaitTimer = 0.0f;
        level->ResetLevelObjects();
        return requested;
    case LevelState::BuildOverlay:
    case LevelState::RunOverlay:
        level->m_overlayFlag = false;
        if (requested == LevelState::RunOverlay)
            GameTime::SetPaused(true);
        return requested;
    case LevelState::Running:
    {
        GameTime::SetPaused(false);
        level->set_TimerValue(0.0f);
        level->set_RunTimerStarted(false);
        level->get_AchievedGoals()->Clear();
        StartRunningCopy();
        BasePart* key = TE::Object::op_Implicit(m_contraptionRunning)
                            ? m_contraptionRunning->FindPartOfType10()
                            : nullptr;
        level->set_RunStartPoint(TE::Object::op_Implicit(key) ? key->get_transform()->get_position()
                                                              : TE::Vector3{0, 0, 0});
        return requested;
    }
    case LevelState::Resume:
        GameTime::SetPaused(false);
        if (current == LevelState::Building || current == LevelState::BuildPaused)
            return LevelState::Building;
        if (current == LevelState::OtherMode20)
            return LevelState::OtherMode20;
        if (current == LevelState::OtherMode21 && !level->get_Completed())
            return LevelState::Running;
        return level->get_Completed() ? LevelState::Completed : LevelState::Running;
    case LevelState::Completed:
        if (InGameMenu* menu = level->get_InGameMenu();
            TE::Object::op_Implicit(menu) && TE::Object::op_Implicit(menu->m_toggleObject))
            menu->m_toggleObject->SetActive(false);
        level->PlayCompletionSounds();
        return requested;
    case LevelState::RunPaused:
    case LevelState::BuildPaused:
    case LevelState::Snapshot:
        GameTime::SetPaused(true);
        return requested;
    case LevelState::StockIntro:
    {
        GameTime::SetPaused(false);
        rt::List<rt::Object*>* intro = level->get_DemoEntries();
        intro->Clear();
        if (BuildModeController* build = level->get_BuildModeController(); TE::Object::op_Implicit(build))
            for (int32_t i = 0; i < build->get_ExtraEntries()->get_Count(); ++i)
                intro->Add(build->get_ExtraEntries()->get_Item(i));
        level->set_DemoIndex(-1);
        level->set_DemoTimer(0.0f);
        return requested;
    }
    default:
        return requested;
    }
}

int32_t DefaultLevelMode::GetPartCountOverride(int32_t partType)
{
    LevelManager* level = TE::Deref(m_levelManager);
    int32_t count = 0;
    for (int32_t i = 0; i < level->m_partCounts->get_Count(); ++i)
        if (level->m_partCounts->get_Item(i)->m_partType == partType)
        {
            count = level->m_partCounts->get_Item(i)->m_count;
            break;
        }
    if (!level->m_stockIntroLevel)
        return count;
    if (!level->m_skipGlobalPartGrants)
        count += GameProgress::GetPartTotal(partType);
    if (GameSession::IsInstantiated())
        count += GameProgress::GetModePartTotal(GameSession::get_Instance()->GetCurrentLevelName(), partType);
    return count;
}

void DefaultLevelMode::RegisterClass(rt::Image* image)
{
    using D = DefaultLevelMode;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<D, LevelGameMode>(image, game::kGameNamespace, "DefaultLevelMode", rt::TypeAttr::Public)
        .constructor<&D::Ctor>()
        .method<&D::ResolveStateOverride>("ResolveState", V)
        .method<&D::GetPartCountOverride>("GetPartCount", V)
        .method<&D::StartRunningCopy>("StartRunningCopy")
        .method<&D::ShowProto>("ShowProto");
}
