#pragma once
// Moves a player of the older identity service to the session service: renews the identity session kept
// on the device (or logs in to the identity service with network credentials), asks the session service
// to migrate the identity tokens into a session and hands the game that session. A failed identity login
// falls back to an ordinary session login with the same credentials. All work is done by the
// hxn::IdentityToSessionMigrationImpl; every result is posted to the game thread.
#include "Nimbrel/source/core/IdentitySessionParameters.h"
#include "Nimbrel/source/session/NetworkCredentials.h"
#include "Nimbrel/source/session/Session.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hxn
{

class IdentityToSessionMigrationImpl;

class IdentityToSessionMigration
{
public:
    using AccountMap = std::map<std::string, std::string>;
    using SuccessCallback = std::function<void(std::shared_ptr<Session>)>;
    using SuccessWithAccountsCallback = std::function<void(std::shared_ptr<Session>, const AccountMap&)>;
    using ErrorCallback = std::function<void(Session::ErrorCode)>;
    using ResultCallback = std::function<void(bool)>;

    explicit IdentityToSessionMigration(const IdentitySessionParameters& parameters);
    virtual ~IdentityToSessionMigration();
    IdentityToSessionMigration(const IdentityToSessionMigration&) = delete;
    IdentityToSessionMigration& operator=(const IdentityToSessionMigration&) = delete;

    // True when the device keeps the refresh token of an identity session ("cloud" /
    // "TazelIdentityRefreshToken", never written here).
    static bool hasMigratableIdentity();

    void restoreMigratableIdentity(SuccessCallback success, ErrorCallback error);
    // Also delivers the player ids the session service returns for the public account ids.
    void restoreMigratableIdentity(const std::vector<std::string>& publicAccountIds,
                                   SuccessWithAccountsCallback success, ErrorCallback error);
    void loginMigratableIdentity(const NetworkCredentials& credentials, SuccessCallback success,
                                 ErrorCallback error);
    // Without a fallback session login when the list is not empty.
    void loginMigratableIdentity(const NetworkCredentials& credentials,
                                 const std::vector<std::string>& publicAccountIds,
                                 SuccessWithAccountsCallback success, ErrorCallback error);
    // Facebook and Game Center credentials only.
    void isExistingIdentityUser(const NetworkCredentials& credentials, ResultCallback result,
                                ErrorCallback error);

    // The social network's graph endpoint the Facebook user id is asked of (scheme and host, without a
    // trailing slash); by default its public graph host over HTTPS. Process-wide.
    static void setGraphEndpoint(const std::string& url);
    static std::string getGraphEndpoint();

    // Binding hooks; the base versions do nothing.
    virtual void callErrorCallback(ErrorCallback* callback, Session::ErrorCode code);
    virtual void callResultCallback(ResultCallback* callback, bool result);
    virtual void callSuccessCallback(SuccessCallback* callback, std::shared_ptr<Session> session);
    virtual void callSuccessWithAccountsCallback(SuccessWithAccountsCallback* callback,
                                                 std::shared_ptr<Session> session, const AccountMap& accounts);

    std::shared_ptr<IdentityToSessionMigrationImpl> getImpl() const { return m_impl; }

private:
    std::shared_ptr<IdentityToSessionMigrationImpl> m_impl;
};

// The session a migrate answer opens: an hxn::Session that can take a whole session answer.
class MigratedSessionWrapper : public Session
{
public:
    using Session::Session;
    ~MigratedSessionWrapper() override;
    // True when the text was a complete session answer and the session is now initialised (its refresh
    // token stored); false, and not initialised, for a malformed one.
    bool applySessionResponse(const std::string& text);
};

} // namespace hxn
