/*
 * Fetches the text of one named data file from the best source at hand and passes it to a
 * callback. Load prefers the member of the remote configuration named after the file, then a copy
 * from the asset service, then the built-in copy. Start skips the online sources and tries the
 * persistent data folder before the built-in copy. The sources are chained through the handlers:
 * one that yields nothing calls the next, and a text found ends in Deliver. Callbacks may run
 * before Load or Start returns, so the caller has to be ready for them beforehand.
 */
#include "game/ui/StreamingDataLoader.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "game/core/GameConstants.h"
#include "game/core/JsonParser.h"
#include "game/core/SaveCipher.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/ItemCatalog.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/Assets.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Files.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

bool Holds(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& n : names)
        if (n == name)
            return true;
    return false;
}
} // namespace

void EncryptedTextFileReader::Ctor(rt::String* passPhrase)
{
    m_cipher = rt::NewObject<SaveCipher>(passPhrase);
}

// Empty text stands for a file that is not there, and the loader goes by the length alone when it
// decides whether to try another copy.
rt::String* EncryptedTextFileReader::ReadText(rt::String* path)
{
    if (path == nullptr || !rt::File::Exists(path))
        return rt::StringEmpty();
    return EncryptedTextReader::DecodeBytes(m_cipher, rt::File::ReadAllBytes(path));
}

// The one file name serves several lookups: as a file in the data folders, as the name asked of
// the asset service and, without its extension, as a configuration member and a resource name.
void StreamingDataLoader::Ctor(rt::String* fileName, rt::String* passPhrase)
{
    m_fileName = fileName;
    m_reader = rt::NewObject<EncryptedTextFileReader>(passPhrase);
}

void StreamingDataLoader::Finalize()
{
    StopListening();
}

// The flag makes repeated calls harmless. Both remote configuration handlers start with this call,
// so whichever event comes first ends both subscriptions.
void StreamingDataLoader::StopListening()
{
    if (!m_listening)
        return;
    m_listening = false;
    // The delegates are built anew here, so removal relies on two delegates being equal when
    // target and method match.
    OnlineServicesManager::remove_RemoteConfigReceived(
        rt::NewDelegate<GameAction, &StreamingDataLoader::OnRemoteConfigReceived>(this));
    OnlineServicesManager::remove_RemoteConfigFailed(
        rt::NewDelegate<GameAction, &StreamingDataLoader::OnRemoteConfigFailed>(this));
}

void StreamingDataLoader::Load(StreamingTextCallback* onLoaded, StreamingFailedCallback* onFailed)
{
    m_onLoaded = onLoaded;
    m_onFailed = onFailed;
    // A configuration that has already arrived is used directly, without subscribing to its event.
    if (rt::StringLength(OnlineServicesManager::get_RemoteConfigText()) > 0)
    {
        OnRemoteConfigReceived();
        return;
    }
    // A request that ended already, or a game without online services (offline: nothing will end one),
    // goes on with the local copies at once.
    if (OnlineServicesManager::s_remoteConfigEnded ||
        (!OnlineServicesManager::s_isStarted &&
         TE::Object::RtIsNull(TE::Object::FindObjectOfType<OnlineServicesManager>())))
    {
        OnRemoteConfigFailed();
        return;
    }
    // Set together with the two subscriptions, as StopListening removes them only while this is
    // true.
    m_listening = true;
    OnlineServicesManager::add_RemoteConfigReceived(
        rt::NewDelegate<GameAction, &StreamingDataLoader::OnRemoteConfigReceived>(this));
    OnlineServicesManager::add_RemoteConfigFailed(
        rt::NewDelegate<GameAction, &StreamingDataLoader::OnRemoteConfigFailed>(this));
}

void StreamingDataLoader::Start(StreamingTextCallback* onLoaded, StreamingFailureCallback* onFailed)
{
    // The item catalog's way: at once, the enciphered copy in the persistent data folder, else the built-in
    // copy.
    m_onLoaded = onLoaded;
    m_onFailedPlain = onFailed;
    rt::String* path = rt::Path::Combine(DeviceInfo::get_PersistentDataPath(), m_fileName);
    rt::String* text = m_reader->ReadText(path);
    if (rt::StringLength(text) > 0)
    {
        Deliver(text);
        return;
    }
    // Presents the built-in copy as a map of one name to one path, so it is read by the same code
    // as a download.
    OnAssetsLoaded({{rt::StringToUtf8(m_fileName), BuiltInPath()}});
}

// Drops only the callbacks. A subscription or a download in progress goes on, and a text that
// arrives later still marks the loader as loaded without calling anyone.
void StreamingDataLoader::CancelCallbacks()
{
    m_onLoaded = nullptr;
    m_onFailed = nullptr;
    m_onFailedPlain = nullptr;
}

void StreamingDataLoader::OnRemoteConfigReceived()
{
    StopListening();
    rt::Hashtable* root =
        rt::As<rt::Hashtable>(JsonParser::Decode(OnlineServicesManager::get_RemoteConfigText()));
    // A remote configuration that is not a JSON object holds no member: the other copies are tried.
    std::string member = rt::StringToUtf8(m_fileName);
    // Cuts at the first dot: "items.json" becomes "items", and "items.v2.json" also becomes
    // "items".
    if (const size_t dot = member.find('.'); dot != std::string::npos)
        member.resize(dot);
    rt::String* name = S(member);
    if (root == nullptr || !root->ContainsKey(name))
    {
        if (root == nullptr)
            TE::Debug::LogWarning(
                S("Data file " + rt::StringToUtf8(m_fileName) +
                  ": the remote configuration is not a JSON object; using the local copies"));
        // A configuration without this member is handled like one that never came, so the local
        // sources get their turn.
        OnRemoteConfigFailed();
        return;
    }
    rt::Hashtable* value = rt::As<rt::Hashtable>(root->get_Item(name));
    // The member is already decoded, while the callback takes text as it would from a file, so it
    // is encoded to JSON again.
    rt::String* text = value != nullptr ? JsonParser::Encode(reinterpret_cast<rt::Object*>(value)) : nullptr;
    Deliver(text);
}

void StreamingDataLoader::OnRemoteConfigFailed()
{
    StopListening();
    // With the secondary flag off the asset service is left out and the built-in copy is used
    // directly.
    LoadFromAssets(!OnlineServicesManager::get_IsSecondaryFlag());
}

void StreamingDataLoader::LoadFromAssets(bool builtInOnly)
{
    m_isLoaded = false;
    game::Assets* assets = OnlineServicesManager::get_Assets();
    if (assets == nullptr || builtInOnly)
    {
        // Code -1 together with this message is the loader's own signal for going straight to the
        // built-in copy; OnAssetsFailed checks for both.
        OnAssetsFailed({}, {}, -1, kUseBuiltInMessage);
        return;
    }
    // The download can end long after this call, so its callbacks reach the loader through a
    // handle and check that it still exists. Both end callbacks free the handle, so the service
    // must call just one of them, and once.
    const uint32_t handle = rt::GCHandleNew(this);
    auto self = [handle]() { return static_cast<StreamingDataLoader*>(rt::GCHandleGetTarget(handle)); };
    assets->load(
        {rt::StringToUtf8(m_fileName)},
        [handle, self](const std::map<std::string, std::string>& paths)
        {
            // The target is read before the handle is freed, since a freed handle can no longer be
            // resolved.
            StreamingDataLoader* loader = self();
            rt::GCHandleFree(handle);
            if (loader != nullptr)
                loader->OnAssetsLoaded(paths);
        },
        [handle, self](const game::Assets::Names& failed, const game::Assets::Names& unknown)
        {
            StreamingDataLoader* loader = self();
            rt::GCHandleFree(handle);
            // A download that failed is the download-error code (the built-in copy when it names the file);
            // otherwise the names the server does not know decide.
            if (loader != nullptr)
                loader->OnAssetsFailed(failed, unknown, failed.empty() ? -2 : -100,
                                       "the asset service could not load the file");
        },
        [](const std::map<std::string, std::string>&, const game::Assets::Names&, double, double) {});
}

// The folder prefix and the file name are joined without a separator, so kBuiltInFolder has to end
// with its own.
std::string StreamingDataLoader::BuiltInPath()
{
    rt::String* folder = TE::Application::get_streamingAssetsPath();
    return rt::StringToUtf8(rt::Path::Combine(folder != nullptr ? folder : rt::StringEmpty(),
                                              S(std::string(kBuiltInFolder) + rt::StringToUtf8(m_fileName))));
}

void StreamingDataLoader::OnAssetsFailed(const std::vector<std::string>& failed,
                                         const std::vector<std::string>& unknown, int32_t code,
                                         const std::string& message)
{
    const std::string name = rt::StringToUtf8(m_fileName);
    // Code -100 looks only at the failed names; other codes look at the unknown ones. For
    // "items.json", -100 with that name among the failed gives the built-in copy, and so does -2
    // with it among the unknown. Code -2 with the name in neither list goes to Fail with the
    // message.
    const bool fallBack = code == -100
                              ? Holds(failed, name)
                              : (code == -1 && message == kUseBuiltInMessage) || Holds(unknown, name);
    if (fallBack)
    {
        OnAssetsLoaded({{name, BuiltInPath()}});
        return;
    }
    Fail(message);
}

void StreamingDataLoader::OnAssetsLoaded(const std::map<std::string, std::string>& paths)
{
    rt::String* streamingAssets = TE::Application::get_streamingAssetsPath();
    const std::string builtInFolder =
        streamingAssets != nullptr ? rt::StringToUtf8(streamingAssets) : std::string();
    for (const auto& [name, path] : paths)
    {
        rt::String* text = m_reader->ReadText(S(path));
        if (rt::StringLength(text) > 0)
        {
            Deliver(text);
            continue;
        }
        // The path tells a download from the built-in copy. A bad download goes through
        // OnAssetsFailed and returns to this method with a path inside the streaming assets
        // folder, which then takes the step below instead.
        if (builtInFolder.empty() || path.find(builtInFolder) == std::string::npos)
        {
            TE::Debug::LogWarning(S("Data file " + name +
                                    ": the downloaded copy is missing or damaged; using the built-in copy"));
            OnAssetsFailed({}, {}, -1, kUseBuiltInMessage);
            continue;
        }
        // The built-in copy is the last one: the sample data may ship it as a plain text asset of the
        // file's name without its extension.
        rt::String* asset = rt::Path::GetFileNameWithoutExtension(m_fileName);
        auto* shipped = TE::Resources::Load<TE::TextAsset>(asset);
        if (TE::Object::op_Implicit(shipped) && rt::StringLength(shipped->get_text()) > 0)
            Deliver(shipped->get_text());
        else
            TE::Debug::LogWarning(S("Data file " + name + ": no copy could be read"));
    }
}

void StreamingDataLoader::Deliver(rt::String* text)
{
    // Set before the callback runs, so code called from it already sees the loader as loaded.
    m_isLoaded = true;
    if (m_onLoaded != nullptr)
        m_onLoaded->Invoke(text);
}

// Load and Start store failure callbacks of different types, one with the message and one without;
// whichever is set is called.
void StreamingDataLoader::Fail(const std::string& message)
{
    if (m_onFailed != nullptr)
        m_onFailed->Invoke(S(message));
    if (m_onFailedPlain != nullptr)
        m_onFailedPlain->Invoke();
}

// Registers the callback types and the reader first, then the loader whose fields use them. The
// finalizer entry is what ties Finalize, and with it the unsubscribing, to the loader's
// collection.
void StreamingDataLoader::RegisterClass(rt::Image* image)
{
    rt::RegisterDelegate<StreamingTextCallback>(image, game::kGameNamespace, "StreamingTextCallback");
    rt::RegisterDelegate<StreamingFailedCallback>(image, game::kGameNamespace, "StreamingFailedCallback");
    rt::RegisterDelegate<StreamingFailureCallback>(image, game::kGameNamespace, "StreamingFailureCallback");
    rt::ClassBuilder<EncryptedTextFileReader>(image, game::kGameNamespace, "EncryptedTextFileReader",
                                              rt::TypeAttr::Public)
        .TORVO_RT_FIELD(EncryptedTextFileReader, m_cipher, rt::FieldAttr::Private)
        .constructor<&EncryptedTextFileReader::Ctor>()
        .TORVO_RT_METHOD(EncryptedTextFileReader, ReadText);
    using L = StreamingDataLoader;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<L>(image, game::kGameNamespace, "StreamingDataLoader", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(L, m_fileName, P)
        .TORVO_RT_FIELD(L, m_reader, P)
        .TORVO_RT_FIELD(L, m_isLoaded, P)
        .TORVO_RT_FIELD(L, m_onLoaded, P)
        .TORVO_RT_FIELD(L, m_onFailed, P)
        .TORVO_RT_FIELD(L, m_onFailedPlain, P)
        .TORVO_RT_FIELD(L, m_listening, P)
        .constructor<&L::Ctor>()
        .finalizer<&L::Finalize>()
        .TORVO_RT_METHOD(L, Load)
        .TORVO_RT_METHOD(L, Start)
        .TORVO_RT_METHOD(L, CancelCallbacks)
        .TORVO_RT_METHOD(L, get_IsLoaded)
        .TORVO_RT_METHOD(L, OnRemoteConfigReceived)
        .TORVO_RT_METHOD(L, OnRemoteConfigFailed)
        .TORVO_RT_METHOD(L, LoadFromAssets);
}
