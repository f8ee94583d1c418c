/*
 * Chooses a crash reporting app id and secret for the build and starts the shared native reporter
 * with them. CrashReporterSpawner makes a lasting copy of its prefab, CrashReporterSetup writes
 * the chosen pair into the CrashReportClient on its own object, and the client's Start hands them
 * to the reporter. Start reads the fields that CrashReporterSetup::Awake fills, so that Awake has
 * to run first. An empty app id means no reporting, and each of these steps stops on it.
 */
#include "game/services/CrashReporterSetup.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/core/GameConstants.h"
#include "game/core/Singleton.h"
#include "game/flow/BuildConfig.h"
#include "game/liveops/DeviceInfo.h"
#include "platform/crashreport/CrashReporter.h"
#include "platform/runtime/ClassBuilder.h"

namespace crash_reporter_setup
{
// Parallel to kSecretSettings: one index from PairIndex picks from both, so their entries must
// stay in the same order.
constexpr const char* kAppIds[2] = {"torvo-crash-3f61a2", "torvo-crash-lite-8d04c7"};
// Names of environment variables, looked up when GetSecret runs; the values are not held here.
constexpr const char* kSecretSettings[2] = {"TORVO_CRASH_REPORT_SECRET", "TORVO_CRASH_REPORT_SECRET_LITE"};

// Which of the two pairs the build takes: 0 or 1, or -1 for none.
int PairIndex()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    if (TorvoEngine::Object::RtIsNull(config))
        return -1;
    // Platform 0 always gets a pair, with get_Option10 choosing which. Platform 1 gets one just
    // when get_Option02 is on: with it on and get_Option10 off the answer is 1, with it off the
    // answer is -1 whatever get_Option10 says.
    switch (DeviceInfo::get_ActivePlatform())
    {
    case 0:
        return config->get_Option10() ? 0 : 1;
    case 1:
        return config->get_Option02() ? (config->get_Option10() ? 0 : 1) : -1;
    default:
        return -1;
    }
}

std::string Utf8(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : std::string();
}
} // namespace crash_reporter_setup

void CrashReportClient::Start()
{
    auto& client = crashreport::CrashReporter::Shared();
    const std::string appId = crash_reporter_setup::Utf8(m_appId);
    // The reporter is shared by the whole process, so a second client leaves the running one and
    // its settings untouched.
    if (appId.empty() || client.IsStarted())
        return;
    client.SetAppId(appId);
    client.SetSecret(crash_reporter_setup::Utf8(m_secret));
    const std::filesystem::path folder =
        std::filesystem::path(crash_reporter_setup::Utf8(DeviceInfo::get_PersistentDataPath())) / "CrashReports";
    // The id and secret are set before this call, and the reports folder lies under the persistent
    // data path.
    client.Start(folder.string());
}

void CrashReportClient::ReportException(rt::String* message, rt::String* stack)
{
    // Needs no client instance, as it goes to the shared reporter; a null message or stack is
    // passed as an empty text.
    crashreport::CrashReporter::Shared().Report("exception", crash_reporter_setup::Utf8(message),
                                                crash_reporter_setup::Utf8(stack));
}

rt::String* CrashReporterSetup::GetAppId()
{
    const int pair = crash_reporter_setup::PairIndex();
    // No pair gives an empty string rather than null, which is what the callers test for.
    return rt::StringNew(pair < 0 ? "" : crash_reporter_setup::kAppIds[pair]);
}

rt::String* CrashReporterSetup::GetSecret()
{
    const int pair = crash_reporter_setup::PairIndex();
    // The check on pair comes first so that -1 never indexes the array. An unset variable gives an
    // empty secret, which does not stop the client: Start tests the app id alone.
    const char* secret = pair < 0 ? nullptr : std::getenv(crash_reporter_setup::kSecretSettings[pair]);
    return rt::StringNew(secret != nullptr ? secret : "");
}

void CrashReporterSetup::Awake()
{
    if (crash_reporter_setup::Utf8(GetAppId()).empty())
        return;
    TorvoEngine::GameObject* object = get_gameObject();
    // The client must sit on the same object as this component; without one, nothing is renamed or
    // set.
    auto* client = object->GetComponent<CrashReportClient>();
    if (TorvoEngine::Object::RtIsNull(client))
        return;
    object->set_name(rt::StringNew(kClientObjectName));
    client->set_AppId(GetAppId());
    client->set_Secret(GetSecret());
}

void CrashReporterSpawner::Awake()
{
    if (crash_reporter_setup::Utf8(CrashReporterSetup::GetAppId()).empty())
        return;
    // Tested after the app id, so a build without reporting never touches the prefab.
    if (TorvoEngine::Object::RtIsNull(m_prefab))
        return;
    TorvoEngine::Object* copy = TorvoEngine::Object::Instantiate(m_prefab);
    // The copy is marked to outlive scene loads, not the prefab it came from.
    TorvoEngine::Object::DontDestroyOnLoad(copy);
}

void CrashReportClient::RegisterClass(rt::Image* image)
{
    using C = CrashReportClient;
    // Both values are registered as fields, but m_secret as private, so its registered way in is
    // set_Secret.
    rt::ClassBuilder<C, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "CrashReportClient",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_appId, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_secret, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(C, set_AppId)
        .TORVO_RT_METHOD(C, set_Secret)
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, ReportException, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

void CrashReporterSetup::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    using C = CrashReporterSetup;
    rt::ClassBuilder<C, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "CrashReporterSetup",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(C, GetAppId, S)
        .TORVO_RT_METHOD(C, GetSecret, S)
        .TORVO_RT_METHOD(C, Awake);
}

void CrashReporterSpawner::RegisterClass(rt::Image* image)
{
    using C = CrashReporterSpawner;
    rt::ClassBuilder<C, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "CrashReporterSpawner",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_prefab, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(C, Awake);
}
