#pragma once
// The application's shared audio session: an active flag, interruptions posted through the default
// notification centre, and test hooks that make activation fail or interrupt the session.
#include <string>

namespace ak
{

// Posted by the shared session (the notification's object); its user info holds
// kAudioSessionInterruptionTypeKey: 1 the interruption began, 0 it ended.
extern const char* const kAudioSessionInterruptionNotification;
extern const char* const kAudioSessionInterruptionTypeKey;
// Posted by the shared session when the audio route changes (headphones in or out).
extern const char* const kAudioSessionRouteChangeNotification;

class AudioSession
{
public:
    static AudioSession& Shared();

    // Makes the session active or inactive. Answers false with the error's localised description when
    // the platform refuses (see FailSetActive); the flag stays as it was then.
    bool SetActive(bool active, std::string* errorDescription = nullptr);
    bool IsActive() const;
    // Number of SetActive calls so far (tests).
    int SetActiveCalls() const;

    // Test hooks: every later SetActive fails with this description (empty: succeeds again); post an
    // interruption notification of a type or a route change; back to the start state.
    void FailSetActive(const std::string& description);
    void PostInterruption(int type);
    void PostRouteChange();
    void ResetForTests();
};

} // namespace ak
