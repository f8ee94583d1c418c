/*
 * Registers a lambda for the shared session's interruption notification at construction and keeps
 * the returned observer id, so that interruptions reach the two handlers until the destructor
 * removes it. The lambda holds a bare this, so the object has to stay at one address for as long
 * as it is registered.
 */
#include "Vortel/modules/audio/TazAudioPlayerDelegate.h"
#include "Vortel/modules/lang/Log.h"
#include "platform/appkit/AudioSession.h"
#include "platform/appkit/Foundation.h"

TazAudioPlayerDelegate::TazAudioPlayerDelegate(Handler beginInterruption, Handler endInterruption)
    : m_beginInterruption(beginInterruption), m_endInterruption(endInterruption)
{
    m_observer = ak::NotificationCenter::Default().AddObserver(
        ak::kAudioSessionInterruptionNotification, &ak::AudioSession::Shared(),
        [this](const ak::Notification& n) { onAudioSessionInterrupted(n); });
}

TazAudioPlayerDelegate::~TazAudioPlayerDelegate()
{
    setAudioSessionActive(false);
    ak::NotificationCenter::Default().RemoveObserver(m_observer);
}

void TazAudioPlayerDelegate::onAudioSessionInterrupted(const ak::Notification& notification)
{
    const ak::Value* type = notification.userInfo.Find(ak::kAudioSessionInterruptionTypeKey);
    // A notification without the type key becomes -1, which matches neither branch and is ignored.
    const int value = type ? static_cast<int>(type->AsInteger()) : -1;
    if (value == 1)
    {
        if (m_beginInterruption)
            m_beginInterruption();
    }
    else if (value == 0)
    {
        // Activation comes first so that the end handler finds the session active. If the session
        // refuses, the handler still runs, with the session inactive.
        setAudioSessionActive(true);
        if (m_endInterruption)
            m_endInterruption();
    }
}

void TazAudioPlayerDelegate::setAudioSessionActive(bool active)
{
    std::string error;
    if (!ak::AudioSession::Shared().SetActive(active, &error))
        LANG_LOG("AudioSession", lang::log::ERROR, "setActive failed: %s", error.c_str());
}
