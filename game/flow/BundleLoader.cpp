/*
 * Holds one bundle name and a pending flag, and passes the name to GameAssetBundleManager when the
 * request is started. Request only stores; nothing is loaded until StartPendingLoad runs. The
 * static methods skip this state and go straight to the manager.
 */
#include "game/flow/BundleLoader.h"

#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void BundleLoader::Ctor()
{
    MonoBehaviour::Ctor();
    m_bundleName = nullptr;
    m_pending = false;
}

// A second request before the start replaces the first; only the latest name is kept.
void BundleLoader::Request(rt::String* bundleName)
{
    m_bundleName = bundleName;
    m_pending = true;
}

bool BundleLoader::get_HasPendingLoad()
{
    // A null or empty name counts as no request, even while the flag is set.
    return m_pending && m_bundleName != nullptr && rt::StringLength(m_bundleName) > 0;
}

void BundleLoader::StartPendingLoad()
{
    // The answer is taken before the flag is cleared, because the query reads that flag. Clearing
    // it ahead of the load means a second call starts nothing until Request is called again; the
    // name itself stays.
    const bool start = get_HasPendingLoad();
    m_pending = false;
    if (start)
        EnsureLoaded(m_bundleName);
}

bool BundleLoader::IsLoaded(rt::String* bundleName)
{
    return GameAssetBundleManager::IsBundleLoaded(bundleName);
}

void BundleLoader::EnsureLoaded(rt::String* bundleName)
{
    // The manager loads a bundle only when it is not loaded yet.
    GameAssetBundleManager::LoadBundle(bundleName, nullptr);
}

void BundleLoader::RegisterClass(rt::Image* image)
{
    using B = BundleLoader;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "BundleLoader",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_bundleName, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_pending, rt::FieldAttr::Public)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Request)
        .TORVO_RT_METHOD(B, get_HasPendingLoad)
        .TORVO_RT_METHOD(B, StartPendingLoad)
        .TORVO_RT_METHOD(B, IsLoaded, S)
        .TORVO_RT_METHOD(B, EnsureLoaded, S);
}
