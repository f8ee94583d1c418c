// The script side of the audio bridge's clips, listener and configuration: the clip's length, the PCM
// read and set-position callbacks that the bridge invokes by name on a script-fed clip (on the audio
// kit's threads, attached to the runtime, under the bridge's script-callback lock, so the delegates
// must not wait for the main thread), the listener's master volume and pause, and the
// configuration-changed notification.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine
{
struct PCMReaderCallback : rt::TypedDelegate<void(rt::Array<float>*)>
{
};
struct PCMSetPositionCallback : rt::TypedDelegate<void(int32_t)>
{
};
struct ConfigurationChangedHandler : rt::TypedDelegate<void(bool)>
{
};

struct AudioClip : Object
{
    PCMReaderCallback* m_PCMReaderCallback;
    PCMSetPositionCallback* m_PCMSetPositionCallback;

    float get_length();

    // Called by the audio bridge: fill `data` with samples / the read position moved to `position`.
    void InvokePCMReaderCallback_Internal(rt::Array<float>* data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);
};

struct AudioListener : Behaviour
{
    static void set_volume(float value);
    static void set_pause(bool value);
};

struct AudioSettings : rt::Object
{
    static inline ConfigurationChangedHandler* OnAudioConfigurationChanged = nullptr;

    static void add_OnAudioConfigurationChanged(ConfigurationChangedHandler* handler);
    static void remove_OnAudioConfigurationChanged(ConfigurationChangedHandler* handler);
    // Called by the audio bridge (main thread) when the output configuration changed.
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
};

void RegisterAudioClasses(rt::Image* image);
} // namespace TorvoEngine
