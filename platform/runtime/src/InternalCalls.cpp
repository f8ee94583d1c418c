// The registry of internal calls: native bodies keyed by their full call names.
#include "Internal.h"

#include <cstring>
#include <shared_mutex>

namespace rt
{
namespace
{
struct Registry
{
    std::shared_mutex lock;
    std::unordered_map<std::string, const void*> bodies;
};
Registry& Calls()
{
    return detail::ProcessLifetime<Registry>();
}
} // namespace

void RegisterInternalCall(const char* name, const void* function)
{
    if (!name)
        return;
    Registry& r = Calls();
    std::unique_lock<std::shared_mutex> lock(r.lock);
    r.bodies[name] = function;
}

const void* LookupInternalCall(const char* fullName)
{
    if (!fullName)
        return nullptr;
    Registry& r = Calls();
    std::shared_lock<std::shared_mutex> lock(r.lock);
    auto it = r.bodies.find(fullName);
    if (it != r.bodies.end() && it->second)
        return it->second;
    // A registration without the parameter list serves every overload.
    if (const char* paren = std::strchr(fullName, '('))
    {
        it = r.bodies.find(std::string(fullName, static_cast<size_t>(paren - fullName)));
        if (it != r.bodies.end())
            return it->second;
    }
    return nullptr;
}

int InternalCallCount()
{
    Registry& r = Calls();
    std::shared_lock<std::shared_mutex> lock(r.lock);
    return static_cast<int>(r.bodies.size());
}

} // namespace rt
