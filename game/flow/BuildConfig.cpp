/*
 * Turns the build-configuration text into the record held in m_data and answers questions about
 * the build from it. Awake sets the order: the instance becomes persistent, the text is parsed,
 * the label is logged, the start-up prefab is instantiated, and only then is start-up marked done.
 * The label tests read the record through Data(), so calling one before the record is in raises a
 * null-reference error. The platform test is static and needs no record.
 */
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
// A missing text matches no label, not even an empty one, and the null test must come before the
// conversion. The comparison is exact, so case and surrounding spaces count.
bool IsLabel(rt::String* text, const char* label)
{
    return text != nullptr && rt::StringToUtf8(text) == label;
}
} // namespace

// Raises instead of returning null, so callers can dereference the result without a test of their
// own.
BuildConfigData* BuildConfig::Data()
{
    if (m_data == nullptr)
        rt::RaiseNullReferenceException();
    return m_data;
}

void BuildConfig::ApplyConfigText(rt::String* text)
{
    // The field is assigned before the test, so a failed parse also replaces a record read
    // earlier.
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
    // The record can be used directly here because ApplyConfigText raises when there is none. The
    // label itself may be absent; then only the two decorations are logged.
    const std::string label = m_data->m_buildLabel ? rt::StringToUtf8(m_data->m_buildLabel) : std::string();
    TorvoEngine::Debug::Log(rt::StringNew(
        (std::string(game::kBuildLabelDecoration) + label + game::kBuildLabelDecoration).c_str()));
    if (!TorvoEngine::Object::RtIsNull(m_startupPrefab))
    {
        // From here on the field holds the live instance instead of the prefab, so SetActive acts
        // on the copy and not on the asset.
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
    // Platform number 0 counts as the default; the answer comes from DeviceInfo, not from the
    // configuration.
    return DeviceInfo::get_ActivePlatform() == 0;
}

void BuildConfig::RegisterClass(rt::Image* image)
{
    using B = BuildConfig;
    rt::ClassOf<Singleton<B>>();
    rt::ClassBuilder<B, Singleton<BuildConfig>>(image, game::kGameNamespace, "BuildConfig",
                                                rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_startupPrefab, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_data, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, get_AdsEnabled)
        .TORVO_RT_METHOD(B, get_IsAnalyticsEnabled)
        .TORVO_RT_METHOD(B, get_Option04)
        .TORVO_RT_METHOD(B, get_Option05)
        .TORVO_RT_METHOD(B, get_Option06)
        .TORVO_RT_METHOD(B, get_Option07)
        .TORVO_RT_METHOD(B, get_Text1)
        .TORVO_RT_METHOD(B, get_ServicesProfile)
        .TORVO_RT_METHOD(B, get_BuildLabel)
        .TORVO_RT_METHOD(B, get_AppVersion)
        .TORVO_RT_METHOD(B, get_Text3)
        .TORVO_RT_METHOD(B, get_Option08)
        .TORVO_RT_METHOD(B, get_Option09)
        .TORVO_RT_METHOD(B, get_Option10)
        .TORVO_RT_METHOD(B, get_Option12)
        .TORVO_RT_METHOD(B, get_Option13)
        .TORVO_RT_METHOD(B, get_Option02)
        .TORVO_RT_METHOD(B, DisableOptions2And11)
        .TORVO_RT_METHOD(B, IsText1Matching)
        .TORVO_RT_METHOD(B, IsText2Matching)
        .TORVO_RT_METHOD(B, IsText3Matching)
        .TORVO_RT_METHOD(B, IsDefaultPlatformVariant,
                                              rt::MethodAttr::Public | rt::MethodAttr::Static);
}
