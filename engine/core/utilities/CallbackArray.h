#pragma once
// Fixed arrays of callbacks for engine-wide notifications, and the two
// process-wide records that hold them.
#include <cstdint>
#include <string>

#include "engine/core/utilities/Logging.h"

class Scene;
class AwakeFromLoadQueue;
class GenericSlowGarbageCollector;
class Camera;
class BaseRenderer;
class Matrix4x4f;
struct VisibleIndexList;
struct RendererCullList;

// Reports a registration into a full array (shared by every instantiation).
void ReportCallbackArrayFull();
// Reports a registration that names no function at all.
void ReportCallbackArrayNoFunction();

// At most 64 callbacks, each a function taking the notification's arguments,
// or a function taking its user data first and then those arguments.
template <typename... Args> class CallbackArray
{
public:
    typedef void (*FunctionType)(Args...);
    typedef void (*FunctionTypeWithUserData)(void* userData, Args...);
    static constexpr uint32_t kMaxCallback = 64;

    constexpr CallbackArray() : m_Callbacks(), m_NumRegistered(0) {}

    // Exactly one of the two functions is given. Answers false (and reports
    // the error) when the array is already full, or when neither function is
    // given: such an entry would be a call through null at the next Invoke.
    bool Register(FunctionType function, FunctionTypeWithUserData functionWithUserData = nullptr,
                  void* userData = nullptr)
    {
        if (function == nullptr && functionWithUserData == nullptr)
        {
            ReportCallbackArrayNoFunction();
            return false;
        }
        if (m_NumRegistered >= kMaxCallback)
        {
            ReportCallbackArrayFull();
            return false;
        }
        Entry& entry = m_Callbacks[m_NumRegistered];
        entry.withUserData = (function == nullptr && functionWithUserData != nullptr);
        if (entry.withUserData)
            entry.functionWithUserData = functionWithUserData;
        else
            entry.function = function;
        entry.userData = userData;
        m_NumRegistered++;
        return true;
    }
    bool Register(FunctionTypeWithUserData functionWithUserData, void* userData)
    {
        return Register(nullptr, functionWithUserData, userData);
    }

    // Removes the first entry with this function, keeping the others in order.
    void Unregister(FunctionType function) { RemoveAt(Find(function)); }
    void Unregister(FunctionTypeWithUserData function) { RemoveAt(Find(function)); }

    bool IsRegistered(FunctionType function) const { return Find(function) >= 0; }
    bool IsRegistered(FunctionTypeWithUserData function) const { return Find(function) >= 0; }

    // Calls every entry in registration order.
    void Invoke(Args... args) const
    {
        for (uint32_t i = 0; i < m_NumRegistered; ++i)
        {
            const Entry& entry = m_Callbacks[i];
            if (entry.withUserData)
                entry.functionWithUserData(entry.userData, args...);
            else
                entry.function(args...);
        }
    }

    uint32_t GetNumRegistered() const { return m_NumRegistered; }
    bool IsEmpty() const { return m_NumRegistered == 0; }
    void Clear() { m_NumRegistered = 0; }

private:
    struct Entry
    {
        union
        {
            FunctionType function;
            FunctionTypeWithUserData functionWithUserData;
        };
        void* userData;
        bool withUserData;

        constexpr Entry() : function(nullptr), userData(nullptr), withUserData(false) {}
    };

    int Find(FunctionType function) const
    {
        for (uint32_t i = 0; i < m_NumRegistered; ++i)
            if (!m_Callbacks[i].withUserData && m_Callbacks[i].function == function)
                return static_cast<int>(i);
        return -1;
    }
    int Find(FunctionTypeWithUserData function) const
    {
        for (uint32_t i = 0; i < m_NumRegistered; ++i)
            if (m_Callbacks[i].withUserData && m_Callbacks[i].functionWithUserData == function)
                return static_cast<int>(i);
        return -1;
    }
    void RemoveAt(int index)
    {
        if (index < 0)
            return;
        for (uint32_t i = static_cast<uint32_t>(index) + 1; i < m_NumRegistered; ++i)
            m_Callbacks[i - 1] = m_Callbacks[i];
        m_NumRegistered--;
    }

    Entry m_Callbacks[kMaxCallback];
    uint32_t m_NumRegistered;
};

// Log callbacks: (message, post-processed stack trace, log type, is-main-thread).
typedef CallbackArray<const std::string&, const std::string&, LogType, bool> LogCallbackArray;

// One array per engine-wide notification point, in fixed positions 0 to 47.
// Each member is named and fired by the code that owns the notification; the
// reserved ones keep their position until that code names them.
struct GlobalCallbacks
{
    CallbackArray<> levelWasLoaded; // 0: after a single-scene switch completes
    CallbackArray<> reserved01;
    CallbackArray<Scene*> sceneUnloaded;       // 2: a scene's content was unloaded
    CallbackArray<> afterSceneObjectsUnloaded; // 3: a single-mode load destroyed the old scenes' objects
    CallbackArray<> preloadThreadWake;         // 4
    CallbackArray<Scene*, AwakeFromLoadQueue&, int32_t>
        beforeSceneAwake; // 5: (scene, loaded objects, load mode)
    CallbackArray<Scene*, AwakeFromLoadQueue&, int32_t> afterSceneAwake; // 6: same arguments, after waking
    CallbackArray<GenericSlowGarbageCollector&> assetCollectionRoots;    // 7: the set of objects in use
    CallbackArray<> afterLoadCleanup;                                    // 8: after a scene load's clean-up
    CallbackArray<> afterUnloadUnusedAssets;   // 9: after UnloadUnusedAssets deleted what nothing references
    CallbackArray<> afterEngineInitNoGraphics; // 10
    CallbackArray<> reserved11;
    CallbackArray<> afterEngineGraphicsCoreInit; // 12
    CallbackArray<> afterEngineInitGraphics;     // 13
    CallbackArray<> reserved14;
    CallbackArray<> beforeObjectsCleanup; // 15: start of the destruction of all objects
    CallbackArray<> afterObjectsCleanup;  // 16
    CallbackArray<> reserved17;
    CallbackArray<> reserved18;
    CallbackArray<> reserved19;
    CallbackArray<> reserved20;
    CallbackArray<> reserved21;
    CallbackArray<> reserved22;
    CallbackArray<bool> pauseStateChanged; // 23: (paused)
    CallbackArray<> exitPlayMode;       // 24: play mode ended (audio: clips changed at run time are restored)
    CallbackArray<> playerQuitting;     // 25: after the quit notification
    CallbackArray<> lightProbesUpdated; // 26: a light-probe asset was read, written or remapped, or its
                                        // realtime set changed
    CallbackArray<> reserved27;
    CallbackArray<> reserved28;
    CallbackArray<> endOfFrameRendererScene;       // 29
    CallbackArray<> beforeFirstSceneLoad;          // 30
    CallbackArray<Camera*> beforeCameraRender;     // 31: (camera) before a camera renders
    CallbackArray<Camera*> beforeStandaloneRender; // 32: (camera) before a standalone render
    // 33: after each camera's culling, with its five visible lists and five cull lists.
    CallbackArray<VisibleIndexList*, const RendererCullList*> afterCulling;
    // 34 to 43: one per renderer type 0 to 9, after culling: (visible renderers of the type, their
    // count, the camera, the camera's world-to-camera matrix).
    CallbackArray<BaseRenderer* const*, int32_t, Camera*, const Matrix4x4f&> rendererVisible[10];
    LogCallbackArray logMessage;                      // 44: every log entry
    CallbackArray<Scene*, Scene*> activeSceneChanged; // 45: (previous scene, new scene)
    CallbackArray<> audioConfigurationChanged;        // 46: the audio kit was restarted or its device changed
    CallbackArray<int32_t> gfxDeviceEvent;            // 47: 0 device created, 1 device shut down
};

// The process-wide record; statically allocated, empty at start.
GlobalCallbacks& GetGlobalCallbacks();

// Module initialise and clean-up stages.
struct EngineInitCallbacks
{
    CallbackArray<> initialize;                     // 0: engine initialisation without graphics
    CallbackArray<> initializeGraphics;             // 1: filled beside 0 and 2 by every module registration
    CallbackArray<> cleanup;                        // 2: engine clean-up
    CallbackArray<EngineInitCallbacks*> firstStage; // 3: once, when initialisation or clean-up first begins
    uint64_t started = 0;

    // Runs array 3 the first time it is called; later calls do nothing.
    void RunFirstStageOnce();
};

// Created on the first call.
EngineInitCallbacks& GetEngineInitCallbacks();
