#pragma once
// The platform side of the SDK's sound output: follows the shared audio session's interruptions and calls
// the output's handlers, re-activating the session when an interruption ends.
#include <cstdint>

namespace ak
{
struct Notification;
}

class TazAudioPlayerDelegate
{
public:
    using Handler = void (*)();

    // Both handlers must be set. Observes the shared session's interruption notification.
    TazAudioPlayerDelegate(Handler beginInterruption, Handler endInterruption);
    // Deactivates the session and stops observing.
    ~TazAudioPlayerDelegate();
    TazAudioPlayerDelegate(const TazAudioPlayerDelegate&) = delete;
    TazAudioPlayerDelegate& operator=(const TazAudioPlayerDelegate&) = delete;

    // Type 1: the begin handler. Type 0: re-activates the session, then the end handler. Others: nothing.
    void onAudioSessionInterrupted(const ak::Notification& notification);
    // Logs "setActive failed: ..." (tag "AudioSession") when the session refuses; raises nothing.
    void setAudioSessionActive(bool active);

private:
    Handler m_beginInterruption;
    Handler m_endInterruption;
    uint64_t m_observer = 0;
};
