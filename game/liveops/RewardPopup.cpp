#include "game/liveops/RewardPopup.h"

#include "game/liveops/DailyChallengeBox.h"

#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameSession.h"
#include "platform/runtime/ClassBuilder.h"

void RewardPopup::Show(int32_t rewardKind, int32_t count, TorvoEngine::Vector3 position, rt::String* caption,
                       rt::String* valueText)
{
    // Nothing shows while the session is in mode 0 (or there is no session).
    GameSession* session = GameSession::IsInstantiated() ? GameSession::get_Instance() : nullptr;
    if (session == nullptr || session->get_Mode() == 0)
        return;
    auto* record = rt::NewObject<RewardPopupRecord>();
    record->m_rewardKind = rewardKind;
    record->m_count = count;
    record->m_position = position;
    record->m_caption = caption;
    record->m_valueText = valueText;
    Shown()->Add(record);
    // A box reward opens on the box-opening screen in front of the main camera.
    if (rewardKind >= 0 && rewardKind < static_cast<int32_t>(RewardBoxType::Count) && count >= 1)
    {
        TorvoEngine::Camera* camera = GameBehaviour::get_MainCamera();
        DailyChallengeBox::ShowRewardBox(rewardKind, count,
                                         TorvoEngine::Object::op_Implicit(camera) ? camera->get_transform() : nullptr,
                                         nullptr,
                                         RewardBoxSource{caption != nullptr ? caption : rt::StringNew(""),
                                                         valueText != nullptr ? valueText : rt::StringNew(""), 2});
    }
    TorvoEngine::Debug::Log(rt::StringNew(("RewardPopup: reward kind " + std::to_string(rewardKind) + " x" +
                                           std::to_string(count) + " " + rt::StringToUtf8(caption) + " " +
                                           rt::StringToUtf8(valueText))
                                              .c_str()));
}

rt::List<RewardPopupRecord*>* RewardPopup::Shown()
{
    if (s_shown == nullptr)
        s_shown = rt::NewObject<rt::List<RewardPopupRecord*>>();
    return s_shown;
}

void RewardPopup::RegisterClass(rt::Image* image)
{
    constexpr auto S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    using R = RewardPopupRecord;
    rt::ClassBuilder<R>(image, game::kGameNamespace, "RewardPopupRecord", rt::TypeAttr::Public)
        .field("m_rewardKind", &R::m_rewardKind, rt::FieldAttr::Public)
        .field("m_count", &R::m_count, rt::FieldAttr::Public)
        .field("m_position", &R::m_position, rt::FieldAttr::Public)
        .field("m_caption", &R::m_caption, rt::FieldAttr::Public)
        .field("m_valueText", &R::m_valueText, rt::FieldAttr::Public);
    rt::ClassBuilder<RewardPopup>(image, game::kGameNamespace, "RewardPopup", rt::TypeAttr::Public)
        .staticField("s_shown", &RewardPopup::s_shown, rt::FieldAttr::Private)
        .method<&RewardPopup::Show>("Show", S);
}
