// The catalogue of the game's asset bundles: at start-up it decides for each bundle which local file
// is current (a downloaded copy, else the built-in one), asks the asset service for the server's hash
// of each, downloads those that differ, records paths and hashes in the progress store and loads the
// bundles marked for loading at start. It then opens bundles on request, hands out their assets and
// unloads them. Downloaded answers are outside input: only files inside the download folder or the
// streaming folder are opened or deleted, hashes are verified, and unanswered names time out.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Behaviour.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

struct ModeChangedEvent;

using BundleCatalogue = rt::Dictionary<rt::String*, BundleEntry*>;

// Scripts and scenes know it as AssetBundleManager; in C++ it is the game's, apart from the engine's
// registry of loaded bundles (engine/player/assetbundles/AssetBundleManager.h), which one program links
// with it.
struct GameAssetBundleManager : TorvoEngine::MonoBehaviour
{
    static inline GameAction* OnBundlesReady = nullptr;
    static inline BundleProgressAction* OnDownloadProgress = nullptr;
    static inline GameAssetBundleManager* s_instance = nullptr;
    static inline BundleCatalogue* s_entries = nullptr;
    static inline bool s_isBusy = false;
    static inline bool s_isReady = false;
    static inline bool s_resetRequested = false;
    // The hashes the server reported in this run, by file name (checked against each download).
    static inline rt::Dictionary<rt::String*, rt::String*>* s_serverHashes = nullptr;
    // Start-up loads that ended without a bundle: they count as finished for readiness.
    static inline rt::HashSet<rt::String*>* s_failedStartLoads = nullptr;

    bool m_noticeShown;
    int32_t m_initCount;
    rt::List<BundleSpec*>* m_definitions;
    int32_t m_progressTotal;
    int32_t m_progressCurrent;
    bool m_downloadAllAtOnce;
    TorvoEngine::GameObject* m_notice;

    void Ctor();
    void Awake();
    void OnDestroy();

    void OnServicesReady();
    void OnServicesFailed();
    // Leaving for one of the menu scenes unloads the episode bundles with their assets.
    void OnModeChanged(ModeChangedEvent event);
    void StartInitialisation();
    static void RequestReset() { s_resetRequested = true; }
    void ResetToBuiltIn();
    static bool get_IsBusy() { return s_isBusy; }

    rt::Iterator SceneWait(bool fromServices);
    rt::Iterator StartupPass(bool offline);
    rt::Iterator UpdateCheck(rt::List<rt::String*>* files);
    rt::Iterator AwaitDownloadAll(rt::List<rt::String*>* files);
    void ProcessBundles(bool offline);

    // The asset service's answers (main thread, in the services' pump).
    static void OnMetadata(const std::map<std::string, std::string>& hashes);
    static void OnMetadataFailed(const std::vector<std::string>& failed,
                                 const std::vector<std::string>& missing);
    static void OnDownloaded(const std::map<std::string, std::string>& paths);
    static void OnDownloadFailed(const std::vector<std::string>& failed,
                                 const std::vector<std::string>& missing);
    static void OnProgress(const std::map<std::string, std::string>& files,
                           const std::vector<std::string>& left, double first, double second);

    // Loading and queries.
    static void LoadBundle(rt::String* name, GameAction* onLoaded);
    rt::Iterator LoadBundleRoutine(rt::String* name, GameAction* onLoaded);
    static bool IsBundleLoaded(rt::String* name);
    static bool HasLocalCopy(rt::String* name);
    static bool IsBundleDownloading(rt::String* name);
    static bool AnyBundleLoading();
    static void UnloadBundle(rt::String* name, bool unloadAllLoadedObjects);
    static rt::String* GetEpisodeBundleName(int32_t episodeIndex);
    static bool GetBuiltInPath(rt::String* fileName, rt::String** path, bool raw);
    static void CheckAllLoaded();
    static TorvoEngine::Object* LoadAssetTyped(rt::String* bundleName, rt::String* assetName,
                                               rt::Class* type);
    template <class T> static T* LoadAsset(rt::String* bundleName, rt::String* assetName)
    {
        return rt::As<T>(LoadAssetTyped(bundleName, assetName, rt::ClassOf<T>()));
    }
    static TorvoEngine::Object* FindAssetTyped(rt::String* assetName, rt::Class* type);
    template <class T> static T* FindAsset(rt::String* assetName)
    {
        return rt::As<T>(FindAssetTyped(assetName, rt::ClassOf<T>()));
    }
    void RetryAfterNotice();
    rt::Iterator ShowNotice(bool required);
    void SetNoticeTextsVisible(bool visible);

    // The MD5 of the file's bytes as lower-case hexadecimal text (the asset service's form); empty
    // for an absent file.
    static rt::String* GetFileHash(rt::String* path);
    // The folder downloaded copies are kept in.
    static rt::String* GetDownloadFolder();
    // Whether the path names a file inside the download folder or the built-in bundle folder.
    static bool IsAllowedBundlePath(rt::String* path);
    // The bundle name of a file name: the text before its last '.'.
    static rt::String* BundleNameOf(rt::String* fileName);
    static BundleEntry* FindEntry(rt::String* name);

    static void RegisterClass(rt::Image* image);

private:
    void StartPass(bool offline);
    static rt::String* Key(rt::String* bundleName, const char* suffix);
    static void MarkFailed(const std::vector<std::string>& failed, const std::vector<std::string>& missing,
                           BundleState state, bool onlyPending);
};
