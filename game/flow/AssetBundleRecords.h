// The records of the game's asset bundles: the catalogue entry of one bundle with its local file,
// hash, state and opened bundle; the configured definition of a bundle; the reference to one asset
// in a bundle (or in the built-in resources); the component that puts a bundle texture on a material;
// the download progress record; and the parameterless and progress callbacks the bundle manager raises.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "platform/runtime/Delegate.h"

struct BundleProgressInfo;

// A parameterless callback list of the game (readiness and service notifications).
struct GameAction : rt::TypedDelegate<void()>
{
};
struct BundleProgressAction : rt::TypedDelegate<void(BundleProgressInfo*)>
{
};

// The state of one catalogue entry.
enum class BundleState : int32_t
{
    None = 0,           // no usable local copy; also after a failed open
    Ready = 1,          // the local copy is current
    Outdated = 2,       // the server has another version; its download is requested
    DownloadFailed = 3, //
    Checking = 4,       // waiting for the server's answer
    CheckFailed = 5,    //
    Loading = 6,        // the local file is being opened
};

struct BundleEntry : rt::Object
{
    rt::String* m_name;
    rt::String* m_extension;
    rt::String* m_path;
    rt::String* m_hash;
    int32_t m_state;
    int32_t m_loadAtStart;
    TorvoEngine::AssetBundle* m_bundle;

    void Ctor(rt::String* name, rt::String* extension, int32_t loadAtStart, rt::String* path);
    // The bundle's file name: name, separator, extension.
    rt::String* GetFileName();
    rt::String* get_Name() { return m_name; }
    rt::String* get_Extension() { return m_extension; }
    rt::String* get_Path() { return m_path; }
    void set_Path(rt::String* path) { m_path = path; }
    rt::String* get_Hash() { return m_hash; }
    void set_Hash(rt::String* hash) { m_hash = hash; }
    int32_t get_State() { return m_state; }
    void set_State(int32_t state) { m_state = state; }
    BundleState State() const { return static_cast<BundleState>(m_state); }
    void SetState(BundleState state) { m_state = static_cast<int32_t>(state); }
    bool get_LoadAtStart() { return m_loadAtStart != 0; }
    TorvoEngine::AssetBundle* get_Bundle() { return m_bundle; }
    void set_Bundle(TorvoEngine::AssetBundle* bundle) { m_bundle = bundle; }
    // The bundle is a live engine object.
    bool get_IsLoaded() { return !TorvoEngine::Object::RtIsNull(m_bundle); }
    // Unloads a live bundle (with or without what it loaded) and forgets it; else nothing.
    void Unload(bool unloadAllLoadedObjects);
};

struct BundleSpec : rt::Object
{
    rt::String* m_name;
    bool m_loadAtStart;

    void Ctor();
    rt::String* get_Name() { return m_name; }
};

struct BundleAssetReference : rt::Object
{
    rt::String* m_bundleName;
    rt::String* m_assetName;

    void Ctor();
    rt::String* get_BundleName() { return m_bundleName; }
    rt::String* get_AssetName() { return m_assetName; }
    void set_AssetName(rt::String* name) { m_assetName = name; }
    // The referenced asset: from the built-in resources when no bundle is named, else from the
    // loaded bundle; game objects and text assets are stored under suffixed names. Null when missing.
    template <class T> T* Load() { return rt::As<T>(LoadTyped(rt::ClassOf<T>())); }
    TorvoEngine::Object* LoadTyped(rt::Class* type);
};

struct BundleProgressInfo : rt::Object
{
    double m_number2;
    double m_number1;
    rt::Object* m_files;  // dictionary file name -> local path, or null
    rt::Object* m_failed; // list of names, or null
    int32_t m_total;
    int32_t m_current;
};

// Puts a texture taken through its bundle reference onto one shared material of a renderer when it
// starts (in play only); an index outside the renderer's materials does nothing.
struct BundleTextureBinder : TorvoEngine::MonoBehaviour
{
    BundleAssetReference* m_texture;
    TorvoEngine::Renderer* m_renderer;
    int32_t m_materialIndex;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
};

void RegisterAssetBundleRecordClasses(rt::Image* image);
