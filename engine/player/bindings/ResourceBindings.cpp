// Native bodies of TorvoEngine.Resources: a resource path turns into the objects stored under it in
// the resource manager's index, filtered by script type, with a game object standing in for its first
// component of that type; the engine's default resources by class and name; and the unload of unused
// assets as a script-side operation.
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/objects/GameObject.h"
#include "engine/player/ResourceManager.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/bindings/SceneBindings.h"
#include "engine/player/preload/LoadOperation.h"
#include "engine/interfaces/BuiltinResourceManager.h"
#include "engine/scripting/ComponentQueries.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/ScriptingObjectOperations.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "engine/textures/procedural/ProceduralMaterial.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

// A script path as the index is asked for it: UTF-8 with forward slashes (paths are stored so). A
// path of ASCII characters that fits the inline buffer is converted there, without an allocation;
// any other goes through the engine string.
class PreparedPath
{
public:
    explicit PreparedPath(rt::String* path)
    {
        const int32_t length = path != nullptr ? path->Length() : 0;
        if (length <= static_cast<int32_t>(sizeof(m_Inline)))
        {
            const char16_t* chars = path != nullptr ? path->Chars() : nullptr;
            // One pass without an early exit: the copy, and whether any unit lies past ASCII.
            char16_t units = 0;
            int32_t i = 0;
#if defined(__SSE2__)
            // Eight units at a time; a unit past ASCII packs to a wrong byte, but then the copy is
            // not used.
            const __m128i backslash = _mm_set1_epi16(u'\\');
            const __m128i slash = _mm_set1_epi16(u'/');
            __m128i seen = _mm_setzero_si128();
            for (; i + 8 <= length; i += 8)
            {
                __m128i unit = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
                seen = _mm_or_si128(seen, unit);
                const __m128i isBackslash = _mm_cmpeq_epi16(unit, backslash);
                unit = _mm_or_si128(_mm_andnot_si128(isBackslash, unit), _mm_and_si128(isBackslash, slash));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(m_Inline + i), _mm_packus_epi16(unit, unit));
            }
            const __m128i pastAscii = _mm_and_si128(seen, _mm_set1_epi16(static_cast<short>(0xFF80)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(pastAscii, _mm_setzero_si128())) != 0xFFFF)
                units = 0x80;
#endif
            for (; i < length; ++i)
            {
                const char16_t unit = chars[i];
                units |= unit;
                m_Inline[i] = unit == u'\\' ? '/' : static_cast<char>(unit);
            }
            if (units < 0x80)
            {
                m_View = std::string_view(m_Inline, static_cast<size_t>(length));
                return;
            }
        }
        m_Converted = bindings::ToEngine(path);
        for (char& c : m_Converted)
            if (c == '\\')
                c = '/';
        m_View = m_Converted;
    }
    PreparedPath(const PreparedPath&) = delete;
    PreparedPath& operator=(const PreparedPath&) = delete;

    std::string_view View() const
    {
        return m_View;
    }

private:
    char m_Inline[256];
    std::string m_Converted;
    std::string_view m_View;
};

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The stored path lies in the folder (or is the file) `path` names: a case-blind prefix that ends at a
// folder boundary.
bool InFolder(const std::string& stored, std::string_view path)
{
    if (path.empty())
        return true;
    if (stored.size() < path.size())
        return false;
    for (size_t i = 0; i < path.size(); ++i)
        if (LowerAscii(stored[i]) != LowerAscii(path[i]))
            return false;
    return stored.size() == path.size() || stored[path.size()] == '/' || path.back() == '/';
}

ScriptingClassPtr RequestedClass(rt::Object* type)
{
    if (type == nullptr)
        Scripting::RaiseNullException("(null)");
    return Scripting::ClassFromTypeObject(bindings::AsScripting(type));
}

// The wrapper of the entry's object when it is of the class, else of the first component of the type on
// it when it is a game object; null otherwise (also for an entry whose object cannot be loaded).
ScriptingObjectPtr Match(Object* object, ScriptingClassPtr klass, rt::Object* type, ResourceManager& manager)
{
    if (object == nullptr)
        return nullptr;
    manager.PreloadDependencies(object->GetInstanceID());
    ScriptingObjectPtr wrapper = Scripting::GetOrCreateScriptingObject(object);
    if (wrapper != nullptr && Scripting::ClassIsSubclassOf(Scripting::ObjectGetClass(wrapper), klass))
        return wrapper;
    if (GameObject* gameObject = dynamic_cast<GameObject*>(object))
        return GetComponentOfType(*gameObject, bindings::AsScripting(type));
    return nullptr;
}

TE::Object* Load(rt::String* path, rt::Object* type)
{
    ScriptingClassPtr klass = RequestedClass(type);
    ResourceManager* manager = GetResourceManagerPtr();
    if (manager == nullptr || klass == nullptr)
        return nullptr;
    ScriptingObjectPtr found = nullptr;
    {
        const PreparedPath prepared(path);
        // The first entry comes from the index; the container is walked only past an entry that does not
        // match.
        const ResourceManager::PathMatch match = manager->FindPath(prepared.View());
        if (match.found)
        {
            Object* first = match.loaded;
            if (first == nullptr)
            {
                first = match.object.Dereference();
                manager->RememberFirstObject(match, first);
            }
            found = Match(first, klass, type, *manager);
            const auto end = manager->GetContainerRange().second;
            for (auto it = match.first; found == nullptr && ++it != end && it->first == match.first->first;)
                found = Match(it->second.Dereference(), klass, type, *manager);
        }
    }
    // What the load brought in is generated before the caller sees it.
    if (ISubstanceSystem* procedural = GetSubstanceSystem())
        procedural->WaitForAll();
    return reinterpret_cast<TE::Object*>(found);
}

rt::Array<TE::Object*>* LoadAll(rt::String* path, rt::Object* type)
{
    if (path == nullptr)
        Scripting::RaiseArgumentException("Input path is null.");
    ScriptingClassPtr klass = RequestedClass(type);
    std::vector<ScriptingObjectPtr> found;
    ResourceManager* manager = GetResourceManagerPtr();
    if (manager != nullptr && klass != nullptr)
    {
        const PreparedPath prepared(path);
        const ResourceManager::Range range = manager->GetContainerRange();
        for (auto it = range.first; it != range.second; ++it)
            if (InFolder(it->first, prepared.View()))
                if (ScriptingObjectPtr match = Match(it->second.Dereference(), klass, type, *manager))
                    found.push_back(match);
    }
    // What the load brought in is generated before the caller sees it.
    if (ISubstanceSystem* procedural = GetSubstanceSystem())
        procedural->WaitForAll();
    ScriptingClassPtr objectClass = reinterpret_cast<ScriptingClassPtr>(rt::ClassOf<TE::Object>());
    ScriptingArrayPtr array = Scripting::ArrayNew(objectClass, static_cast<int32_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        Scripting::ArraySetPointer(array, static_cast<int32_t>(i), found[i]);
    return reinterpret_cast<rt::Array<TE::Object*>*>(array);
}
// A default resource of the type's engine class under exactly this name; its wrapper only when that is of
// the requested script class (a class the table files under a base of the type answers null).
TE::Object* GetBuiltinResource(rt::Object* type, rt::String* path)
{
    ScriptingClassPtr klass = RequestedClass(type);
    const std::string name = path != nullptr ? bindings::ToEngine(path) : std::string();
    if (name.empty())
        Scripting::RaiseArgumentException("Invalid path");
    BuiltinResourceManager* builtins = GetBuiltinResourceManagerPtr();
    if (builtins == nullptr || klass == nullptr)
        return nullptr;
    Object* object = builtins->GetResource(Scripting::GetClassIDForScriptClass(klass), name.c_str());
    if (object == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = Scripting::GetOrCreateScriptingObject(object);
    if (wrapper == nullptr || !Scripting::ClassIsSubclassOf(Scripting::ObjectGetClass(wrapper), klass))
        return nullptr;
    return reinterpret_cast<TE::Object*>(wrapper);
}

// The unload runs on the preload queue; the script object holds the reference the queue hands back.
TE::AsyncOperation* UnloadUnusedAssets()
{
    return NewScriptAsyncOperation(CreateUnloadUnusedAssetsOperation(true));
}
} // namespace

void RegisterResourceBindings()
{
    icall::Register<Id::Resources_Load>(&Load);
    icall::Register<Id::Resources_LoadAll>(&LoadAll);
    icall::Register<Id::Resources_UnloadAsset>(
        [](TE::Object* object) { UnloadAssetFromScript(bindings::Argument<Object>(object)); });
    icall::Register<Id::Resources_GetBuiltinResource>(&GetBuiltinResource);
    icall::Register<Id::Resources_UnloadUnusedAssets>(&UnloadUnusedAssets);
}
