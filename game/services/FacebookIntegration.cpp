/*
 * Connects the game to the social client: it starts and pumps the client, passes its answers on as
 * static events or one-time callbacks, and reports logins and logouts to analytics. Client
 * requests capture no instance; each answer looks up the live one and is dropped when there is
 * none. Login goes to the client directly, while Logout first checks the connection and acts in
 * the check's callback. Callers asking for names are gathered in two separate lists, one per
 * query, and each list is emptied by the first answer with fields.
 */
#include "game/services/FacebookIntegration.h"

#include <string>

#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/services/AnalyticsEvents.h"
#include "platform/runtime/ClassBuilder.h"

namespace facebook_integration
{
// The live instance the client's answers go to (none after it is destroyed).
FacebookIntegration* Live()
{
    FacebookIntegration* self = Singleton<FacebookIntegration>::s_instance;
    return TorvoEngine::Object::RtIsNull(self) ? nullptr : self;
}

// A missing field becomes an empty string, so callbacks need no null check for it.
rt::String* Text(const social::ProfileFields& fields, const char* key)
{
    const auto found = fields.find(key);
    return rt::StringNew(found != fields.end() ? found->second.c_str() : "");
}
} // namespace facebook_integration

void FacebookIntegration::Awake()
{
    SetAsPersistentInstance();
    social::SocialClient::Shared().Initialize(
        []
        {
            if (FacebookIntegration* self = facebook_integration::Live())
                self->OnInitComplete();
        });
}

// Gives the client its turn each frame, for as long as this object is alive and updated.
void FacebookIntegration::Update()
{
    social::SocialClient::Shared().Pump();
}

// The event is null while nobody has subscribed, hence the test here and at the other events.
void FacebookIntegration::OnInitComplete()
{
    if (s_initialized != nullptr)
        s_initialized->Invoke();
}

bool FacebookIntegration::get_IsInitialized()
{
    return social::SocialClient::Shared().IsInitialized();
}

// Static and usable at any time: before initialisation it answers false without asking the client
// for a login state.
bool FacebookIntegration::get_IsLoggedIn()
{
    const social::SocialClient& client = social::SocialClient::Shared();
    return client.IsInitialized() && client.IsLoggedIn();
}

std::optional<social::AccessToken> FacebookIntegration::get_AccessToken()
{
    return social::SocialClient::Shared().CurrentAccessToken();
}

// The result arrives later in OnLoginResult; m_loginPending marks the time in between.
void FacebookIntegration::Login()
{
    m_loginPending = true;
    social::SocialClient::Shared().LoginWithReadPermissions(
        {kPermissions[0], kPermissions[1], kPermissions[2]},
        []
        {
            if (FacebookIntegration* self = facebook_integration::Live())
                self->OnLoginResult();
        });
}

// Sends nothing without a build configuration or with analytics switched off in it. The event
// carries the progress counter as text, read at the moment of the report.
void FacebookIntegration::ReportAnalytics(const char* event)
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    if (TorvoEngine::Object::RtIsNull(config) || !config->get_IsAnalyticsEnabled())
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(rt::StringNew(kProgressParameter),
                         rt::StringNew(std::to_string(GameProgress::GetCounterA()).c_str()));
    AnalyticsEvents::LogEvent(rt::StringNew(event), parameters);
}

void FacebookIntegration::OnLoginResult()
{
    m_loginPending = false;
    // The callback brings no result of its own, so the client is asked. Any attempt that ends
    // without a login is reported to subscribers as false.
    const bool loggedIn = social::SocialClient::Shared().IsLoggedIn();
    if (s_loginFinished != nullptr)
        s_loginFinished->Invoke(loggedIn);
    // Only a successful login is counted, and after the subscribers have been told.
    if (loggedIn)
        ReportAnalytics(kLoginEvent);
}

void FacebookIntegration::Logout()
{
    // Further presses during a running check are dropped, so one check leads to one logout and one
    // event.
    if (m_logoutPending)
        return;
    // Set before the check starts: if the callback came at once, setting it afterwards would leave
    // the flag on and block every later logout.
    m_logoutPending = true;
    if (m_logoutCheck == nullptr)
        m_logoutCheck =
            rt::NewDelegate<ConnectivityCallback, &FacebookIntegration::OnLogoutConnectionChecked>(this);
    InternetReachability::CheckConnection(m_logoutCheck);
}

// Offline, the session stays as it is and no event is raised.
void FacebookIntegration::OnLogoutConnectionChecked(bool connected)
{
    // Cleared before the connection test, so that after an offline answer the player can try
    // again.
    m_logoutPending = false;
    if (!connected)
        return;
    // The client logs out before the event, so a subscriber that reads get_IsLoggedIn is not told
    // of a logout still to come.
    social::SocialClient::Shared().Logout();
    if (s_loggedOut != nullptr)
        s_loggedOut->Invoke();
    ReportAnalytics(kLogoutEvent);
}

// Each call sends a request of its own, but the callers share one list. If A and B both ask before
// an answer comes, the first answer serves both and the second finds the list empty.
void FacebookIntegration::FetchUserInfo(UserInfoCallback* callback)
{
    m_userInfoCallback = rt::Combine(m_userInfoCallback, callback);
    social::SocialClient::Shared().GraphRequest(kProfileQuery, 0,
                                                [](const social::ProfileFields* fields)
                                                {
                                                    if (FacebookIntegration* self = facebook_integration::Live())
                                                        self->OnUserInfo(fields);
                                                });
}

void FacebookIntegration::OnUserInfo(const social::ProfileFields* fields)
{
    // A result without fields delivers nothing and keeps the callers waiting for the next one.
    if (fields == nullptr)
        return;
    rt::String* first = facebook_integration::Text(*fields, kFirstField);
    rt::String* second = facebook_integration::Text(*fields, kSecondField);
    UserInfoCallback* callback = m_userInfoCallback;
    // Emptied before the call: a callback that asks again is then queued for the next answer,
    // where clearing afterwards would wipe it out.
    m_userInfoCallback = nullptr;
    if (callback != nullptr)
        callback->Invoke(first, second);
}

// Static, so it can be called when no instance is alive; the callback then gets two empty strings
// at once, before this method returns. Otherwise the answer comes through OnProfileNames.
void FacebookIntegration::RequestProfileNames(UserInfoCallback* callback)
{
    FacebookIntegration* self = facebook_integration::Live();
    if (self == nullptr)
    {
        if (callback != nullptr)
            callback->Invoke(rt::StringEmpty(), rt::StringEmpty());
        return;
    }
    // Kept apart from the FetchUserInfo list, because the two queries read different fields and an
    // answer to one must not be delivered to callers of the other.
    self->m_profileNamesCallback = rt::Combine(self->m_profileNamesCallback, callback);
    social::SocialClient::Shared().GraphRequest(kNamesQuery, 0,
                                                [](const social::ProfileFields* fields)
                                                {
                                                    if (FacebookIntegration* live = facebook_integration::Live())
                                                        live->OnProfileNames(fields);
                                                });
}

// Works like OnUserInfo: an answer without fields leaves the callers queued, and the list is
// emptied before they are called, so each caller is served once.
void FacebookIntegration::OnProfileNames(const social::ProfileFields* fields)
{
    if (fields == nullptr)
        return;
    UserInfoCallback* callback = m_profileNamesCallback;
    m_profileNamesCallback = nullptr;
    if (callback != nullptr)
        callback->Invoke(facebook_integration::Text(*fields, kFirstNameField),
                         facebook_integration::Text(*fields, kLastNameField));
}

void FacebookIntegration::RegisterClass(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // The delegate types have to be registered as well, since the class's fields and event methods
    // use them.
    rt::RegisterDelegate<SocialEventHandler>(image, ns, "SocialEventHandler");
    rt::RegisterDelegate<SocialLoginHandler>(image, ns, "SocialLoginHandler");
    rt::RegisterDelegate<UserInfoCallback>(image, ns, "UserInfoCallback");
    using F = FacebookIntegration;
    // Asks for the base class before the builder below names it as the parent.
    rt::ClassOf<Singleton<F>>();
    rt::ClassBuilder<F, Singleton<F>>(image, ns, "FacebookIntegration", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_STATIC_FIELD(F, s_initialized, P)
        .TORVO_RT_STATIC_FIELD(F, s_loginFinished, P)
        .TORVO_RT_STATIC_FIELD(F, s_loggedOut, P)
        .TORVO_RT_FIELD(F, m_loginPending, P)
        .TORVO_RT_FIELD(F, m_logoutPending, P)
        .TORVO_RT_FIELD(F, m_userInfoCallback, P)
        .TORVO_RT_FIELD(F, m_logoutCheck, P)
        .TORVO_RT_FIELD(F, m_profileNamesCallback, P)
        .TORVO_RT_METHOD(F, RequestProfileNames, S)
        .TORVO_RT_METHOD(F, Awake)
        .TORVO_RT_METHOD(F, Update)
        .TORVO_RT_METHOD(F, OnInitComplete)
        .TORVO_RT_METHOD(F, get_IsInitialized, S)
        .TORVO_RT_METHOD(F, get_IsLoggedIn, S)
        .TORVO_RT_METHOD(F, Login)
        .TORVO_RT_METHOD(F, OnLoginResult)
        .TORVO_RT_METHOD(F, Logout)
        .TORVO_RT_METHOD(F, OnLogoutConnectionChecked)
        .TORVO_RT_METHOD(F, FetchUserInfo)
        .TORVO_RT_METHOD(F, add_Initialized, S)
        .TORVO_RT_METHOD(F, remove_Initialized, S)
        .TORVO_RT_METHOD(F, add_LoginFinished, S)
        .TORVO_RT_METHOD(F, remove_LoginFinished, S)
        .TORVO_RT_METHOD(F, add_LoggedOut, S)
        .TORVO_RT_METHOD(F, remove_LoggedOut, S);
}
