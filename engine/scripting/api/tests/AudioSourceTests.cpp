// The script-side audio source and effect filters over recording test doubles of their internal calls: each
// member reaches its own call with its arguments, the short overloads pass their defaults, and
// PlayClipAtPoint sets up a fully 3D source on a new object at the point and destroys it after the clip's
// length scaled by the time scale (at least a hundredth of it).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "engine/scripting/api/tests/FakeNative.h"

namespace audio_source_tests
{
using namespace TorvoEngine;
using apitest::Raised;
using apitest::State;
namespace icall = TorvoEngine::icall;
using icall::Id;

// What the recording bodies saw: one line per call ("<call name> <arguments>"), the values the setters
// stored by property, and where the source's object was when its clip was set.
struct Seen
{
    // Calls in the order they were made. A call without arguments adds just its name, so the line
    // for Stop ends at "Stop()" with no trailing space.
    std::vector<std::string> calls;
    // Keyed by Property(), so a getter finds what the setter of the same name stored. The key
    // holds the class and not the instance: two sources would share one volume. Bools and enums
    // are kept as floats, true as 1.
    std::map<std::string, float> values;
    // Kept apart from `values` because a pointer cannot be stored as a float; get_clip returns it.
    AudioClip* clip = nullptr;
    // Name and position are copied when set_clip runs, so they show how the object stood at that
    // moment, whatever happens to it later.
    std::string objectName;
    Vector3 objectPosition{};
};
// The recording bodies are plain static functions without a context, so what they record has to
// live in a global. SetUp replaces it before each test.
Seen g_seen;
// What Time's timeScale getter returns to the code under test; SetUp puts it back to 1.
float g_timeScale = 1.0f;
// The length reported for whichever clip is asked. SetUp leaves it alone; MakeClip sets it.
float g_clipLength = 0.0f;

// The Text overloads must all stand above Recorder: its call to Text depends on template
// arguments, and argument-dependent lookup does not search this namespace for these types. %g
// keeps six significant digits and drops trailing zeros, so 0.8f, which is not exactly 0.8, still
// prints as "0.8" and 1.0f prints as "1".
std::string Text(float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}
// Needs its own overload: a bool converts equally well to float and to uint64_t, so the call would
// be ambiguous without it.
std::string Text(bool v)
{
    return v ? "true" : "false";
}
// Used for the delay argument of Play, printed in full, where %g would round a number of more than
// six digits.
std::string Text(uint64_t v)
{
    return std::to_string(v);
}
// The preset is printed as its number, so preset 16 appears as "16".
std::string Text(AudioReverbPreset v)
{
    return std::to_string(static_cast<int32_t>(v));
}
// Prints only whether there is a clip, never its address, so the expected lines can be fixed text.
// Without this overload a clip pointer would convert to bool and print as "true".
std::string Text(AudioClip* clip)
{
    return clip == nullptr ? "null" : "clip";
}

// "TorvoEngine.AudioEchoFilter::set_decayRatio(System.Single)" -> "AudioEchoFilter::decayRatio".
std::string Property(const char* name)
{
    std::string n(name);
    // Drops the namespace up to the first dot. The dots inside the parameter list come later in
    // the name and do not matter here.
    n = n.substr(n.find('.') + 1);
    const size_t colons = n.find("::");
    // The member lies between "::" and "(". In "AudioEchoFilter::set_decayRatio(System.Single)"
    // the colons are at 15 and the parenthesis at 31, so 31 - 15 - 2 = 14 characters are taken
    // from 17: "set_decayRatio".
    std::string member = n.substr(colons + 2, n.find('(') - colons - 2);
    // rfind with position 0 can match only at the start, which makes it a prefix test. A method
    // without either prefix, such as Play, keeps its whole name.
    if (member.rfind("get_", 0) == 0 || member.rfind("set_", 0) == 0)
        member = member.substr(4);
    return n.substr(0, colons) + "::" + member;
}

// Only declared, so a call whose signature does not begin with a pointer to its object fails to
// compile. The specialization below splits a signature into result, object and remaining
// arguments.
template <Id I, class Sig> struct Recorder;
template <Id I, class R, class Self, class... A> struct Recorder<I, R(Self*, A...)>
{
    // One body serves every recorded call. It checks the object, writes the line, stores a single
    // argument, then answers a getter from what was stored. The signature decides at compile time
    // which of these steps exist.
    static R Body(Self* self, A... args)
    {
        // A destroyed object has no native side. The check comes before the recording, so such a
        // call leaves no line behind. The empty message tells this raise apart from one that
        // carries the runtime's usual text.
        if (apitest::NativeOf(self) == nullptr)
            rt::RaiseNullReferenceException("%s", "");
        // The fold below appends a space and the text of each argument, left to right; with no
        // arguments it adds nothing.
        std::string line = icall::Name(I);
        ((line += " " + Text(args)), ...);
        g_seen.calls.push_back(line);
        const std::string property = Property(icall::Name(I));
        // Only calls with exactly one argument besides the object store something. That covers the
        // setters; PlayOneShot has two arguments and leaves `values` untouched. Play also has one,
        // but its uint64_t is excluded below, so its delay appears only in the call's line.
        if constexpr (sizeof...(A) == 1)
        {
            // The tuple is a way to take the single element out of the pack. For other argument
            // counts this branch is discarded, so get<0> is never compiled on an empty tuple.
            const auto value = std::get<0>(std::tuple<A...>(args...));
            if constexpr (std::is_same_v<std::remove_cv_t<decltype(value)>, AudioClip*>)
            {
                g_seen.clip = value;
                // The fake object's name is its own, while its position is read from its first
                // component, so the object must have at least one component when the clip is set.
                const apitest::FakeObject* go = apitest::NativeOf(self)->gameObject;
                g_seen.objectName = go->name;
                g_seen.objectPosition = go->components.front()->position;
            }
            else if constexpr (!std::is_same_v<std::remove_cv_t<decltype(value)>, uint64_t>)
                g_seen.values[property] = static_cast<float>(value);
        }
        // Getters answer here; a void call compiles neither branch. operator[] creates a missing
        // entry as 0, so a getter whose property was never set returns 0 or false.
        if constexpr (std::is_same_v<R, AudioClip*>)
            return g_seen.clip;
        else if constexpr (!std::is_void_v<R>)
            return static_cast<R>(g_seen.values[property]);
    }
};

// Takes the signature from the call's own traits, so the recorded body has the type that the call
// is registered with.
template <Id I> void Record()
{
    icall::Register<I>(&Recorder<I, typename icall::Traits<I>::Signature>::Body);
}

void RegisterRecorders()
{
    // SetUp runs for every test, but the registrations last for the whole process and are made
    // once. The bodies carry no state of their own, so resetting the globals is enough between
    // tests.
    static bool done = false;
    if (done)
        return;
    done = true;
    Record<Id::AudioSource_get_volume>();
    Record<Id::AudioSource_set_volume>();
    Record<Id::AudioSource_get_pitch>();
    Record<Id::AudioSource_set_pitch>();
    Record<Id::AudioSource_get_time>();
    Record<Id::AudioSource_set_time>();
    Record<Id::AudioSource_get_clip>();
    Record<Id::AudioSource_set_clip>();
    Record<Id::AudioSource_get_loop>();
    Record<Id::AudioSource_set_loop>();
    // No setter is recorded for this one, so it reads as false.
    Record<Id::AudioSource_get_isPlaying>();
    // For this setter and the two after it no getter is recorded; the test looks in g_seen.values
    // instead.
    Record<Id::AudioSource_set_spatialBlend>();
    Record<Id::AudioSource_set_playOnAwake>();
    Record<Id::AudioSource_set_mute>();
    Record<Id::AudioSource_Play>();
    Record<Id::AudioSource_Stop>();
    // The source is part of this call's written parameter list, but the recorder takes it as the
    // object, so the line shows no argument after the name.
    Record<Id::AudioSource_INTERNAL_CALL_Pause>();
    Record<Id::AudioSource_PlayOneShot>();
    // The preset passes through the float map and is cast back on reading, which is exact for
    // small whole numbers.
    Record<Id::AudioReverbFilter_get_reverbPreset>();
    Record<Id::AudioReverbFilter_set_reverbPreset>();
    Record<Id::AudioChorusFilter_get_dryMix>();
    Record<Id::AudioChorusFilter_set_dryMix>();
    Record<Id::AudioChorusFilter_get_wetMix1>();
    Record<Id::AudioChorusFilter_set_wetMix1>();
    Record<Id::AudioChorusFilter_get_wetMix2>();
    Record<Id::AudioChorusFilter_set_wetMix2>();
    Record<Id::AudioChorusFilter_get_wetMix3>();
    Record<Id::AudioChorusFilter_set_wetMix3>();
    Record<Id::AudioChorusFilter_get_delay>();
    Record<Id::AudioChorusFilter_set_delay>();
    Record<Id::AudioChorusFilter_get_rate>();
    Record<Id::AudioChorusFilter_set_rate>();
    Record<Id::AudioChorusFilter_get_depth>();
    Record<Id::AudioChorusFilter_set_depth>();
    Record<Id::AudioDistortionFilter_get_distortionLevel>();
    Record<Id::AudioDistortionFilter_set_distortionLevel>();
    Record<Id::AudioEchoFilter_get_delay>();
    Record<Id::AudioEchoFilter_set_delay>();
    Record<Id::AudioEchoFilter_get_decayRatio>();
    Record<Id::AudioEchoFilter_set_decayRatio>();
    Record<Id::AudioEchoFilter_get_dryMix>();
    Record<Id::AudioEchoFilter_set_dryMix>();
    Record<Id::AudioEchoFilter_get_wetMix>();
    Record<Id::AudioEchoFilter_set_wetMix>();
    Record<Id::AudioHighPassFilter_get_cutoffFrequency>();
    Record<Id::AudioHighPassFilter_set_cutoffFrequency>();
    Record<Id::AudioHighPassFilter_get_highpassResonanceQ>();
    Record<Id::AudioHighPassFilter_set_highpassResonanceQ>();
    Record<Id::AudioLowPassFilter_get_cutoffFrequency>();
    Record<Id::AudioLowPassFilter_set_cutoffFrequency>();
    Record<Id::AudioLowPassFilter_get_lowpassResonanceQ>();
    Record<Id::AudioLowPassFilter_set_lowpassResonanceQ>();
    Record<Id::AudioReverbFilter_get_dryLevel>();
    Record<Id::AudioReverbFilter_set_dryLevel>();
    Record<Id::AudioReverbFilter_get_room>();
    Record<Id::AudioReverbFilter_set_room>();
    Record<Id::AudioReverbFilter_get_roomHF>();
    Record<Id::AudioReverbFilter_set_roomHF>();
    Record<Id::AudioReverbFilter_get_decayTime>();
    Record<Id::AudioReverbFilter_set_decayTime>();
    Record<Id::AudioReverbFilter_get_decayHFRatio>();
    Record<Id::AudioReverbFilter_set_decayHFRatio>();
    Record<Id::AudioReverbFilter_get_reflectionsLevel>();
    Record<Id::AudioReverbFilter_set_reflectionsLevel>();
    Record<Id::AudioReverbFilter_get_reflectionsDelay>();
    Record<Id::AudioReverbFilter_set_reflectionsDelay>();
    Record<Id::AudioReverbFilter_get_diffusion>();
    Record<Id::AudioReverbFilter_set_diffusion>();
    Record<Id::AudioReverbFilter_get_density>();
    Record<Id::AudioReverbFilter_set_density>();
    Record<Id::AudioReverbFilter_get_hfReference>();
    Record<Id::AudioReverbFilter_set_hfReference>();
    Record<Id::AudioReverbFilter_get_roomLF>();
    Record<Id::AudioReverbFilter_set_roomLF>();
    Record<Id::AudioReverbFilter_get_lfReference>();
    Record<Id::AudioReverbFilter_set_lfReference>();
    // The time scale and the clip length are answered without being recorded, so reading them adds
    // no lines to the call lists that the tests compare.
    icall::Register<Id::Time_get_timeScale>([]() { return g_timeScale; });
    // Ignores which clip it is given and never raises, so an exception for a null clip has to come
    // from somewhere before this body.
    icall::Register<Id::AudioClip_get_length>([](AudioClip*) { return g_clipLength; });
}

class AudioSourceScript : public testing::Test
{
protected:
    // State is cleared before the object is made, so each test starts with empty records, a time
    // scale of 1 and a fresh object.
    void SetUp() override
    {
        RegisterRecorders();
        apitest::ResetState();
        g_seen = Seen{};
        g_timeScale = 1.0f;
        m_Object = rt::NewObject<GameObject>(RT_STR("Speaker"));
    }
    // The length is shared: making a second clip also changes the length reported for the first.
    AudioClip* MakeClip(float length)
    {
        g_clipLength = length;
        return static_cast<AudioClip*>(apitest::FakeCreate(rt::ClassOf<AudioClip>(), "Boom"));
    }
    // Carries the components of the first two tests. PlayClipAtPoint makes an object of its own
    // and does not use it.
    GameObject* m_Object = nullptr;
};

TEST_F(AudioSourceScript, EachMemberReachesItsCallAndTheShortFormsPassTheirDefaults)
{
    AudioSource* source = m_Object->AddComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    AudioClip* clip = MakeClip(1.5f);
    // The values differ from one another and are exact in binary, so a getter that reached another
    // property would show and EXPECT_EQ on floats is sound.
    source->set_volume(0.25f);
    source->set_pitch(2.0f);
    source->set_time(0.5f);
    source->set_clip(clip);
    source->set_loop(true);
    EXPECT_EQ(source->get_volume(), 0.25f);
    EXPECT_EQ(source->get_pitch(), 2.0f);
    EXPECT_EQ(source->get_time(), 0.5f);
    EXPECT_EQ(source->get_clip(), clip);
    EXPECT_TRUE(source->get_loop());
    EXPECT_FALSE(source->get_isPlaying());
    source->set_spatialBlend(0.75f);
    source->set_playOnAwake(false);
    source->set_mute(true);
    // Leaves the setters above out of the list compared below; the stored values stay for the
    // checks at the end.
    g_seen.calls.clear();
    source->Play();
    source->Play(44100);
    source->PlayOneShot(clip);
    // A null clip is passed on to the call and not rejected by the wrapper.
    source->PlayOneShot(nullptr, 0.5f);
    source->Pause();
    source->Stop();
    const std::vector<std::string> expected = {
        "TorvoEngine.AudioSource::Play(System.UInt64) 0",
        "TorvoEngine.AudioSource::Play(System.UInt64) 44100",
        "TorvoEngine.AudioSource::PlayOneShot(TorvoEngine.AudioClip,System.Single) clip 1",
        "TorvoEngine.AudioSource::PlayOneShot(TorvoEngine.AudioClip,System.Single) null 0.5",
        "TorvoEngine.AudioSource::INTERNAL_CALL_Pause(TorvoEngine.AudioSource)",
        "TorvoEngine.AudioSource::Stop()",
    };
    // Comparing whole vectors also checks the order and that no further call was made.
    EXPECT_EQ(g_seen.calls, expected);
    EXPECT_EQ(g_seen.values["AudioSource::spatialBlend"], 0.75f);
    EXPECT_EQ(g_seen.values["AudioSource::mute"], 1.0f);
    EXPECT_EQ(g_seen.values["AudioSource::playOnAwake"], 0.0f);

    // A destroyed source reaches the body, which raises with an empty message.
    apitest::FakeDestroy(source);
    EXPECT_EQ(Raised([&] { source->Play(); }), "NullReferenceException: ");
}

TEST_F(AudioSourceScript, EveryFilterPropertyReachesItsOwnGetterAndSetter)
{
    // One line of the table: a property, how to write and read it, and the class that has it. The
    // lambdas capture nothing, so they convert to plain function pointers, and taking Component*
    // lets one table hold different filter classes. Their static_cast is valid only when `type`
    // names the same class.
    struct Row
    {
        const char* property;
        void (*set)(Component*, float);
        float (*get)(Component*);
        rt::Object* type;
    };
    const Row rows[] = {
        {"AudioChorusFilter::dryMix",
         [](Component* f, float v) { static_cast<AudioChorusFilter*>(f)->set_dryMix(v); },
         [](Component* f) { return static_cast<AudioChorusFilter*>(f)->get_dryMix(); },
         TypeOf<AudioChorusFilter>()},
        {"AudioChorusFilter::wetMix1",
         [](Component* f, float v) { static_cast<AudioChorusFilter*>(f)->set_wetMix1(v); },
         [](Component* f) { return static_cast<AudioChorusFilter*>(f)->get_wetMix1(); },
         TypeOf<AudioChorusFilter>()},
        {"AudioChorusFilter::wetMix2",
         [](Component* f, float v) { static_cast<AudioChorusFilter*>(f)->set_wetMix2(v); },
         [](Component* f) { return static_cast<AudioChorusFilter*>(f)->get_wetMix2(); },
         TypeOf<AudioChorusFilter>()},
        {"AudioChorusFilter::wetMix3",
         [](Component* f, float v) { static_cast<AudioChorusFilter*>(f)->set_wetMix3(v); },
         [](Component* f) { return static_cast<AudioChorusFilter*>(f)->get_wetMix3(); },
         TypeOf<AudioChorusFilter>()},
        {"AudioChorusFilter::delay",
         [](Component* f, float v) { static_cast<AudioChorusFilter*>(f)->set_delay(v); },
         [](Component* f) { return static_cast<AudioChorusFilter*>(f)->get_delay(); },
         TypeOf<AudioChorusFilter>()},
        {"AudioChorusFilter::rate",
         [](Component* f, float v) { static_cast<AudioChorusFilter*>(f)->set_rate(v); },
         [](Component* f) { return static_cast<AudioChorusFilter*>(f)->get_rate(); },
         TypeOf<AudioChorusFilter>()},
        {"AudioChorusFilter::depth",
         [](Component* f, float v) { static_cast<AudioChorusFilter*>(f)->set_depth(v); },
         [](Component* f) { return static_cast<AudioChorusFilter*>(f)->get_depth(); },
         TypeOf<AudioChorusFilter>()},
        {"AudioDistortionFilter::distortionLevel",
         [](Component* f, float v) { static_cast<AudioDistortionFilter*>(f)->set_distortionLevel(v); },
         [](Component* f) { return static_cast<AudioDistortionFilter*>(f)->get_distortionLevel(); },
         TypeOf<AudioDistortionFilter>()},
        {"AudioEchoFilter::delay",
         [](Component* f, float v) { static_cast<AudioEchoFilter*>(f)->set_delay(v); },
         [](Component* f) { return static_cast<AudioEchoFilter*>(f)->get_delay(); },
         TypeOf<AudioEchoFilter>()},
        {"AudioEchoFilter::decayRatio",
         [](Component* f, float v) { static_cast<AudioEchoFilter*>(f)->set_decayRatio(v); },
         [](Component* f) { return static_cast<AudioEchoFilter*>(f)->get_decayRatio(); },
         TypeOf<AudioEchoFilter>()},
        {"AudioEchoFilter::dryMix",
         [](Component* f, float v) { static_cast<AudioEchoFilter*>(f)->set_dryMix(v); },
         [](Component* f) { return static_cast<AudioEchoFilter*>(f)->get_dryMix(); },
         TypeOf<AudioEchoFilter>()},
        {"AudioEchoFilter::wetMix",
         [](Component* f, float v) { static_cast<AudioEchoFilter*>(f)->set_wetMix(v); },
         [](Component* f) { return static_cast<AudioEchoFilter*>(f)->get_wetMix(); },
         TypeOf<AudioEchoFilter>()},
        {"AudioHighPassFilter::cutoffFrequency",
         [](Component* f, float v) { static_cast<AudioHighPassFilter*>(f)->set_cutoffFrequency(v); },
         [](Component* f) { return static_cast<AudioHighPassFilter*>(f)->get_cutoffFrequency(); },
         TypeOf<AudioHighPassFilter>()},
        {"AudioHighPassFilter::highpassResonanceQ",
         [](Component* f, float v) { static_cast<AudioHighPassFilter*>(f)->set_highpassResonanceQ(v); },
         [](Component* f) { return static_cast<AudioHighPassFilter*>(f)->get_highpassResonanceQ(); },
         TypeOf<AudioHighPassFilter>()},
        {"AudioLowPassFilter::cutoffFrequency",
         [](Component* f, float v) { static_cast<AudioLowPassFilter*>(f)->set_cutoffFrequency(v); },
         [](Component* f) { return static_cast<AudioLowPassFilter*>(f)->get_cutoffFrequency(); },
         TypeOf<AudioLowPassFilter>()},
        {"AudioLowPassFilter::lowpassResonanceQ",
         [](Component* f, float v) { static_cast<AudioLowPassFilter*>(f)->set_lowpassResonanceQ(v); },
         [](Component* f) { return static_cast<AudioLowPassFilter*>(f)->get_lowpassResonanceQ(); },
         TypeOf<AudioLowPassFilter>()},
        {"AudioReverbFilter::dryLevel",
         [](Component* f, float v) { static_cast<AudioReverbFilter*>(f)->set_dryLevel(v); },
         [](Component* f) { return static_cast<AudioReverbFilter*>(f)->get_dryLevel(); },
         TypeOf<AudioReverbFilter>()},
        {"AudioReverbFilter::room",
         [](Component* f, float v) { static_cast<AudioReverbFilter*>(f)->set_room(v); },
         [](Component* f) { return static_cast<AudioReverbFilter*>(f)->get_room(); },
         TypeOf<AudioReverbFilter>()},
        {"AudioReverbFilter::roomHF",
         [](Component* f, float v) { static_cast<AudioReverbFilter*>(f)->set_roomHF(v); },
         [](Component* f) { return static_cast<AudioReverbFilter*>(f)->get_roomHF(); },
         TypeOf<AudioReverbFilter>()},
        {"AudioReverbFilter::decayTime",
         [](Component* f, float v) { static_cast<AudioReverbFilter*>(f)->set_decayTime(v); },
         [](Component* f) { return static_cast<AudioReverbFilter*>(f)->get_decayTime(); },
         TypeOf<AudioReverbFilter>()},
        {"AudioReverbFilter::decayHFRatio",
         [](Component* f, float v) { static_cast<AudioReverbFilter*>(f)->set_decayHFRatio(v); },
         [](Component* f) { return static_cast<AudioReverbFilter*>(f)->get_decayHFRatio(); },
         TypeOf<AudioReverbFilter>()},
        {"AudioReverbFilter::reflectionsLevel",
         [](Component* f, float v) { static_cast<AudioReverbFilter*>(f)->set_reflectionsLevel(v); },
         [](Component* f) { return static_cast<AudioReverbFilter*>(f)->get_reflectionsLevel(); },
         TypeOf<AudioReverbFilter>()},
        {"AudioReverbFilter::reflectionsDelay",
         [](Component* f, float v) { static_cast<AudioReverbFilter*>(f)->set_reflectionsDelay(v); },
         [](Component* f) { return static_cast<AudioReverbFilter*>(f)->get_reflectionsDelay(); },
         TypeOf<AudioReverbFilter>()},
        {"AudioReverbFilter::diffusion",
         [](Component* f, float v) { static_cast<AudioReverbFilter*>(f)->set_diffusion(v); },
         [](Component* f) { return static_cast<AudioReverbFilter*>(f)->get_diffusion(); },
         TypeOf<AudioReverbFilter>()},
        {"AudioReverbFilter::density",
         [](Component* f, float v) { static_cast<AudioReverbFilter*>(f)->set_density(v); },
         [](Component* f) { return static_cast<AudioReverbFilter*>(f)->get_density(); },
         TypeOf<AudioReverbFilter>()},
        {"AudioReverbFilter::hfReference",
         [](Component* f, float v) { static_cast<AudioReverbFilter*>(f)->set_hfReference(v); },
         [](Component* f) { return static_cast<AudioReverbFilter*>(f)->get_hfReference(); },
         TypeOf<AudioReverbFilter>()},
        {"AudioReverbFilter::roomLF",
         [](Component* f, float v) { static_cast<AudioReverbFilter*>(f)->set_roomLF(v); },
         [](Component* f) { return static_cast<AudioReverbFilter*>(f)->get_roomLF(); },
         TypeOf<AudioReverbFilter>()},
        {"AudioReverbFilter::lfReference",
         [](Component* f, float v) { static_cast<AudioReverbFilter*>(f)->set_lfReference(v); },
         [](Component* f) { return static_cast<AudioReverbFilter*>(f)->get_lfReference(); },
         TypeOf<AudioReverbFilter>()},
    };
    // Grows by a half per row, so the first property gets 1.5, the second 2, and no two share a
    // value. Halves are exact as floats and print briefly.
    float value = 1.0f;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.property);
        // Rows of the same class share one component: the first adds it and the later ones find
        // it.
        Component* filter = m_Object->GetComponent(row.type);
        if (filter == nullptr)
            filter = m_Object->AddComponent(row.type);
        ASSERT_NE(filter, nullptr);
        // Cleared for each row, so the two lines checked below belong to this row's set and get
        // alone.
        g_seen.calls.clear();
        value += 0.5f;
        row.set(filter, value);
        EXPECT_EQ(row.get(filter), value);
        // For "AudioEchoFilter::delay" this gives `at` = "TorvoEngine.AudioEchoFilter::" and
        // `name` = "delay", to which the accessor prefixes are added below.
        const std::string own = std::string("TorvoEngine.") + row.property;
        const std::string at = own.substr(0, own.find("::") + 2);
        const std::string name = own.substr(own.find("::") + 2);
        // An assert, because the two lines after it index into the list.
        ASSERT_EQ(g_seen.calls.size(), 2u);
        // The value coming back is not enough: if both accessors reached the same wrong property
        // it would still match. The full call names rule that out.
        EXPECT_EQ(g_seen.calls[0], at + "set_" + name + "(System.Single) " + Text(value));
        EXPECT_EQ(g_seen.calls[1], at + "get_" + name + "()");
    }
    // Relies on the loop above having added the reverb filter. The preset is checked separately
    // because it is an enum and does not fit the table's float functions.
    auto* reverb = m_Object->GetComponent<AudioReverbFilter>();
    ASSERT_NE(reverb, nullptr);
    reverb->set_reverbPreset(static_cast<AudioReverbPreset>(16));
    EXPECT_EQ(static_cast<int32_t>(reverb->get_reverbPreset()), 16);
    EXPECT_EQ(g_seen.calls.back(), "TorvoEngine.AudioReverbFilter::get_reverbPreset()");
}

TEST_F(AudioSourceScript, PlayClipAtPointPlaysAFully3DSourceAndDestroysItAfterTheScaledLength)
{
    // The expected delay is the 2 second length times the time scale, with the scale held to at
    // least 0.01: 2 * 0.5 = 1, while 0 and 0.005 both give 2 * 0.01 = 0.02.
    struct Case
    {
        float timeScale;
        float expectedDelay;
    } cases[] = {{1.0f, 2.0f}, {0.5f, 1.0f}, {0.0f, 0.02f}, {0.005f, 0.02f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.timeScale);
        // The cases share one fixture run, so state is reset here too. The last two expect the
        // same delay, and a value left from the one before would otherwise satisfy the other.
        apitest::ResetState();
        g_seen = Seen{};
        g_timeScale = c.timeScale;
        AudioClip* clip = MakeClip(2.0f);
        AudioSource::PlayClipAtPoint(clip, Vector3{1, 2, 3}, 0.8f);
        // The clip comes first, so the name and position copied at set_clip show that the object
        // was already named and placed by then.
        const std::vector<std::string> expected = {
            "TorvoEngine.AudioSource::set_clip(TorvoEngine.AudioClip) clip",
            "TorvoEngine.AudioSource::set_spatialBlend(System.Single) 1",
            "TorvoEngine.AudioSource::set_volume(System.Single) 0.8",
            "TorvoEngine.AudioSource::Play(System.UInt64) 0",
        };
        EXPECT_EQ(g_seen.calls, expected);
        EXPECT_EQ(g_seen.objectName, AudioSource::kOneShotObjectName);
        EXPECT_EQ(g_seen.objectPosition.x, 1.0f);
        EXPECT_EQ(g_seen.objectPosition.y, 2.0f);
        EXPECT_EQ(g_seen.objectPosition.z, 3.0f);
        // Compared with a tolerance of a few units in the last place, since 2 * 0.01 in float need
        // not equal the literal 0.02f bit for bit.
        EXPECT_FLOAT_EQ(State().lastDestroyDelay, c.expectedDelay);
    }
    // The short form plays at full volume.
    g_seen = Seen{};
    AudioSource::PlayClipAtPoint(MakeClip(1.0f), Vector3{});
    // Volume is the third call, as in the list above. at() throws if fewer calls were made, where
    // operator[] would read past the end.
    EXPECT_EQ(g_seen.calls.at(2), "TorvoEngine.AudioSource::set_volume(System.Single) 1");
}

TEST_F(AudioSourceScript, PlayClipAtPointWithoutAClipSetsTheSourceUpThenRaisesAndKeepsTheObject)
{
    // The message is the full one and not the recorder's empty one, so the exception does not come
    // from a recording body.
    EXPECT_EQ(Raised(
                  [] {
                      AudioSource::PlayClipAtPoint(nullptr, Vector3{4, 5, 6}, 1.0f);
                  }),
              "NullReferenceException: Object reference not set to an instance of an object");
    // All four calls were recorded, so the exception came after Play had been reached with the
    // null clip.
    ASSERT_EQ(g_seen.calls.size(), 4u);
    EXPECT_EQ(g_seen.calls[0], "TorvoEngine.AudioSource::set_clip(TorvoEngine.AudioClip) null");
    EXPECT_EQ(g_seen.calls[3], "TorvoEngine.AudioSource::Play(System.UInt64) 0");
    // -1 is what the delay holds after SetUp's reset, when no destruction has been requested.
    EXPECT_EQ(State().lastDestroyDelay, -1.0f) << "the object is never scheduled for destruction";
}
} // namespace audio_source_tests
