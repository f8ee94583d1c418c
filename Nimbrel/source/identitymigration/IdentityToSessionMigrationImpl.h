#pragma once
// The work of hxn::IdentityToSessionMigration: the chains of identity and session requests, each answer
// handled on the service's own thread, where the next request of the chain is sent. Always owned through
// a shared pointer, so answers and fallback logins hold only weak references to it.
#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/IdentitySessionParameters.h"
#include "Nimbrel/source/identitymigration/IdentityToSessionMigration.h"
#include "Vortel/modules/util/Json.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hxn
{

class Request;

class IdentityToSessionMigrationImpl : public core::AsyncServiceBase,
                                       public std::enable_shared_from_this<IdentityToSessionMigrationImpl>
{
public:
    using AccountMap = IdentityToSessionMigration::AccountMap;
    using SuccessCallback = IdentityToSessionMigration::SuccessCallback;
    using SuccessWithAccountsCallback = IdentityToSessionMigration::SuccessWithAccountsCallback;
    using ErrorCallback = IdentityToSessionMigration::ErrorCallback;
    using ResultCallback = IdentityToSessionMigration::ResultCallback;
    // Access token first, refresh token second.
    using TokensCallback = std::function<void(const std::string&, const std::string&)>;
    using FailureCallback = std::function<void(Session::ErrorCode, const std::string&)>;
    using Attributes = util::JSON::object_type;
    using AttributesCallback = std::function<void(const Attributes&)>;
    using ExistsCallback = std::function<void(bool, const Attributes&)>;

    explicit IdentityToSessionMigrationImpl(const IdentitySessionParameters& parameters);
    ~IdentityToSessionMigrationImpl() override;

    void restoreMigratableIdentity(SuccessCallback success, ErrorCallback error);
    void restoreMigratableIdentity(const std::vector<std::string>& publicAccountIds,
                                   SuccessWithAccountsCallback success, ErrorCallback error);
    void loginMigratableIdentity(const NetworkCredentials& credentials, SuccessCallback success,
                                 ErrorCallback error);
    void loginMigratableIdentity(const NetworkCredentials& credentials,
                                 const std::vector<std::string>& publicAccountIds,
                                 SuccessWithAccountsCallback success, ErrorCallback error);
    void isExistingIdentityUser(const NetworkCredentials& credentials, ResultCallback result,
                                ErrorCallback error);

    void identityRegisterOrRestore(const std::string& refreshToken, TokensCallback tokens,
                                   FailureCallback failure);
    void identityLoginWithCredentials(const NetworkCredentials& credentials, TokensCallback tokens,
                                      FailureCallback failure);
    void identityLoginWithTazelId(const std::string& email, const std::string& password, TokensCallback tokens,
                                  FailureCallback failure);
    void identityLoginWithExternalNetwork(const std::string& provider, const Attributes& attributes,
                                          TokensCallback tokens, FailureCallback failure);
    void performTazelIdLogin(const std::string& accessToken, const std::string& email,
                             const std::string& password, TokensCallback tokens, FailureCallback failure);
    void performLoginWithExternalNetwork(const std::string& accessToken, const std::string& provider,
                                         const Attributes& attributes, TokensCallback tokens,
                                         FailureCallback failure);
    void prepareExternalAttributes(const NetworkCredentials& credentials, AttributesCallback attributes,
                                   FailureCallback failure);
    void checkIdentityUserExists(const NetworkCredentials& credentials, ExistsCallback result,
                                 FailureCallback failure);
    void fallbackSessionLoginWithCredentials(const NetworkCredentials& credentials, SuccessCallback success,
                                             ErrorCallback error);
    void migrate(const std::string& refreshToken, const std::string& accessToken, SuccessCallback success,
                 ErrorCallback error);
    void migrate(const std::string& refreshToken, const std::string& accessToken,
                 const std::vector<std::string>& publicAccountIds, SuccessWithAccountsCallback success,
                 ErrorCallback error);

    // The identity session request: a new anonymous identity session for an empty token, else the
    // renewal of that one. Each call signs with a fresh salt.
    Request createIdentitySessionRequest(const std::string& refreshToken) const;
    // The message and code of an identity session answer whose status is not 200.
    static std::pair<std::string, Session::ErrorCode> identityErrorFromStatus(int status);
    // The "playerIds" object of a migrate answer as texts (non-strings as their compact JSON); stops at
    // the first unreadable member and keeps what it read (false then).
    static bool readAccountMap(const std::string& body, AccountMap& accounts);
    // At most 256 bytes of an answer for the log, with every given secret replaced by "***".
    static std::string maskedForLog(const std::string& text, const std::vector<std::string>& secrets);

    const IdentitySessionParameters& getParameters() const { return m_parameters; }

private:
    void postError(const ErrorCallback& error, Session::ErrorCode code) const;
    // The two forms of restore and of login, told apart by their failure log line.
    void restoreWith(const std::vector<std::string>& publicAccountIds, SuccessWithAccountsCallback success,
                     ErrorCallback error, const char* failureFormat);
    void loginWith(const NetworkCredentials& credentials, const std::vector<std::string>& publicAccountIds,
                   SuccessWithAccountsCallback success, ErrorCallback error, const char* fallbackFormat);
    // An account or external login request and the reading of its access answer.
    void sendLogin(const Request& request, const char* parseMessage, const char* notFoundMessage,
                   TokensCallback tokens, FailureCallback failure);

    IdentitySessionParameters m_parameters;
};

} // namespace hxn
