// Reads arbitrary bytes as the identity service's and the migration's answers; the readers report
// through their exceptions or results and never crash.
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/identitymigration/IdentityToSessionMigrationImpl.h"
#include "Vortel/modules/util/Json.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string body(reinterpret_cast<const char*>(data), size);
    try
    {
        (void)hxn::IdentityAuth(util::JSON::parse(body));
    }
    catch (const util::JSON::JSONException&)
    {
    }
    try
    {
        (void)hxn::parseAccessResponse(body);
    }
    catch (const std::exception&)
    {
    }
    hxn::IdentityToSessionMigration::AccountMap accounts;
    (void)hxn::IdentityToSessionMigrationImpl::readAccountMap(body, accounts);
    (void)hxn::IdentityToSessionMigrationImpl::maskedForLog(body, {"irt-1", "iat-1", "secret"});
    return 0;
}
