/*
 * Models an audio session as a flag, a call counter and an optional forced failure, and posts
 * interruption and route change notifications on request. SetActive, its queries and the test
 * hooks share one mutex-guarded state object, while the two Post methods only go through the
 * default NotificationCenter and leave that state alone.
 */
#include "platform/appkit/AudioSession.h"
#include "platform/appkit/Foundation.h"

#include <mutex>

namespace ak
{

const char* const kAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
const char* const kAudioSessionInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";
const char* const kAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";

namespace
{

struct AudioSessionStateData
{
    std::mutex mutex;
    bool active = false;
    int calls = 0;
    std::string failure;
};

AudioSessionStateData& AudioSessionState()
{
    // Built on first use, which C++ makes thread-safe, and shared by all callers through the
    // reference.
    static AudioSessionStateData s;
    return s;
}

} // namespace

AudioSession& AudioSession::Shared()
{
    static AudioSession session;
    return session;
}

bool AudioSession::SetActive(bool active, std::string* errorDescription)
{
    AudioSessionStateData& s = AudioSessionState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Counted before the failure check, so SetActiveCalls includes the attempts that failed.
    ++s.calls;
    // A non-empty description means failure: the active flag keeps its earlier value, and the text
    // is copied out only if the caller passed a pointer.
    if (!s.failure.empty())
    {
        if (errorDescription)
            *errorDescription = s.failure;
        return false;
    }
    s.active = active;
    return true;
}

bool AudioSession::IsActive() const
{
    AudioSessionStateData& s = AudioSessionState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.active;
}

int AudioSession::SetActiveCalls() const
{
    AudioSessionStateData& s = AudioSessionState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.calls;
}

void AudioSession::FailSetActive(const std::string& description)
{
    AudioSessionStateData& s = AudioSessionState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The failure stays in force for later SetActive calls until it is replaced; an empty
    // description turns it off.
    s.failure = description;
}

void AudioSession::PostInterruption(int type)
{
    // The type travels in the info dictionary under the interruption type key, with this session
    // as the sender. Posting does not change what IsActive returns.
    Value info = Value::Dictionary();
    info.Set(kAudioSessionInterruptionTypeKey, Value(type));
    NotificationCenter::Default().Post(kAudioSessionInterruptionNotification, this, std::move(info));
}

void AudioSession::PostRouteChange()
{
    NotificationCenter::Default().Post(kAudioSessionRouteChangeNotification, this);
}

void AudioSession::ResetForTests()
{
    AudioSessionStateData& s = AudioSessionState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Clears the flag, the counter and the forced failure under one lock, so no other thread sees
    // a half-reset state.
    s.active = false;
    s.calls = 0;
    s.failure.clear();
}

} // namespace ak
