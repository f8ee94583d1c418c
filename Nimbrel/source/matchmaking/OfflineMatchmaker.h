#pragma once
// Matching by stored attributes on the "matchmaking" service: the player's attributes are stored and
// read back, and a named match definition returns the ids of matching accounts. Every operation returns
// at once; its callback runs later on the game thread, once.
#include "Nimbrel/source/core/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hxn
{

class IdentitySessionBase;

class OfflineMatchmaker
{
public:
    enum ResultCode : int
    {
        Success = 0,
        NoStatus = 1,
        Failure = 2
    };

    using AttributeMap = VariantMap;
    using MatchUsersCallback = std::function<void(ResultCode, const std::vector<std::string>&)>;
    using SetAttributesCallback = std::function<void(ResultCode)>;
    using GetAttributesCallback = std::function<void(ResultCode, const AttributeMap&)>;

    class Impl;

    explicit OfflineMatchmaker(std::shared_ptr<IdentitySessionBase> session);
    // Results still under way are never delivered.
    virtual ~OfflineMatchmaker();
    OfflineMatchmaker(const OfflineMatchmaker&) = delete;
    OfflineMatchmaker& operator=(const OfflineMatchmaker&) = delete;

    // Hooks of a script binding; nothing here calls them.
    virtual void invokeMatchUsersCallback(void* callback, ResultCode code,
                                          const std::vector<std::string>& ids);
    virtual void invokeSetAttributesCallback(void* callback, ResultCode code);
    virtual void invokeGetAttributesCallback(void* callback, ResultCode code, const AttributeMap& attributes);

    void getAttributes(const GetAttributesCallback& callback);
    void setAttributes(const AttributeMap& attributes, const SetAttributesCallback& callback);
    // Up to amount ids (a negative amount is sent as 0); the service applies the limit.
    void matchUsers(const std::string& matchName, const AttributeMap& arguments,
                    const MatchUsersCallback& callback, int32_t amount);

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace hxn
