// The connectivity checker: answers whether the device is online. With no network it answers at
// once; an answer younger than ten seconds of real time is reused; otherwise a check starts and its
// answer reaches every waiting callback in a later frame. A waiting callback can be taken back, and a
// change event tells its handlers whenever an answer differs from the one before.
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/Delegate.h"

struct ConnectivityCallback : rt::TypedDelegate<void(bool)>
{
};

struct InternetReachability : Singleton<InternetReachability>
{
    static constexpr float kAnswerLifetime = 10.0f; // seconds of real time an answer is reused
    static constexpr const char* kObjectName = "InternetReachability";

    static inline ConnectivityCallback* s_changed = nullptr;

    bool m_reachable; // the reachability flag: the last answer
    bool m_hasAnswer;
    float m_answerTime;              // real time of the last answer
    bool m_checking;                 // a check runs; it answers in the next Update
    ConnectivityCallback* m_pending; // the callbacks waiting for the running check

    void Ctor();
    void Awake();
    void Update();

    // The live checker; one is made on a game object of its own, kept across scene loads.
    static InternetReachability* GetOrCreate();
    static bool Exists() { return IsInstantiated(); }
    // Calls `callback` with the answer: at once without network or with a recent answer, else when
    // the check that this starts (or that already runs) ends.
    static void CheckConnection(ConnectivityCallback* callback);
    // Takes a waiting callback back (nothing when it does not wait).
    static void RemoveCallback(ConnectivityCallback* callback);
    static void add_Changed(ConnectivityCallback* handler) { rt::EventAdd(s_changed, handler); }
    static void remove_Changed(ConnectivityCallback* handler) { rt::EventRemove(s_changed, handler); }
    bool get_IsReachable() { return m_reachable; }

    static void RegisterClass(rt::Image* image);

private:
    // Records an answer, raising the change event when it differs from the previous one.
    void SetAnswer(bool online);
    static bool NetworkPresent();
};
