/*
 * Wraps the engine's tag calls so that a managed exception becomes a plain result: null, an empty
 * array or false. Each wrapper passes the exception to ReportUndefined, which remembers the
 * reported tags for the life of the process. Exceptions of other types pass through to the caller.
 */
#include "game/core/GameTags.h"

#include <mutex>
#include <set>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"

namespace game
{
namespace
{
// Logs the refusal the first time a tag is refused (a lookup or a write: one line per tag).
void ReportUndefined(const char* tag, const rt::ManagedException& e)
{
    static std::mutex s_lock;
    static std::set<std::string> s_reported;
    {
        // The lock covers the set alone and ends with this block, so the warning is logged without
        // holding it. A null tag is remembered as the empty text.
        std::lock_guard<std::mutex> hold(s_lock);
        if (!s_reported.insert(tag != nullptr ? tag : "").second)
            return;
    }
    TorvoEngine::Debug::LogWarning(
        rt::StringNew((e.Message() + " Objects with the tag \"" + (tag != nullptr ? tag : "") +
                       "\" are taken as not found, and objects keep their tag instead of taking it.")
                          .c_str()));
}
} // namespace

TorvoEngine::GameObject* FindTagged(const char* tag)
{
    try
    {
        return TorvoEngine::GameObject::FindGameObjectWithTag(rt::StringNew(tag));
    }
    catch (const rt::ManagedException& e)
    {
        ReportUndefined(tag, e);
        return nullptr;
    }
}

rt::Array<TorvoEngine::GameObject*>* FindAllTagged(const char* tag)
{
    rt::Array<TorvoEngine::GameObject*>* found = nullptr;
    try
    {
        found = TorvoEngine::GameObject::FindGameObjectsWithTag(rt::StringNew(tag));
    }
    catch (const rt::ManagedException& e)
    {
        ReportUndefined(tag, e);
    }
    // A null from the engine also becomes an empty array, so callers can loop without a null
    // check.
    return found != nullptr ? found : rt::NewArray<TorvoEngine::GameObject*>(0);
}

bool SetTag(TorvoEngine::GameObject* object, const char* tag)
{
    // A missing object gives false with no warning, since the tag is not at fault.
    if (TorvoEngine::Object::RtIsNull(object))
        return false;
    try
    {
        object->set_tag(rt::StringNew(tag));
        return true;
    }
    catch (const rt::ManagedException& e)
    {
        ReportUndefined(tag, e);
        return false;
    }
}
} // namespace game
