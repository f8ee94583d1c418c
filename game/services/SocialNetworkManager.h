// The social-network client's manager, as far as the menus use it: whether the client is initialised
// and the player logged in, the login with read permissions, and the static login-result (bool) and
// login-closed notifications. It reads the same client as `FacebookIntegration` (platform/social): a login
// is recorded and, once the client is initialised, sent to it; its answer comes through `FinishLogin`.
// The two flags stand for a client state set by hand (menus' tests); either source counts.
#pragma once

#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

struct LoginResultHandler : rt::TypedDelegate<void(bool)>
{
};
struct LoginClosedHandler : rt::TypedDelegate<void()>
{
};

struct SocialNetworkManager : rt::Object
{
    static inline bool s_initialized = false;
    static inline bool s_loggedIn = false;
    static inline int32_t s_logins = 0; // logins started
    static inline rt::List<rt::String*>* s_lastPermissions = nullptr;
    static inline LoginResultHandler* s_loginResult = nullptr;
    static inline LoginClosedHandler* s_loginClosed = nullptr;

    static bool get_IsInitialized();
    // The client is initialised and the player logged in.
    static bool IsLoggedIn();
    // A login can start: the client is initialised.
    static bool CanLogIn() { return get_IsInitialized(); }
    static void Login(rt::List<rt::String*>* readPermissions);
    static void FinishLogin(bool success);
    static void CloseLogin();
    static void add_LoginResult(LoginResultHandler* h) { rt::EventAdd(s_loginResult, h); }
    static void remove_LoginResult(LoginResultHandler* h) { rt::EventRemove(s_loginResult, h); }
    static void add_LoginClosed(LoginClosedHandler* h) { rt::EventAdd(s_loginClosed, h); }
    static void remove_LoginClosed(LoginClosedHandler* h) { rt::EventRemove(s_loginClosed, h); }

    static void RegisterClass(rt::Image* image);
};
