// Loading by path from the built-in resources, asset bundles and their requests. Every member that
// reaches the engine is an internal call; the checks made before a call are here.
#pragma once

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/SceneManagement.h"

namespace TorvoEngine
{
struct Resources : rt::Object
{
    static TorvoEngine::Object* Load(rt::String* path)
    {
        return Load(path, rt::ClassGetTypeObject(rt::ClassOf<TorvoEngine::Object>()));
    }
    // A null type raises NullReferenceException "(null)" before the call.
    static TorvoEngine::Object* Load(rt::String* path, rt::Object* systemTypeInstance);
    template <class T> static T* Load(rt::String* path)
    {
        return rt::Cast<T>(Load(path, rt::ClassGetTypeObject(rt::ClassOf<T>())));
    }
    static rt::Array<TorvoEngine::Object*>* LoadAll(rt::String* path)
    {
        return LoadAll(path, rt::ClassGetTypeObject(rt::ClassOf<TorvoEngine::Object>()));
    }
    // A null path raises ArgumentException "Input path is null." before the call.
    static rt::Array<TorvoEngine::Object*>* LoadAll(rt::String* path, rt::Object* systemTypeInstance);
    template <class T> static rt::Array<T*>* LoadAll(rt::String* path)
    {
        return TorvoEngine::Object::ConvertObjects<T>(
            LoadAll(path, rt::ClassGetTypeObject(rt::ClassOf<T>())));
    }
    static TorvoEngine::Object* GetBuiltinResource(rt::Object* type, rt::String* path);
    template <class T> static T* GetBuiltinResource(rt::String* path)
    {
        return rt::Cast<T>(GetBuiltinResource(rt::ClassGetTypeObject(rt::ClassOf<T>()), path));
    }
    static void UnloadAsset(TorvoEngine::Object* assetToUnload);
    static AsyncOperation* UnloadUnusedAssets();
};

// A load by path that completes later; `asset` loads again by path.
struct ResourceRequest : AsyncOperation
{
    rt::String* m_Path;
    rt::Object* m_Type;

    void Ctor() { AsyncOperation::Ctor(); }
    TorvoEngine::Object* get_asset() { return Resources::Load(m_Path, m_Type); }
};

struct AssetBundle : TorvoEngine::Object
{
    // Checks the name (null, then empty) and the type before the call.
    TorvoEngine::Object* LoadAsset(rt::String* name, rt::Object* type);
    TorvoEngine::Object* LoadAsset_Internal(rt::String* name, rt::Object* type);
    void Unload(bool unloadAllLoadedObjects);
};

// Compatibility checks of a bundle load (flags), the nested "CompatibilityCheck" of the request.
enum class AssetBundleCompatibilityCheck : int32_t
{
    None = 0,
    TypeHashes = 1,
    Runtime = 2,
    ClassVersions = 4,
};

struct AssetBundleCreateRequest : AsyncOperation
{
    using CompatibilityCheck = AssetBundleCompatibilityCheck;
    void Ctor() { AsyncOperation::Ctor(); }
    AssetBundle* get_assetBundle();
    CompatibilityCheck get_compatibilityChecks();
    void set_compatibilityChecks(CompatibilityCheck value);
};

struct AssetBundleRequest : AsyncOperation
{
    void Ctor() { AsyncOperation::Ctor(); }
    TorvoEngine::Object* get_asset();
    rt::Array<TorvoEngine::Object*>* get_allAssets();
};

void RegisterResourceClasses(rt::Image* image);
} // namespace TorvoEngine
