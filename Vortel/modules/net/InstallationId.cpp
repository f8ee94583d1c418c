/*
 * Reads the installation's UUID from the registry and creates it when needed, holding one accessor
 * across the check, the write and the final read.
 */
#include "Vortel/modules/net/InstallationId.h"

#include "Vortel/modules/pf/Device.h"
#include "Vortel/modules/util/Registry.h"

namespace net
{

std::string getInstallationId()
{
    util::RegistryAccessor access;
    util::JSON& member = access.registry()["vortel"]["installationID"];
    // A missing member and one of another type are both replaced.
    if (member.type() != util::JSON::Type::String)
    {
        lang::Ptr<pf::UUID> uuid(new pf::UUID());
        member = util::JSON(uuid->generate());
    }
    member.checkType(util::JSON::Type::String);
    return member.getString();
}

} // namespace net
