/*
 * Fills a dialog's title and two count lines from localised entries, shows a figure or a
 * substitute object, and plays an effect after closing. Awake finds the text meshes and must run
 * before Setup, which writes through them, stores the second count and unlocks the dialog.
 * CloseBody hands that stored count to the effect, which runs on another object because the dialog
 * destroys itself.
 */
#include "game/vehicle/level/RewardDialog.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/level/SnapshotCamera.h"
#include "game/liveops/RewardHelpers.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/TextMeshHelper.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

void RewardDialog::Ctor()
{
    DialogWindow::Ctor();
}

rt::String* RewardDialog::FormatEntry(rt::String* key, int32_t number)
{
    LocalizationManager* localization = TE::Deref(LocalizationManager::get_Instance());
    LocalizationEntry* entry = localization->GetEntry(key, nullptr);
    // A missing entry, or an entry without text, gives an empty string instead of failing.
    std::string text = entry != nullptr && entry->m_text != nullptr ? rt::StringToUtf8(entry->m_text) : std::string();
    const std::string value = std::to_string(number);
    // The search resumes behind the inserted digits, so they are not scanned again: "{0} of {0}"
    // with 12 first becomes "12 of {0}", the next search starts at index 2, finds the mark at 6
    // and yields "12 of 12".
    for (size_t at = text.find("{0}"); at != std::string::npos; at = text.find("{0}", at + value.size()))
        text.replace(at, 3, value);
    return rt::StringNew(text.c_str());
}

void RewardDialog::Awake()
{
    DialogWindow::Awake();
    TE::Transform* content = get_transform()->Find(rt::StringNew(kContentName));
    auto texts = [&](const char* name) -> rt::Array<TE::TextMesh*>*
    {
        // A missing content object or child leaves just its own array null; the other names are
        // still looked up.
        TE::Transform* child = reward_helpers::Alive(content) ? content->Find(rt::StringNew(name)) : nullptr;
        return reward_helpers::Alive(child) ? child->GetComponentsInChildren<TE::TextMesh>() : nullptr;
    };
    m_titleTexts = texts(kTitleName);
    m_firstCountTexts = texts(kFirstCountName);
    m_secondCountTexts = texts(kSecondCountName);
    const int32_t number = GameProgress::GetInt(rt::StringNew(kRewardNumberKey), 0, GameProgress::kLocal, nullptr);
    TextMeshHelper::SetTextOnAll(m_titleTexts, FormatEntry(m_titleKey, number - 1), false);
}

void RewardDialog::Setup(int32_t look, int32_t firstCount, int32_t secondCount)
{
    // Only the second count decides the effect on closing; the first is shown and not kept.
    m_rewardCount = secondCount;
    TextMeshHelper::SetTextOnAll(m_firstCountTexts, FormatEntry(m_firstCountKey, firstCount), false);
    TextMeshHelper::SetTextOnAll(m_secondCountTexts, FormatEntry(m_secondCountKey, secondCount), false);
    // Wrapping comes after the texts are set because it works on what the meshes already hold.
    TextLocalization::WrapTextOnAll(m_firstCountTexts, kLineLength);
    TextLocalization::WrapTextOnAll(m_secondCountTexts, kLineLength);
    if (look == -1)
    {
        // The figure may be absent when there is no reward, whereas the other branch dereferences
        // it and needs it assigned.
        if (reward_helpers::Alive(m_rewardAnimation))
            m_rewardAnimation->get_gameObject()->SetActive(false);
        reward_helpers::SetActive(m_noRewardObject, true);
    }
    else
    {
        SkeletonAnimation* figure = TE::Deref(m_rewardAnimation);
        figure->get_gameObject()->SetActive(true);
        reward_helpers::SetActive(m_noRewardObject, false);
        // The look number is itself the skin's name, so look 3 selects skin "3". It is set before
        // Initialize so that the forced initialisation can pick it up, and the animation is set
        // afterwards on the initialised figure.
        figure->initialSkinName = rt::Int32ToString(look);
        figure->Initialize(true);
        figure->SetAnimation(0, rt::StringNew(kFigureAnimation), true);
        figure->UpdateState(TE::Time::get_deltaTime());
    }
    SetLocked(false);
}

// Each call switches one state object on and the other off, and the stored flag decides whether
// CloseBody does anything.
void RewardDialog::SetLocked(bool locked)
{
    m_locked = locked;
    reward_helpers::SetActive(m_openStateObject, locked);
    reward_helpers::SetActive(m_closedStateObject, !locked);
}

void RewardDialog::CloseBody()
{
    if (m_locked)
        return;
    DialogWindow::CloseBody();
    // The runner hosts the coroutine because one started on this dialog would stop when its object
    // is destroyed below. The effect is static and takes the count by value, so it needs nothing
    // from the dialog afterwards.
    if (m_rewardCount > 0)
        TE::Deref(CoroutineRunner::get_Instance())->StartCoroutine(RewardEffect(m_rewardCount));
    TE::Object::Destroy(get_gameObject());
}

rt::Iterator RewardDialog::RewardEffect(int32_t count)
{
    auto* effect = rt::NewObject<TE::GameObject>(rt::StringNew(kEffectObjectName));
    effect->get_transform()->set_position(TE::Vector3{0.0f, 0.0f, 0.0f});
    // A count of 80 becomes 50 and 20 stays 20; the same clamped number is passed on as both the
    // integer and the float argument.
    const int32_t clamped = count < kEffectMinCount ? kEffectMinCount : count > kEffectMaxCount ? kEffectMaxCount : count;
    TE::Deref(SnapshotCamera::get_Instance())->PlayRewardEffect(effect, clamped, static_cast<float>(clamped));
    co_yield rt::NewObject<TE::WaitForSeconds>(kEffectSeconds);
    if (reward_helpers::Alive(effect))
        TE::Object::Destroy(effect);
}

// CloseBody is registered as the virtual method "Close", so a lookup by name has to use that name.
void RewardDialog::RegisterClass(rt::Image* image)
{
    using D = RewardDialog;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t Priv = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<D, DialogWindow>(image, game::kGameNamespace, "RewardDialog",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_titleKey, Pub)
        .TORVO_RT_FIELD(D, m_firstCountKey, Pub)
        .TORVO_RT_FIELD(D, m_secondCountKey, Pub)
        .TORVO_RT_FIELD(D, m_closedStateObject, Pub)
        .TORVO_RT_FIELD(D, m_openStateObject, Pub)
        .TORVO_RT_FIELD(D, m_rewardAnimation, Pub)
        .TORVO_RT_FIELD(D, m_noRewardObject, Pub)
        .TORVO_RT_FIELD(D, m_titleTexts, Priv)
        .TORVO_RT_FIELD(D, m_firstCountTexts, Priv)
        .TORVO_RT_FIELD(D, m_secondCountTexts, Priv)
        .TORVO_RT_FIELD(D, m_locked, Priv)
        .TORVO_RT_FIELD(D, m_rewardCount, Priv)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, Setup)
        .TORVO_RT_METHOD(D, SetLocked)
        .method<&D::CloseBody>("Close", V)
        .TORVO_RT_METHOD(D, RewardEffect, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(D, FormatEntry, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
