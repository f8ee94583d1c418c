// The connectivity checker: answers, through a callback, whether the game can reach its online
// services, and remembers the last answer. Three stages: with no network by the engine's reachability
// flag the answer is false at once; the services host is resolved once to an address; then a timed
// round trip to that address answers (success when it took at least 1 ms within 15 s of real time),
// and when it fails a fresh look-up of the host decides. An answer a finished check gave less than ten
// seconds of real time ago is reused. Waiting callbacks can be taken back; a change event tells its
// handlers whenever the answer changes. The network questions go to the probes set at start-up
// (ReachabilityProbes.h); without any, the engine's flag answers them.
#pragma once

#include <memory>
#include <string>

#include "game/audio/ReachabilityProbes.h"
#include "game/core/Singleton.h"
#include "platform/runtime/Delegate.h"

struct ConnectivityCallback : rt::TypedDelegate<void(bool)>
{
};

struct InternetReachability : Singleton<InternetReachability>
{
    static constexpr float kAnswerLifetime = 10.0f; // seconds of real time an answer is reused
    static constexpr float kRoundTripLimit = 15.0f; // seconds of real time a round trip may take
    static constexpr float kCheckPeriod = 10.0f;    // seconds between the periodic checks
    static constexpr const char* kObjectName = "InternetReachability";
    // The online services' base address; the host is what is left without the scheme and slashes.
    static constexpr const char* kServicesBaseUrl = "https://services.torvo.example/";

    // The change event, raised with the new answer (static: its users subscribe before a checker
    // exists).
    static inline ConnectivityCallback* s_changed = nullptr;

    ConnectivityCallback* m_pending; // the callbacks waiting for the running check
    bool m_checkPeriodically;        // a scene setting: check again every ten seconds on its own
    rt::String* m_address;           // the host's first address, empty until resolved
    rt::String* m_hostName;
    bool m_checking;       // a round trip (and its follow-up look-up) runs
    bool m_resolving;      // the host's resolution runs
    bool m_resolveFailed;  // the last resolution ended with an error
    bool m_isConnected;    // the last answer
    bool m_hasAnswer;      // a finished check gave `m_isConnected`
    bool m_checkRequested; // a check is wanted as soon as an address is known
    bool m_lookingUp;      // the follow-up look-up runs
    bool m_lookUpResult;   // the last look-up found an address
    bool m_hasFocus;
    bool m_lookUpOnFocus;  // a failed round trip's look-up waits for the focus to return
    bool m_waitingLookUp;  // the answer waits for the look-up
    float m_lastCheckTime; // real time the last round trip started (-1: none yet)
    float m_roundTripLeft; // seconds the running round trip may still take

    void Ctor();
    void Awake();
    void Start();
    void Update();
    void OnApplicationFocus(bool focus);

    // The live checker; one is made on a game object of its own, kept across scene loads.
    static InternetReachability* GetOrCreate();
    static bool Exists() { return IsInstantiated(); }
    // Calls `callback` once with the answer: at once without network or with a recent answer, else
    // when the check that this starts (or that already runs) ends.
    static void CheckConnection(ConnectivityCallback* callback);
    // Takes a waiting callback back (nothing when it does not wait).
    static void CancelCallback(ConnectivityCallback* callback);
    static void RemoveCallback(ConnectivityCallback* callback) { CancelCallback(callback); }
    static void add_Changed(ConnectivityCallback* handler) { rt::EventAdd(s_changed, handler); }
    static void remove_Changed(ConnectivityCallback* handler) { rt::EventRemove(s_changed, handler); }
    bool get_IsConnected() { return m_isConnected; }
    bool get_IsReachable() { return m_isConnected; }
    bool get_HasAddress() { return rt::StringLength(m_address) > 0; }

    // The probes every checker asks from now on (null: the engine's flag) and the host they check
    // instead of the services host (empty: the services host).
    static void SetReachabilityProbes(std::shared_ptr<HostResolver> resolver,
                                      std::shared_ptr<HostPinger> pinger, const std::string& host = {});
    // The services host of a base address: every "https://" and every "/" taken out.
    static std::string HostOf(const std::string& baseUrl);

    static void RegisterClass(rt::Image* image);

private:
    static inline std::shared_ptr<HostResolver> s_resolver;
    static inline std::shared_ptr<HostPinger> s_pinger;
    static inline std::string s_host;
    // The running questions; a dropped one is never read again.
    static inline ProbeJobPtr s_resolveJob;
    static inline ProbeJobPtr s_roundTripJob;
    static inline ProbeJobPtr s_lookUpJob;

    static HostResolver& Resolver();
    static HostPinger& Pinger();
    static bool NetworkPresent();
    static float Now();
    std::string Host();
    void StartResolve();
    void StartRoundTrip();
    void StartLookUp();
    // One step of each running stage, once per frame.
    void PollResolve();
    void StepRoundTrip();
    void StepLookUp();
    void Answer(bool online, bool changeFirst);
};
