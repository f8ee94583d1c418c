// The first scene's start-up: the download overlay while bundles download, the persistent service host,
// the wait for the online services, the splash screens one after the other, the bounded waits for the
// bundles and the backend synchronisation, and the first real scene. A splash that the bundle lacks is
// logged and skipped, so a damaged bundle never stops the start.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

struct TextMeshHelper;
struct BundleProgressInfo;
namespace TorvoEngine
{
struct TextMesh;
}

// Waits for the item data, then brings in the start prefab the build options and the language choose.
struct BootLoader : TorvoEngine::MonoBehaviour
{
    static constexpr float kFirstWait = 0.1f;
    // The start prefabs under kStartPrefabPath, chosen by LoadStartPrefab.
    static constexpr const char* kStartPrefabNames[] = {"StartupLocal", "StartupGlobal", "StartupPlain",
                                                        "StartupDevice"};
    static constexpr const char* kStartPrefabPath = "Startup/";
    // Build text 3 values of the regional builds, and the language that picks their local prefab.
    static constexpr const char* kRegionalBuildA = "regional-a";
    static constexpr const char* kRegionalBuildB = "regional-b";
    static constexpr const char* kLocalLanguage = "zh";

    TorvoEngine::GameObject* m_firstPrefab;

    rt::Iterator Start();
    // The index into kStartPrefabNames for the build options, the language and the platform variant.
    static int32_t ChooseStartPrefab(bool option8, bool option10, rt::String* text3, rt::String* language,
                                     int32_t platform);
    static void LoadStartPrefab();

    static void RegisterClass(rt::Image* image);
};

// One splash: its prefab and how long it shows, in seconds.
struct SplashEntry : rt::Object
{
    TorvoEngine::GameObject* m_prefab;
    float m_duration;
};

struct StartupSequence : TorvoEngine::MonoBehaviour
{
    // The waits for the bundles and for the backend synchronisation give up after this long.
    static constexpr float kWaitLimit = 5.0f;
    static constexpr float kOverlayPause = 0.5f;
    static constexpr const char* kServiceHostName = "ServiceHost";
    static constexpr const char* kAnswerKey = "StartupAnswer";
    static constexpr const char* kOverlayPath = "UI/DownloadOverlay";
    static constexpr const char* kOverlayLabelName = "Label";
    // The overlay's two state keys (localised) and the texts after them.
    static constexpr const char* kStateChecking = "DOWNLOAD_CHECKING";
    static constexpr const char* kStateDownloading = "DOWNLOAD_PROGRESS";
    static constexpr const char* kOverlayDoneText = " 100%";
    // The mode value of the start-up that keeps the service host after the first scene is loaded.
    static constexpr int32_t kKeepServiceHostMode = 2;
    static inline int32_t s_serviceHostMode = 0;

    rt::List<SplashEntry*>* m_screens;
    TorvoEngine::Component* m_serviceHost;
    TextMeshHelper* m_progressLabel;
    rt::Array<TorvoEngine::TextMesh*>* m_progressTexts;
    bool m_waitingForAnswer;
    rt::String* m_stateText;

    void Ctor();
    rt::Iterator Start();
    void RunMainSequence();
    void OnServicesReady();
    void OnServicesFailed();
    void Answer(int32_t value);
    void AnswerWithoutValue() { m_waitingForAnswer = false; }
    // The entry's prefab shown at the origin; null (logged) when the entry or its prefab is missing.
    TorvoEngine::GameObject* ShowScreen(int32_t index);
    static void HideScreen(TorvoEngine::GameObject* screen);
    void ShowProgress(BundleProgressInfo* progress);
    static void Finish(StartupSequence* sequence);
    // The overlay's texts for a progress record: the state key and the text after it.
    static rt::String* StateKeyFor(BundleProgressInfo* progress);
    static rt::String* ProgressTextFor(BundleProgressInfo* progress);

    rt::Iterator MainSequence();
    rt::Iterator ShowSplashes();
    rt::Iterator ShowDownloadOverlay();

    static void RegisterClass(rt::Image* image);

private:
    void StopListening();
    void CopyFirstText();
};
