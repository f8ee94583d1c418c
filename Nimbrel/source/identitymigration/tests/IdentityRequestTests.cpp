// The migration's requests and answer readers without a network: the identity session request, the
// status mapping, the account map of a migrate answer and what its log lines may show.
#include "Nimbrel/source/core/Request.h"
#include "Nimbrel/source/core/Utils.h"
#include "Nimbrel/source/identitymigration/IdentityToSessionMigrationImpl.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/net/InstallationId.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/Registry.h"
#include "tools/testserver/TestServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

class IdentityRequestTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        impl = std::make_shared<hxn::IdentityToSessionMigrationImpl>(
            roadtest::parametersFor("https://127.0.0.1:1", "s3cret"));
    }
    void TearDown() override
    {
        impl.reset();
        ScratchTest::TearDown();
    }
    util::JSON body(const std::string& token) const
    {
        return util::JSON::parse(impl->createIdentitySessionRequest(token).getBody());
    }
    std::shared_ptr<hxn::IdentityToSessionMigrationImpl> impl;
};

TEST_F(IdentityRequestTest, TheIdentitySessionRequestCarriesTheSignedAccessRecord)
{
    const hxn::Request request = impl->createIdentitySessionRequest("");
    EXPECT_EQ(request.getUrl(), "https://127.0.0.1:1/session/1/apps/app1/sessions");
    const util::JSON sent = util::JSON::parse(request.getBody());
    EXPECT_EQ(sent["refresh"].toString(false), R"({"token":null})");
    const util::JSON& access = sent["access"];
    EXPECT_EQ(access.getObject().size(), 14u);
    for (const auto& [name, value] : access.getObject())
        EXPECT_EQ(value.type(), util::JSON::Type::String) << name;
    EXPECT_EQ(access["sdkVersion"].getString(), "3050200");
    EXPECT_EQ(access["vortelVersion"].getString(), "67082");
    EXPECT_EQ(access["clientId"].getString(), "app1");
    EXPECT_EQ(access["os"].getString(), "iOS");
    EXPECT_EQ(access["utcOffset"].getString(), hxn::Utils::getUtcOffsetString());
    EXPECT_EQ(access["clientSignature"].getString(),
              testserver::TestServer::expectedClientSignature("s3cret", "app1", access["clientSalt"].getString()))
        << "the server's own recomputation accepts it";

    EXPECT_EQ(body("irt-1")["refresh"].toString(false), R"({"token":"irt-1"})");
    const util::JSON again = body("");
    EXPECT_NE(again["access"]["clientSalt"].getString(), access["clientSalt"].getString()) << "a fresh salt";
    EXPECT_NE(again["access"]["clientSignature"].getString(), access["clientSignature"].getString());
}

TEST_F(IdentityRequestTest, TheAccountInstallationIdIsWrittenWhenAbsentAndKeptOtherwise)
{
    {
        util::RegistryAccessor access;
        access.registry()["id"] = util::JSON(util::JSON::Type::Object);
        access.registry()["id"]["accountUUID"] = util::JSON(7);
    }
    EXPECT_EQ(body("")["access"]["installationId"].getString(), net::getInstallationId()) << "not a string";
    {
        util::RegistryAccessor access;
        EXPECT_EQ(access.registry()["id"]["accountUUID"].getString(), net::getInstallationId());
        access.registry()["id"]["accountUUID"] = util::JSON("kept-uuid");
    }
    EXPECT_EQ(body("")["access"]["installationId"].getString(), "kept-uuid");
}

TEST(IdentityErrorFromStatus, MapsTheRefusalsOfTheIdentitySession)
{
    struct Case
    {
        int status;
        hxn::Session::ErrorCode code;
        const char* message;
    };
    const Case cases[] = {
        {400, hxn::Session::ErrorInvalidRequest, "Client credentials are not valid"},
        {401, hxn::Session::ErrorInvalidRequest, "Received an HTTP_UNAUTHORIZED (401) from the server."},
        {403, hxn::Session::ErrorGone, "Received HTTP_FORBIDDEN (403) - probably player has been deleted."},
        {201, hxn::Session::ErrorUnknown, ""},
        {404, hxn::Session::ErrorUnknown, ""},
        {500, hxn::Session::ErrorUnknown, ""},
    };
    for (const Case& c : cases)
    {
        const auto [message, code] = hxn::IdentityToSessionMigrationImpl::identityErrorFromStatus(c.status);
        EXPECT_EQ(code, c.code) << c.status;
        EXPECT_EQ(message, c.message) << c.status;
    }
}

TEST(MigrateAnswer, TheAccountMapTakesTextsAndKeepsWhatItRead)
{
    struct Case
    {
        const char* body;
        bool readable;
        hxn::IdentityToSessionMigration::AccountMap accounts;
    };
    const Case cases[] = {
        {R"({"playerIds":{"a":"1","b":2}})", true, {{"a", "1"}, {"b", "2"}}},
        {R"({"playerIds":{"c":{"x":true}}})", true, {{"c", R"({"x":true})"}}},
        {R"({"accessToken":"t"})", true, {}},
        {R"({"playerIds":[1,2]})", true, {}},
        {R"({"playerIds":)", false, {}},
    };
    for (const Case& c : cases)
    {
        hxn::IdentityToSessionMigration::AccountMap accounts;
        EXPECT_EQ(hxn::IdentityToSessionMigrationImpl::readAccountMap(c.body, accounts), c.readable) << c.body;
        EXPECT_EQ(accounts, c.accounts) << c.body;
    }
}

TEST(MigrateAnswer, LoggedBodiesHideTheSecretsAndStopAt256Bytes)
{
    const std::string body = R"({"error":"bad","refreshToken":"irt-9-abc","accessToken":"iat-9-def"})";
    const std::string logged =
        hxn::IdentityToSessionMigrationImpl::maskedForLog(body, {"irt-9-abc", "iat-9-def", "", "s3cret"});
    EXPECT_EQ(logged, R"({"error":"bad","refreshToken":"***","accessToken":"***"})");
    const std::string longBody = std::string(300, 'x') + "s3cret";
    EXPECT_EQ(hxn::IdentityToSessionMigrationImpl::maskedForLog(longBody, {"s3cret"}).size(), 256u);
    // A secret across the limit is masked before the cut, so none of it shows.
    const std::string straddling = std::string(253, 'x') + "s3cret";
    EXPECT_EQ(hxn::IdentityToSessionMigrationImpl::maskedForLog(straddling, {"s3cret"}),
              std::string(253, 'x') + "***");
}

} // namespace
