#include "game/flow/BuildConfig.h"

#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "game/core/GameConstants.h"
#include "game/flow/FlowConstants.h"
#include "game/liveops/DeviceInfo.h"
#include "game/ui/ScreenServices.h"
#include "platform/runtime/lib/Text.h"

namespace
{
bool IsLabel(rt::String* text, const char* label)
{
    return text != nullptr && rt::StringToUtf8(text) == label;
}
} // namespace

BuildConfigData* BuildConfig::Data()
{
    if (m_data == nullptr)
        rt::RaiseNullReferenceException();
    return m_data;
}

void BuildConfig::ApplyConfigText(rt::String* text)
{
    m_data = BuildConfigData::FromJson(text);
    if (m_data == nullptr)
        rt::RaiseNullReferenceException();
}

void BuildConfig::Awake()
{
    SetAsPersistentInstance();
    auto* asset =
        TorvoEngine::Resources::Load<TorvoEngine::TextAsset>(rt::StringNew(game::kBuildConfigResource));
    ApplyConfigText(TorvoEngine::Deref(asset)->get_text());
    const std::string label = m_data->m_buildLabel ? rt::StringToUtf8(m_data->m_buildLabel) : std::string();
    TorvoEngine::Debug::Log(rt::StringNew(
        (std::string(game::kBuildLabelDecoration) + label + game::kBuildLabelDecoration).c_str()));
    if (!TorvoEngine::Object::RtIsNull(m_startupPrefab))
    {
        m_startupPrefab = TorvoEngine::Object::Instantiate<TorvoEngine::GameObject>(m_startupPrefab);
        m_startupPrefab->SetActive(true);
    }
    // The build options are read and the start-up prefab is in: the game's start-up has run, so a level
    // that wakes from now on sets itself up at once.
    GameStartup::MarkDone();
}

bool BuildConfig::IsText1Matching()
{
    return IsLabel(Data()->m_text1, game::kText1Label);
}
bool BuildConfig::IsText2Matching()
{
    return IsLabel(Data()->m_text2, game::kText2Label);
}
bool BuildConfig::IsText3Matching()
{
    return IsLabel(Data()->m_text3, game::kText3Label);
}
bool BuildConfig::IsDefaultPlatformVariant()
{
    return DeviceInfo::get_ActivePlatform() == 0;
}

void BuildConfig::RegisterClass(rt::Image* image)
{
    using B = BuildConfig;
    rt::ClassOf<Singleton<B>>();
    rt::ClassBuilder<B, Singleton<BuildConfig>>(image, game::kGameNamespace, "BuildConfig",
                                                rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_startupPrefab", &B::m_startupPrefab, rt::FieldAttr::Public)
        .field("m_data", &B::m_data, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&B::Ctor>()
        .method<&B::Awake>("Awake")
        .method<&B::get_AdsEnabled>("get_AdsEnabled")
        .method<&B::get_IsAnalyticsEnabled>("get_IsAnalyticsEnabled")
        .method<&B::get_Option04>("get_Option04")
        .method<&B::get_Option05>("get_Option05")
        .method<&B::get_Option06>("get_Option06")
        .method<&B::get_Option07>("get_Option07")
        .method<&B::get_Text1>("get_Text1")
        .method<&B::get_ServicesProfile>("get_ServicesProfile")
        .method<&B::get_BuildLabel>("get_BuildLabel")
        .method<&B::get_AppVersion>("get_AppVersion")
        .method<&B::get_Text3>("get_Text3")
        .method<&B::get_Option08>("get_Option08")
        .method<&B::get_Option09>("get_Option09")
        .method<&B::get_Option10>("get_Option10")
        .method<&B::get_Option12>("get_Option12")
        .method<&B::get_Option13>("get_Option13")
        .method<&B::get_Option02>("get_Option02")
        .method<&B::DisableOptions2And11>("DisableOptions2And11")
        .method<&B::IsText1Matching>("IsText1Matching")
        .method<&B::IsText2Matching>("IsText2Matching")
        .method<&B::IsText3Matching>("IsText3Matching")
        .method<&B::IsDefaultPlatformVariant>("IsDefaultPlatformVariant",
                                              rt::MethodAttr::Public | rt::MethodAttr::Static);
}
