/*
 * Counts how often the rating prompt wakes and periodically shows a localised alert, ends
 * achievement triggers that have nothing left to report, and fits a camera's view to the screen's
 * aspect. The prompt's count and rated flag live in GameProgress: Awake reads both and starts the
 * delayed routine that leads to the alert, while the button handler sets the flag that stops later
 * prompts. The achievement trigger and the letterbox work independently of the prompt and of each
 * other.
 */
#include "game/ui/menus/RatePrompt.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/level/KeyedDataTable.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/RateAppAlert.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/ExternalLinks.h"
#include "game/ui/LocalizationManager.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// Awake and OnButtonPressed must pass the same store number, since the flag written by one is read
// by the other.
constexpr int32_t kPromptStore = 1;
// The alert's four texts, by their localisation keys.
constexpr const char* kTextKeys[4] = {"RATE_TITLE", "RATE_MESSAGE", "RATE_BUTTON", "RATE_CANCEL"};

// Falls back to the key itself when the localisation manager, the entry or its text is absent, so
// the result is never a null text.
rt::String* PromptText(const char* key)
{
    LocalizationManager* texts = Singleton<LocalizationManager>::get_Instance();
    if (TE::Object::RtIsNull(texts))
        return rt::StringNew(key);
    LocalizationEntry* entry = texts->GetEntry(rt::StringNew(key), texts->get_CurrentLanguage());
    return entry != nullptr && entry->m_text != nullptr ? entry->m_text : rt::StringNew(key);
}
} // namespace

// A set rated flag ends this before the count is touched. Otherwise the count rises by one per
// run: if kStartsPerPrompt were 3, two runs would store 1 and 2, and the third would start the
// prompt and store 0.
void RatePrompt::Awake()
{
    SetAsPersistentInstance();
    if (GameProgress::GetBool(rt::StringNew(kRatedKey), false, kPromptStore, nullptr))
        return;
    const int32_t starts = GameProgress::GetInt(rt::StringNew(kCounterKey), 0, kPromptStore, nullptr) + 1;
    if (starts >= kStartsPerPrompt)
    {
        StartCoroutine(ShowPromptRoutine());
        GameProgress::SetInt(rt::StringNew(kCounterKey), 0, kPromptStore);
    }
    else
        GameProgress::SetInt(rt::StringNew(kCounterKey), starts, kPromptStore);
}

rt::Iterator RatePrompt::ShowPromptRoutine()
{
    co_yield rt::NewObject<TE::WaitForSeconds>(1.0f);
    rt::String* title = PromptText(kTextKeys[0]);
    rt::String* message = PromptText(kTextKeys[1]);
    rt::String* rating = PromptText(kTextKeys[2]);
    rt::String* cancel = PromptText(kTextKeys[3]);
    if (DeviceInfo::get_ActivePlatform() != 0)
        co_return;
    // The instance is fetched again after the wait, so the alert runs only on a singleton that
    // still exists.
    RatePrompt* live = get_Instance();
    if (!TE::Object::RtIsNull(live))
        live->ShowAlert(title, message, rating, cancel);
}

void RatePrompt::ShowAlert(rt::String* title, rt::String* message, rt::String* rating, rt::String* cancel)
{
    if (TE::Application::get_isEditor())
        return;
    const std::string name = rt::StringToUtf8(get_gameObject()->get_name());
    // The converted strings are temporaries that die when this statement ends, so the pointers are
    // valid only during the call.
    ShowRateAppAlert(rt::StringToUtf8(title).c_str(), rt::StringToUtf8(message).c_str(),
                     rt::StringToUtf8(rating).c_str(), rt::StringToUtf8(cancel).c_str(), name.c_str());
}

void RatePrompt::OnButtonPressed(rt::String* index)
{
    if (rt::StringEquals(index, rt::StringNew(kRatingIndex)))
        ExternalLinks::Open(kRatingLink);
    // Set for whichever button was pressed, so declining also ends the prompts for good.
    GameProgress::SetBool(rt::StringNew(kRatedKey), true, kPromptStore);
}

void RatePrompt::RegisterClass(rt::Image* image)
{
    using R = RatePrompt;
    rt::ClassOf<Singleton<R>>();
    rt::ClassBuilder<R, Singleton<R>>(image, game::kGameNamespace, "RatePrompt", rt::TypeAttr::Public)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Awake)
        .TORVO_RT_METHOD(R, ShowPromptRoutine)
        .TORVO_RT_METHOD(R, ShowAlert)
        .TORVO_RT_METHOD(R, OnButtonPressed);
}

void AchievementTrigger::Ctor()
{
    MonoBehaviour::Ctor();
    m_achievementId = nullptr;
}

void AchievementTrigger::Awake()
{
    if (DeviceInfo::get_ActivePlatform() != 0)
    {
        TE::Object::Destroy(get_gameObject());
        return;
    }
    KeyedDataTable* table = Singleton<KeyedDataTable>::get_Instance();
    // The trigger survives only with a table, an id and an entry not yet completed. The order
    // matters: the null tests must precede the lookup that uses both.
    if (!TE::Object::RtIsNull(table) && m_achievementId != nullptr &&
        !table->GetOrDefault(m_achievementId)->m_completed)
        return;
    TE::Object::Destroy(get_gameObject());
}

void AchievementTrigger::OnTriggerEnter(TE::Collider* other)
{
    if (!TE::Object::op_Implicit(other))
        return;
    // Only a part on the collider's own object counts; parents are not searched.
    BasePart* part = other->get_gameObject()->GetComponent<BasePart>();
    if (!TE::Object::op_Implicit(part) || part->m_partType != kCorePartType ||
        DeviceInfo::get_ActivePlatform() != 0)
        return;
    if (AchievementManager* manager = AchievementManager::get_Instance(); !TE::Object::RtIsNull(manager))
        manager->ReportProgress(m_achievementId, 100.0);
}

void AchievementTrigger::RegisterClass(rt::Image* image)
{
    using T = AchievementTrigger;
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "AchievementTrigger",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_achievementId, rt::FieldAttr::Public)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Awake)
        .TORVO_RT_METHOD(T, OnTriggerEnter);
}

void ViewportLetterbox::Ctor()
{
    MonoBehaviour::Ctor();
    // Zero differs from the aspect of any real screen, so the first Update does the fitting.
    m_lastAspect = 0.0f;
}

void ViewportLetterbox::Update()
{
    // Both sizes are cast first because integer division would drop the fraction.
    const float aspect =
        static_cast<float>(TE::Screen::get_width()) / static_cast<float>(TE::Screen::get_height());
    if (aspect == m_lastAspect)
        return;
    m_lastAspect = aspect;
    TE::Camera* camera = get_gameObject()->GetComponent<TE::Camera>();
    if (!TE::Object::op_Implicit(camera))
        return;
    if (aspect >= kAspect)
    {
        camera->set_rect(TE::Rect{0.0f, 0.0f, 1.0f, 1.0f});
        return;
    }
    TE::Rect rect = camera->get_rect();
    // Height comes from the aspect alone, so repeated changes don't accumulate. At three quarters
    // of kAspect, height is 0.75 and y is 0.125, leaving equal bands above and below; x and width
    // keep their values.
    rect.height = aspect / kAspect;
    rect.y = (1.0f - rect.height) * 0.5f;
    camera->set_rect(rect);
}

void ViewportLetterbox::RegisterClass(rt::Image* image)
{
    using V = ViewportLetterbox;
    rt::ClassBuilder<V, TE::MonoBehaviour>(image, game::kGameNamespace, "ViewportLetterbox",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(V, m_lastAspect, rt::FieldAttr::Private)
        .constructor<&V::Ctor>()
        .TORVO_RT_METHOD(V, Update);
}

void RegisterRatePromptClasses(rt::Image* image)
{
    RatePrompt::RegisterClass(image);
    AchievementTrigger::RegisterClass(image);
    ViewportLetterbox::RegisterClass(image);
}
