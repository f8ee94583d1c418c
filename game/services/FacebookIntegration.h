// The game's layer over the social-network client (platform/social): a persistent singleton that
// initialises the client at wake, pumps its answers every frame, logs the player in with three read
// permissions, logs out after a connectivity check, fetches two fields of the player's profile, and
// announces initialisation, the login outcome and logouts through three static events (listeners may
// subscribe before the singleton exists). Each successful login and each logout is reported as an
// analytics event when the build has analytics on.
#pragma once

#include <optional>

#include "game/audio/InternetReachability.h"
#include "game/core/Singleton.h"
#include "platform/runtime/Delegate.h"
#include "platform/social/SocialClient.h"

struct SocialEventHandler : rt::TypedDelegate<void()>
{
};
struct SocialLoginHandler : rt::TypedDelegate<void(bool)>
{
};
struct UserInfoCallback : rt::TypedDelegate<void(rt::String*, rt::String*)>
{
};

struct FacebookIntegration : Singleton<FacebookIntegration>
{
    static constexpr const char* kPermissions[3] = {"public_profile", "email", "user_friends"};
    static constexpr const char* kProfileQuery = "me?fields=name,email";
    static constexpr const char* kFirstField = "name";
    static constexpr const char* kSecondField = "email";
    static constexpr const char* kNamesQuery = "me?fields=first_name,last_name";
    static constexpr const char* kFirstNameField = "first_name";
    static constexpr const char* kLastNameField = "last_name";
    static constexpr const char* kLoginEvent = "SocialLogin";
    static constexpr const char* kLogoutEvent = "SocialLogout";
    static constexpr const char* kProgressParameter = "progress";

    static inline SocialEventHandler* s_initialized = nullptr;
    static inline SocialLoginHandler* s_loginFinished = nullptr;
    static inline SocialEventHandler* s_loggedOut = nullptr;

    bool m_loginPending;
    bool m_logoutPending;
    UserInfoCallback* m_userInfoCallback;
    ConnectivityCallback* m_logoutCheck;
    // The callers waiting for the player's profile names (first, last).
    UserInfoCallback* m_profileNamesCallback;

    void Awake();
    // The client's answers run here, on the main thread.
    void Update();
    void OnInitComplete();
    static bool get_IsInitialized();
    // The client is initialised and a player session exists; never touches the client's login state
    // before initialisation.
    static bool get_IsLoggedIn();
    // The logged-in player's token (its text and user id), or none.
    static std::optional<social::AccessToken> get_AccessToken();
    void Login();
    void OnLoginResult();
    void Logout();
    void OnLogoutConnectionChecked(bool connected);
    void FetchUserInfo(UserInfoCallback* callback);
    void OnUserInfo(const social::ProfileFields* fields);
    // Adds the callback and asks the client for the player's first and last names; every waiting caller
    // hears the first answer with fields (a missing name is the empty text). Without a live instance the
    // callback hears two empty texts at once.
    static void RequestProfileNames(UserInfoCallback* callback);
    void OnProfileNames(const social::ProfileFields* fields);

    static void add_Initialized(SocialEventHandler* h) { rt::EventAdd(s_initialized, h); }
    static void remove_Initialized(SocialEventHandler* h) { rt::EventRemove(s_initialized, h); }
    static void add_LoginFinished(SocialLoginHandler* h) { rt::EventAdd(s_loginFinished, h); }
    static void remove_LoginFinished(SocialLoginHandler* h) { rt::EventRemove(s_loginFinished, h); }
    static void add_LoggedOut(SocialEventHandler* h) { rt::EventAdd(s_loggedOut, h); }
    static void remove_LoggedOut(SocialEventHandler* h) { rt::EventRemove(s_loggedOut, h); }

    static void RegisterClass(rt::Image* image);

private:
    static void ReportAnalytics(const char* event);
};
