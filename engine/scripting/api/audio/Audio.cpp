/*
 * Forwards script-facing audio calls to native functions and registers the audio classes with the
 * script runtime. Calls travel two ways. Outward, a method hands its object and arguments to Call
 * with an Id that names the native entry. Inward, the Invoke... methods look up a stored delegate
 * and run it if one is set. PlayClipAtPoint is the exception that builds a sequence out of these
 * calls: it makes an object, sets up a source on it, starts it and schedules its removal.
 * RegisterAudioClasses then binds the C++ methods to the names under which the runtime finds them,
 * so a new method needs both a body and an entry there.
 */
#include "engine/scripting/api/audio/Audio.h"

#include <algorithm>

#include "engine/scripting/api/core/EventField.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

float AudioClip::get_length()
{
    // The Id template argument selects the native entry, and `this` goes first as the object the
    // entry acts on. The other instance methods here follow the same pattern.
    return Call<Id::AudioClip_get_length>(this);
}

void AudioClip::InvokePCMReaderCallback_Internal(rt::Array<float>* data)
{
    // The field is read once into a local, so the pointer that was tested is the one invoked, even
    // if the field changes in between. With no callback set, `data` is left as it came in.
    if (PCMReaderCallback* callback = m_PCMReaderCallback)
        callback->Invoke(data);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    // Same shape as the reader callback: a clip without a delegate ignores the new position. The
    // two callbacks are independent, so a clip may have one and not the other.
    if (PCMSetPositionCallback* callback = m_PCMSetPositionCallback)
        callback->Invoke(position);
}

void AudioListener::set_volume(float value)
{
    // No object is passed, because the volume belongs to the listener as a whole and the method is
    // static. It is registered with the static flag S for the same reason. The value goes through
    // without clamping.
    Call<Id::AudioListener_set_volume>(value);
}

void AudioListener::set_pause(bool value)
{
    Call<Id::AudioListener_set_pause>(value);
}

void AudioSettings::add_OnAudioConfigurationChanged(ConfigurationChangedHandler* handler)
{
    // Adding and removing share one helper, and the last argument picks the direction: true adds
    // the handler to the static event field, false takes it out.
    UpdateEvent(OnAudioConfigurationChanged, handler, true);
}

void AudioSettings::remove_OnAudioConfigurationChanged(ConfigurationChangedHandler* handler)
{
    // The false here is the only difference from the add accessor, so the two must be kept in step
    // if the helper or the field changes.
    UpdateEvent(OnAudioConfigurationChanged, handler, false);
}

// Raises the event that the add and remove accessors maintain. The field starts as nullptr, so a
// notification that arrives before a script has subscribed does nothing.
void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    if (ConfigurationChangedHandler* handler = OnAudioConfigurationChanged)
        handler->Invoke(deviceWasChanged);
}

// --- AudioSource -------------------------------------------------------------------------------------
#define TORVO_AUDIO_SOURCE_GET(type, property)                                                               \
    type AudioSource::get_##property()                                                                       \
    {                                                                                                        \
        return Call<Id::AudioSource_get_##property>(this);                                                   \
    }
// The getter and setter macros are separate so that a property can have just one side. isPlaying
// has only a getter, while spatialBlend, playOnAwake and mute have only a setter.
#define TORVO_AUDIO_SOURCE_SET(type, property)                                                               \
    void AudioSource::set_##property(type value)                                                             \
    {                                                                                                        \
        Call<Id::AudioSource_set_##property>(this, value);                                                   \
    }
// The property name is pasted into both the method name and the Id. For volume this gives
// get_volume, which calls Id::AudioSource_get_volume. The name must therefore match the header's
// declaration and an Id entry exactly, or the expansion does not compile.
TORVO_AUDIO_SOURCE_GET(float, volume)
TORVO_AUDIO_SOURCE_SET(float, volume)
TORVO_AUDIO_SOURCE_GET(float, pitch)
TORVO_AUDIO_SOURCE_SET(float, pitch)
TORVO_AUDIO_SOURCE_GET(float, time)
TORVO_AUDIO_SOURCE_SET(float, time)
TORVO_AUDIO_SOURCE_GET(AudioClip*, clip)
TORVO_AUDIO_SOURCE_SET(AudioClip*, clip)
TORVO_AUDIO_SOURCE_GET(bool, loop)
TORVO_AUDIO_SOURCE_SET(bool, loop)
TORVO_AUDIO_SOURCE_GET(bool, isPlaying)
TORVO_AUDIO_SOURCE_SET(float, spatialBlend)
TORVO_AUDIO_SOURCE_SET(bool, playOnAwake)
TORVO_AUDIO_SOURCE_SET(bool, mute)
#undef TORVO_AUDIO_SOURCE_GET
#undef TORVO_AUDIO_SOURCE_SET

void AudioSource::Play(uint64_t delay)
{
    // The delay is passed on in samples, not seconds: at 44,100 samples per second, a delay of
    // 22050 is half a second. The overload without arguments arrives here with 0.
    Call<Id::AudioSource_Play>(this, delay);
}

void AudioSource::Stop()
{
    Call<Id::AudioSource_Stop>(this);
}

void AudioSource::Pause()
{
    // This Id does not follow the class-and-method pattern of its neighbours, so it cannot be
    // worked out from the method name.
    Call<Id::AudioSource_INTERNAL_CALL_Pause>(this);
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale)
{
    // The clip travels as an argument and set_clip is not called, so this method does not itself
    // replace the clip assigned to the source. The short overload supplies a volumeScale of 1.0.
    Call<Id::AudioSource_PlayOneShot>(this, clip, volumeScale);
}

// Uses the source's own setters on a fresh object, so the caller gets no handle to the sound and
// cannot stop it through a return value. Cleanup rests on the delayed Destroy at the end, which is
// reached only with a non-null clip.
void AudioSource::PlayClipAtPoint(AudioClip* clip, Vector3 position, float volume)
{
    auto* go = rt::NewObject<GameObject>(RT_STR(kOneShotObjectName));
    // The object is placed before the source is added and started, so playback begins at the
    // requested position.
    go->get_transform()->set_position(position);
    // AddComponent takes the type as a runtime value, so its result has to be cast to AudioSource
    // before the source's setters can be used.
    auto* source = rt::Cast<AudioSource>(go->AddComponent(TypeOf<AudioSource>()));
    source->set_clip(clip);
    // A blend of 1.0 makes the source fully 3D. Without it the position set above would not fully
    // determine how the clip is heard.
    source->set_spatialBlend(1.0f);
    source->set_volume(volume);
    // Starts only after clip, blend and volume are in place, so the sound does not begin with
    // default settings. The 0 means no delay.
    source->Play(0);
    // A null clip raises here, after the source was set up, and the object stays.
    if (clip == nullptr)
        rt::RaiseNullReferenceException();
    // Read after the null check, since the length comes from the clip itself.
    const float length = clip->get_length();
    // The wait is the clip's length times the time scale, with the scale held to at least 0.01. A
    // 2 second clip gives a delay of 2.0 at scale 1, 1.0 at scale 0.5, and 0.02 at scale 0, where
    // an unheld product would be 0. The object is passed rather than the source, so the whole
    // temporary object goes.
    Object::Destroy(go, length * std::max(Time::get_timeScale(), 0.01f));
}

// --- the effect filters --------------------------------------------------------------------------------
#define TORVO_AUDIO_FILTER_FLOAT(filter, property)                                                           \
    float filter::get_##property()                                                                           \
    {                                                                                                        \
        return Call<Id::filter##_get_##property>(this);                                                      \
    }                                                                                                        \
    void filter::set_##property(float value)                                                                 \
    {                                                                                                        \
        Call<Id::filter##_set_##property>(this, value);                                                      \
    }
// Each line produces a getter and a setter, and the filter name becomes both the class and the Id
// prefix. Thus `delay` on the chorus and on the echo filter reach different entries,
// AudioChorusFilter_get_delay and AudioEchoFilter_get_delay. A property added here also needs its
// declarations in the header, its two Ids, and a Property line in RegisterAudioClasses.
TORVO_AUDIO_FILTER_FLOAT(AudioChorusFilter, dryMix)
TORVO_AUDIO_FILTER_FLOAT(AudioChorusFilter, wetMix1)
TORVO_AUDIO_FILTER_FLOAT(AudioChorusFilter, wetMix2)
TORVO_AUDIO_FILTER_FLOAT(AudioChorusFilter, wetMix3)
TORVO_AUDIO_FILTER_FLOAT(AudioChorusFilter, delay)
TORVO_AUDIO_FILTER_FLOAT(AudioChorusFilter, rate)
TORVO_AUDIO_FILTER_FLOAT(AudioChorusFilter, depth)
TORVO_AUDIO_FILTER_FLOAT(AudioDistortionFilter, distortionLevel)
TORVO_AUDIO_FILTER_FLOAT(AudioEchoFilter, delay)
TORVO_AUDIO_FILTER_FLOAT(AudioEchoFilter, decayRatio)
TORVO_AUDIO_FILTER_FLOAT(AudioEchoFilter, dryMix)
TORVO_AUDIO_FILTER_FLOAT(AudioEchoFilter, wetMix)
TORVO_AUDIO_FILTER_FLOAT(AudioHighPassFilter, cutoffFrequency)
TORVO_AUDIO_FILTER_FLOAT(AudioHighPassFilter, highpassResonanceQ)
TORVO_AUDIO_FILTER_FLOAT(AudioLowPassFilter, cutoffFrequency)
TORVO_AUDIO_FILTER_FLOAT(AudioLowPassFilter, lowpassResonanceQ)
TORVO_AUDIO_FILTER_FLOAT(AudioReverbFilter, dryLevel)
TORVO_AUDIO_FILTER_FLOAT(AudioReverbFilter, room)
TORVO_AUDIO_FILTER_FLOAT(AudioReverbFilter, roomHF)
TORVO_AUDIO_FILTER_FLOAT(AudioReverbFilter, decayTime)
TORVO_AUDIO_FILTER_FLOAT(AudioReverbFilter, decayHFRatio)
TORVO_AUDIO_FILTER_FLOAT(AudioReverbFilter, reflectionsLevel)
TORVO_AUDIO_FILTER_FLOAT(AudioReverbFilter, reflectionsDelay)
TORVO_AUDIO_FILTER_FLOAT(AudioReverbFilter, diffusion)
TORVO_AUDIO_FILTER_FLOAT(AudioReverbFilter, density)
TORVO_AUDIO_FILTER_FLOAT(AudioReverbFilter, hfReference)
TORVO_AUDIO_FILTER_FLOAT(AudioReverbFilter, roomLF)
TORVO_AUDIO_FILTER_FLOAT(AudioReverbFilter, lfReference)
#undef TORVO_AUDIO_FILTER_FLOAT

AudioReverbPreset AudioReverbFilter::get_reverbPreset()
{
    // Written out by hand because the filter macro produces only float accessors, and this
    // property is an enum.
    return Call<Id::AudioReverbFilter_get_reverbPreset>(this);
}

void AudioReverbFilter::set_reverbPreset(AudioReverbPreset value)
{
    // The enum is not checked against its two named values, so a number between Off and User, such
    // as 5, is passed on as it is.
    Call<Id::AudioReverbFilter_set_reverbPreset>(this, value);
}

AudioMixerSnapshot* AudioMixer::FindSnapshot(rt::String* name)
{
    return Call<Id::AudioMixer_FindSnapshot>(this, name);
}
rt::Array<AudioMixerGroup*>* AudioMixer::FindMatchingGroups(rt::String* subPath)
{
    return Call<Id::AudioMixer_FindMatchingGroups>(this, subPath);
}
void AudioMixer::TransitionToSnapshots(rt::Array<AudioMixerSnapshot*>* snapshots, rt::Array<float>* weights,
                                       float timeToReach)
{
    // Blends several snapshots, with the weights in a separate array. Moving to a single snapshot
    // goes through AudioMixerSnapshot::TransitionTo instead, which needs no weights.
    Call<Id::AudioMixer_TransitionToSnapshots>(this, snapshots, weights, timeToReach);
}
bool AudioMixer::SetFloat(rt::String* name, float value)
{
    return Call<Id::AudioMixer_SetFloat>(this, name, value);
}
bool AudioMixer::GetFloat(rt::String* name, float& value)
{
    // The reference parameter is turned into a pointer for the native call, so the parameter value
    // comes back through `value` while the bool return is the native call's own result. Callers
    // need to look at both.
    return Call<Id::AudioMixer_GetFloat>(this, name, &value);
}
bool AudioMixer::ClearFloat(rt::String* name)
{
    // Undoes the pinning that SetFloat causes: after this the snapshots drive the named parameter
    // again.
    return Call<Id::AudioMixer_ClearFloat>(this, name);
}
AudioMixerGroup* AudioMixer::get_outputAudioMixerGroup()
{
    return Call<Id::AudioMixer_get_outputAudioMixerGroup>(this);
}
void AudioMixer::set_outputAudioMixerGroup(AudioMixerGroup* group)
{
    Call<Id::AudioMixer_set_outputAudioMixerGroup>(this, group);
}
AudioMixer* AudioMixerGroup::get_audioMixer()
{
    return Call<Id::AudioMixerGroup_get_audioMixer>(this);
}
AudioMixer* AudioMixerSnapshot::get_audioMixer()
{
    return Call<Id::AudioMixerSnapshot_get_audioMixer>(this);
}
void AudioMixerSnapshot::TransitionTo(float timeToReach)
{
    Call<Id::AudioMixerSnapshot_TransitionTo>(this, timeToReach);
}
AudioMixerGroup* AudioSource::get_outputAudioMixerGroup()
{
    // This is the group the source plays into. AudioMixer has a pair of the same name with its own
    // Ids, which concerns the mixer's output and not a source's.
    return Call<Id::AudioSource_get_outputAudioMixerGroup>(this);
}
void AudioSource::set_outputAudioMixerGroup(AudioMixerGroup* group)
{
    Call<Id::AudioSource_set_outputAudioMixerGroup>(this, group);
}

namespace
{
// A float property's getter and setter on a filter's class.
template <class F, float (F::*Get)(), void (F::*Set)(float)>
void Property(rt::ClassBuilder<F, Behaviour>& builder, const char* getter, const char* setter)
{
    // The `template` keyword is needed because the builder's type depends on F; without it the `<`
    // would be parsed as less-than. Get and Set are template arguments with different signatures,
    // so swapping them fails to compile. The two name strings have no such check and must be kept
    // matched to the methods by hand.
    builder.template method<Get>(getter).template method<Set>(setter);
}
} // namespace

// Describes each class to the runtime: its name, base, flags, fields and methods. A method missing
// from this list still works from C++ but is not registered for lookup by name. Outer classes are
// registered ahead of the delegate types nested in them.
void RegisterAudioClasses(rt::Image* image)
{
    using namespace rt;
    const char* ns = "TorvoEngine";
    // Shared by the classes and delegate types below. The AudioReverbPreset enum is registered
    // without it.
    constexpr uint32_t SealedType = TypeAttr::Public | TypeAttr::Sealed;
    // These short constants are the method flags used below. An entry that gives no flag takes the
    // macro's default. The flags describe how scripts see a method and are separate from C++
    // access, since the structs leave their members public.
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t P = MethodAttr::Private;
    constexpr uint32_t PS = MethodAttr::Private | MethodAttr::Static;
    // Has the same name as the delegates' Invoke method. In an entry such as (PCMReaderCallback,
    // Invoke, Invoke), the first Invoke is the method and the second is this flag value.
    constexpr uint32_t Invoke = MethodAttr::Public | MethodAttr::Virtual;

    ClassBuilder<AudioMixer, Object>(image, ns, "AudioMixer", SealedType)
        .TORVO_RT_METHOD(AudioMixer, FindSnapshot)
        .TORVO_RT_METHOD(AudioMixer, FindMatchingGroups)
        .TORVO_RT_METHOD(AudioMixer, TransitionToSnapshots)
        .TORVO_RT_METHOD(AudioMixer, SetFloat)
        .TORVO_RT_METHOD(AudioMixer, GetFloat)
        .TORVO_RT_METHOD(AudioMixer, ClearFloat)
        .TORVO_RT_METHOD(AudioMixer, get_outputAudioMixerGroup)
        .TORVO_RT_METHOD(AudioMixer, set_outputAudioMixerGroup);
    ClassBuilder<AudioMixerGroup, Object>(image, ns, "AudioMixerGroup", SealedType)
        .TORVO_RT_METHOD(AudioMixerGroup, get_audioMixer);
    ClassBuilder<AudioMixerSnapshot, Object>(image, ns, "AudioMixerSnapshot", SealedType)
        .TORVO_RT_METHOD(AudioMixerSnapshot, get_audioMixer)
        .TORVO_RT_METHOD(AudioMixerSnapshot, TransitionTo);
    // The two callback fields and the two methods that run them are marked private, so they are
    // not part of the public script surface. The methods are still registered because the audio
    // bridge invokes them by name; renaming one breaks that lookup without a compile error here.
    ClassBuilder<AudioClip, Object>(image, ns, "AudioClip", SealedType)
        .TORVO_RT_FIELD(AudioClip, m_PCMReaderCallback, FieldAttr::Private)
        .TORVO_RT_FIELD(AudioClip, m_PCMSetPositionCallback, FieldAttr::Private)
        .TORVO_RT_METHOD(AudioClip, get_length)
        .TORVO_RT_METHOD(AudioClip, InvokePCMReaderCallback_Internal, P)
        .TORVO_RT_METHOD(AudioClip, InvokePCMSetPositionCallback_Internal,
                                                                   P);
    {
        // Each delegate builder has a block of its own, so the name b can be reused and one
        // builder is finished before the next starts.
        ClassBuilder<PCMReaderCallback, MulticastDelegate> b(image, ns, "PCMReaderCallback", SealedType);
        // delegateClass marks the type as a delegate and nestedIn places it inside AudioClip, so
        // its full name includes the clip class although in C++ it is a struct at namespace level.
        b.delegateClass().nestedIn<AudioClip>().TORVO_RT_METHOD(PCMReaderCallback, Invoke, Invoke);
    }
    {
        ClassBuilder<PCMSetPositionCallback, MulticastDelegate> b(image, ns, "PCMSetPositionCallback",
                                                                  SealedType);
        b.delegateClass().nestedIn<AudioClip>().TORVO_RT_METHOD(PCMSetPositionCallback, Invoke, Invoke);
    }

    // Both methods carry S because they take no object. Leaving it out would describe them as
    // instance methods, which does not fit their C++ signatures.
    ClassBuilder<AudioListener, Behaviour>(image, ns, "AudioListener", SealedType)
        .TORVO_RT_METHOD(AudioListener, set_volume, S)
        .TORVO_RT_METHOD(AudioListener, set_pause, S);

    // Only the two ends of the range get names, 0 as Off and 27 as User. The presets between them
    // have no registered name and are usable only as numbers.
    ClassBuilder<AudioReverbPreset>(image, ns, "AudioReverbPreset")
        .value("Off", AudioReverbPreset::Off)
        .value("User", AudioReverbPreset::User);
    // Play, PlayOneShot and PlayClipAtPoint are overloaded, so their entries spell out the full
    // signature to choose one. The instance methods use a member pointer type, while the static
    // PlayClipAtPoint uses a plain function pointer and also needs S. The short forms are entries
    // of their own, because C++ overloads that forward to the long form are not visible to scripts
    // by themselves.
    ClassBuilder<AudioSource, Behaviour>(image, ns, "AudioSource", SealedType)
        .TORVO_RT_METHOD(AudioSource, get_volume)
        .TORVO_RT_METHOD(AudioSource, set_volume)
        .TORVO_RT_METHOD(AudioSource, get_pitch)
        .TORVO_RT_METHOD(AudioSource, set_pitch)
        .TORVO_RT_METHOD(AudioSource, get_time)
        .TORVO_RT_METHOD(AudioSource, set_time)
        .TORVO_RT_METHOD(AudioSource, get_clip)
        .TORVO_RT_METHOD(AudioSource, set_clip)
        .TORVO_RT_METHOD(AudioSource, get_outputAudioMixerGroup)
        .TORVO_RT_METHOD(AudioSource, set_outputAudioMixerGroup)
        .TORVO_RT_METHOD(AudioSource, get_loop)
        .TORVO_RT_METHOD(AudioSource, set_loop)
        .TORVO_RT_METHOD(AudioSource, get_isPlaying)
        .TORVO_RT_METHOD(AudioSource, set_spatialBlend)
        .TORVO_RT_METHOD(AudioSource, set_playOnAwake)
        .TORVO_RT_METHOD(AudioSource, set_mute)
        .TORVO_RT_OVERLOAD(AudioSource, Play, (void (AudioSource::*)(uint64_t)))
        .TORVO_RT_OVERLOAD(AudioSource, Play, (void (AudioSource::*)()))
        .TORVO_RT_METHOD(AudioSource, Stop)
        .TORVO_RT_METHOD(AudioSource, Pause)
        .TORVO_RT_OVERLOAD(AudioSource, PlayOneShot, (void (AudioSource::*)(AudioClip*, float)))
        .TORVO_RT_OVERLOAD(AudioSource, PlayOneShot, (void (AudioSource::*)(AudioClip*)))
        .TORVO_RT_OVERLOAD(AudioSource, PlayClipAtPoint, (void (*)(AudioClip*, Vector3, float)), S)
        .TORVO_RT_OVERLOAD(AudioSource, PlayClipAtPoint, (void (*)(AudioClip*, Vector3)),
                                                                                           S);
    {
        // Properties of the filters are added in getter and setter pairs through the Property
        // helper, which deduces nothing from the names. When copying a line, change the two method
        // pointers and the two strings together.
        ClassBuilder<AudioChorusFilter, Behaviour> b(image, ns, "AudioChorusFilter", SealedType);
        Property<AudioChorusFilter, &AudioChorusFilter::get_dryMix, &AudioChorusFilter::set_dryMix>(
            b, "get_dryMix", "set_dryMix");
        Property<AudioChorusFilter, &AudioChorusFilter::get_wetMix1, &AudioChorusFilter::set_wetMix1>(
            b, "get_wetMix1", "set_wetMix1");
        Property<AudioChorusFilter, &AudioChorusFilter::get_wetMix2, &AudioChorusFilter::set_wetMix2>(
            b, "get_wetMix2", "set_wetMix2");
        Property<AudioChorusFilter, &AudioChorusFilter::get_wetMix3, &AudioChorusFilter::set_wetMix3>(
            b, "get_wetMix3", "set_wetMix3");
        Property<AudioChorusFilter, &AudioChorusFilter::get_delay, &AudioChorusFilter::set_delay>(
            b, "get_delay", "set_delay");
        Property<AudioChorusFilter, &AudioChorusFilter::get_rate, &AudioChorusFilter::set_rate>(b, "get_rate",
                                                                                                "set_rate");
        Property<AudioChorusFilter, &AudioChorusFilter::get_depth, &AudioChorusFilter::set_depth>(
            b, "get_depth", "set_depth");
    }
    {
        ClassBuilder<AudioDistortionFilter, Behaviour> b(image, ns, "AudioDistortionFilter", SealedType);
        Property<AudioDistortionFilter, &AudioDistortionFilter::get_distortionLevel,
                 &AudioDistortionFilter::set_distortionLevel>(b, "get_distortionLevel",
                                                              "set_distortionLevel");
    }
    {
        // The echo filter shares the property names delay and dryMix with the chorus filter. The
        // class given as the first template argument keeps the two sets apart.
        ClassBuilder<AudioEchoFilter, Behaviour> b(image, ns, "AudioEchoFilter", SealedType);
        Property<AudioEchoFilter, &AudioEchoFilter::get_delay, &AudioEchoFilter::set_delay>(b, "get_delay",
                                                                                            "set_delay");
        Property<AudioEchoFilter, &AudioEchoFilter::get_decayRatio, &AudioEchoFilter::set_decayRatio>(
            b, "get_decayRatio", "set_decayRatio");
        Property<AudioEchoFilter, &AudioEchoFilter::get_dryMix, &AudioEchoFilter::set_dryMix>(b, "get_dryMix",
                                                                                              "set_dryMix");
        Property<AudioEchoFilter, &AudioEchoFilter::get_wetMix, &AudioEchoFilter::set_wetMix>(b, "get_wetMix",
                                                                                              "set_wetMix");
    }
    {
        // Differs from the low-pass filter in its resonance property: highpassResonanceQ here,
        // lowpassResonanceQ there. The cutoffFrequency name is common to both.
        ClassBuilder<AudioHighPassFilter, Behaviour> b(image, ns, "AudioHighPassFilter", SealedType);
        Property<AudioHighPassFilter, &AudioHighPassFilter::get_cutoffFrequency,
                 &AudioHighPassFilter::set_cutoffFrequency>(b, "get_cutoffFrequency", "set_cutoffFrequency");
        Property<AudioHighPassFilter, &AudioHighPassFilter::get_highpassResonanceQ,
                 &AudioHighPassFilter::set_highpassResonanceQ>(b, "get_highpassResonanceQ",
                                                               "set_highpassResonanceQ");
    }
    {
        ClassBuilder<AudioLowPassFilter, Behaviour> b(image, ns, "AudioLowPassFilter", SealedType);
        Property<AudioLowPassFilter, &AudioLowPassFilter::get_cutoffFrequency,
                 &AudioLowPassFilter::set_cutoffFrequency>(b, "get_cutoffFrequency", "set_cutoffFrequency");
        Property<AudioLowPassFilter, &AudioLowPassFilter::get_lowpassResonanceQ,
                 &AudioLowPassFilter::set_lowpassResonanceQ>(b, "get_lowpassResonanceQ",
                                                             "set_lowpassResonanceQ");
    }
    {
        ClassBuilder<AudioReverbFilter, Behaviour> b(image, ns, "AudioReverbFilter", SealedType);
        // The preset pair uses the general method macro, because Property accepts only accessors
        // that return or take a float. The remaining properties are floats and go through
        // Property.
        b.TORVO_RT_METHOD(AudioReverbFilter, get_reverbPreset)
            .TORVO_RT_METHOD(AudioReverbFilter, set_reverbPreset);
        Property<AudioReverbFilter, &AudioReverbFilter::get_dryLevel, &AudioReverbFilter::set_dryLevel>(
            b, "get_dryLevel", "set_dryLevel");
        Property<AudioReverbFilter, &AudioReverbFilter::get_room, &AudioReverbFilter::set_room>(b, "get_room",
                                                                                                "set_room");
        Property<AudioReverbFilter, &AudioReverbFilter::get_roomHF, &AudioReverbFilter::set_roomHF>(
            b, "get_roomHF", "set_roomHF");
        Property<AudioReverbFilter, &AudioReverbFilter::get_decayTime, &AudioReverbFilter::set_decayTime>(
            b, "get_decayTime", "set_decayTime");
        Property<AudioReverbFilter, &AudioReverbFilter::get_decayHFRatio,
                 &AudioReverbFilter::set_decayHFRatio>(b, "get_decayHFRatio", "set_decayHFRatio");
        Property<AudioReverbFilter, &AudioReverbFilter::get_reflectionsLevel,
                 &AudioReverbFilter::set_reflectionsLevel>(b, "get_reflectionsLevel", "set_reflectionsLevel");
        Property<AudioReverbFilter, &AudioReverbFilter::get_reflectionsDelay,
                 &AudioReverbFilter::set_reflectionsDelay>(b, "get_reflectionsDelay", "set_reflectionsDelay");
        Property<AudioReverbFilter, &AudioReverbFilter::get_diffusion, &AudioReverbFilter::set_diffusion>(
            b, "get_diffusion", "set_diffusion");
        Property<AudioReverbFilter, &AudioReverbFilter::get_density, &AudioReverbFilter::set_density>(
            b, "get_density", "set_density");
        Property<AudioReverbFilter, &AudioReverbFilter::get_hfReference, &AudioReverbFilter::set_hfReference>(
            b, "get_hfReference", "set_hfReference");
        Property<AudioReverbFilter, &AudioReverbFilter::get_roomLF, &AudioReverbFilter::set_roomLF>(
            b, "get_roomLF", "set_roomLF");
        Property<AudioReverbFilter, &AudioReverbFilter::get_lfReference, &AudioReverbFilter::set_lfReference>(
            b, "get_lfReference", "set_lfReference");
    }

    // The event's backing field is private while its add and remove accessors are public, so
    // scripts subscribe through the accessors and cannot overwrite the handler list. The method
    // that raises the event is private and static, for the bridge to invoke by name.
    ClassBuilder<AudioSettings>(image, ns, "AudioSettings", SealedType)
        .TORVO_RT_STATIC_FIELD(AudioSettings, OnAudioConfigurationChanged,
                     FieldAttr::Private)
        .TORVO_RT_METHOD(AudioSettings, add_OnAudioConfigurationChanged, S)
        .TORVO_RT_METHOD(AudioSettings, remove_OnAudioConfigurationChanged, S)
        .TORVO_RT_METHOD(AudioSettings, InvokeOnAudioConfigurationChanged, PS);
    {
        ClassBuilder<ConfigurationChangedHandler, MulticastDelegate> b(
            image, ns, "ConfigurationChangedHandler", SealedType);
        // Nested in AudioSettings in the same way as the PCM delegates are in AudioClip. Its
        // Invoke takes the bool that InvokeOnAudioConfigurationChanged passes along.
        b.delegateClass().nestedIn<AudioSettings>().TORVO_RT_METHOD(ConfigurationChangedHandler, Invoke,
                                                                                                 Invoke);
    }
}
} // namespace TorvoEngine
