/*
 * Holds the two process-wide objects and runs advertising identifier requests. A request turns the
 * script delegate into a GC handle on a linked pending list, fetches the identifier, detaches the
 * whole list, then calls and releases each entry. The installed hooks are the route to the
 * scripting runtime, so they must be set before a delegate can be queued.
 */
#include "engine/core/application/ApplicationInfo.h"

#include "engine/core/application/PlatformApplicationInfo.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"

#include <new>

namespace
{
RegisteredStatic<ApplicationInfoCache> s_ApplicationInfoCache(kMemManager, 16, "", "",
                                                              kRegisteredStaticCreateAtStartup, 0);
RegisteredStatic<AdvertisingIdentifierRequests>
    s_AdvertisingIdentifierRequests(kMemManager, 16, "", "", kRegisteredStaticCreateAtStartup, 0);

// Installed by the scripting bridge; main thread only, like the requests themselves.
AdvertisingIdentifierScriptingHooks s_ScriptingHooks = {};
bool s_HasScriptingHooks = false;
} // namespace

ApplicationInfoCache& GetApplicationInfoCache()
{
    return *s_ApplicationInfoCache.Get();
}

AdvertisingIdentifierRequests& GetAdvertisingIdentifierRequests()
{
    return *s_AdvertisingIdentifierRequests.Get();
}

// The hooks are copied by value, so the caller's struct may be a local that goes away after the
// call.
void SetAdvertisingIdentifierScriptingHooks(const AdvertisingIdentifierScriptingHooks* hooks)
{
    s_HasScriptingHooks = hooks != nullptr;
    s_ScriptingHooks = hooks != nullptr ? *hooks : AdvertisingIdentifierScriptingHooks{};
}

AdvertisingIdentifierRequests::~AdvertisingIdentifierRequests()
{
    FreeNodes(m_PendingFirst);
    m_PendingFirst = nullptr;
    m_PendingLast = nullptr;
    m_PendingCount = 0;
}

// The node is built by placement new in tagged memory, so it has to be released the way FreeNodes
// does it, by destructor call and TORVO_FREE with the same label.
void AdvertisingIdentifierRequests::Append(AdvertisingScriptHandle handle)
{
    void* memory = TORVO_MALLOC_ALIGNED(kMemDefault, sizeof(PendingNode), 16);
    PendingNode* node = new (memory) PendingNode{m_PendingLast, nullptr, handle};
    if (m_PendingLast != nullptr)
        m_PendingLast->m_Next = node;
    else
        m_PendingFirst = node;
    m_PendingLast = node;
    ++m_PendingCount;
}

void AdvertisingIdentifierRequests::FreeNodes(PendingNode* first)
{
    while (first != nullptr)
    {
        // The link is read before the node is freed, since first is invalid afterwards.
        PendingNode* next = first->m_Next;
        first->~PendingNode();
        TORVO_FREE(kMemDefault, first);
        first = next;
    }
}

// A null delegate queues nothing and logs nothing, but the identifier is still fetched and stored.
bool AdvertisingIdentifierRequests::Request(void* scriptDelegate)
{
    if (s_HasScriptingHooks && scriptDelegate != nullptr)
        Append(s_ScriptingHooks.gcHandleNew(scriptDelegate));
    else if (scriptDelegate != nullptr)
        TORVO_ERROR("Advertising identifier callback dropped: no scripting runtime is installed");

    FetchAdvertisingIdentifier(*this);

    // The pending list is taken out before any callback runs, so a callback that requests again
    // queues into a fresh list (served by its own request) instead of the one being walked.
    PendingNode* node = m_PendingFirst;
    m_PendingFirst = nullptr;
    m_PendingLast = nullptr;
    m_PendingCount = 0;

    PendingNode* first = node;
    for (; node != nullptr; node = node->m_Next)
    {
        if (!s_HasScriptingHooks)
            continue;
        void* target = s_ScriptingHooks.gcHandleGetTarget(node->m_Handle);
        // A null target means the script object is gone: the call is skipped, yet the handle below
        // is still freed.
        if (target != nullptr)
        {
            // The copies keep the arguments valid even if the callback requests again.
            EngineString identifier = m_AdvertisingIdentifier;
            EngineString errorMessage = m_ErrorMessage;
            // Catching here keeps a throwing callback from skipping its own handle's release, the
            // remaining delegates and the freeing of the nodes.
            try
            {
                s_ScriptingHooks.invokeDelegate(target, identifier.c_str(), m_TrackingEnabled,
                                                errorMessage.c_str());
            }
            catch (...)
            {
                TORVO_ERROR("Advertising identifier callback raised an exception");
            }
        }
        s_ScriptingHooks.gcHandleFree(node->m_Handle);
    }
    FreeNodes(first);

    // Read after the callbacks have run, and independent of whether a delegate was called: states
    // 0 and 2 both answer true.
    return m_State != 1;
}
