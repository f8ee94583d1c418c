// The driver character on the game's test engine: the speed-to-expression table with its 1 s hold and
// the fall rule, voices only in level play outside the building state (with the variations' pitch set
// and the prefab's filters copied, the reverb's preset or its twelve parameters), the timed expression,
// moods from part records with the idle roll, staring that ends after 8 s, the speed jump and its
// impact emission, drag by speed, the blast's reach, and the stuck and out-of-bounds reports; the idle
// figure's animation and blink intervals; the sound library's named sounds; the fly-off decorations.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/physics/Joints.h"
#include "game/audio/AudioManager.h"
#include "game/audio/DriverCharacter.h"
#include "game/audio/DriverFace.h"
#include "game/audio/FlyOffDecoration.h"
#include "game/audio/GameAudioSettings.h"
#include "game/audio/IdleBlinker.h"
#include "game/audio/SoundComponents.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/level/camera/CameraLevelLink.h"
#include "game/services/BirdEyes.h"
#include "game/sprites/SpriteAnimation.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/tests/PartTestBodies.h"
#include "platform/runtime/ClassBuilder.h"

namespace driver_tests
{
using namespace part_test;

// Filter parameters and audio-source values by object and name.
std::map<std::pair<NativeObject*, std::string>, float> g_values;
// The returned reference comes from the map's operator[], so reading a key that was never written
// creates it with the value 0. A parameter nobody set therefore reads as 0, and a test that must
// know whether a setter ran at all has to ask the map with count instead.
float& Value(Object* o, const char* name)
{
    return g_values[{NativeOf(o), name}];
}
// Holds one entry for each hint event in order of arrival: the id followed by + when it is shown
// and - when it is hidden, so hint 1 shown and then hidden reads 1+, 1-.
std::vector<std::string> g_hints;
int g_outOfBounds = 0;
// The upper constant of each emission rate set on a particle system, in call order; which system
// it was set on is not kept.
std::vector<float> g_rates;
// Counts the calls to the replaced clone body below, so a test resets it after building its driver
// and before the step it measures.
int g_voices = 0;
// The clip that the replaced clip getter returns during the library sound test. It is a global so
// that a lambda without captures can reach it.
AudioClip* s_clip = nullptr;

// Hears the stuck notification and the out-of-bounds event.
struct DriverProbe : rt::Object
{
    // A handler for HintEvent, registered in SetUp; it turns the event into text so that a whole
    // sequence can be compared in one expectation.
    void OnHint(HintEvent e) { g_hints.push_back(std::to_string(e.hintId) + (e.show ? "+" : "-")); }
    void OnOutOfBounds(DriverCharacter::OutOfBoundsEvent*) { ++g_outOfBounds; }
};

// Replaces the getter and setter of one float property with a pair that shares an entry in
// g_values. The key is the property's own spelling, so a test must use exactly that name in Value,
// or it reads an unrelated entry of 0.
#define DRIVER_FLOAT(klass, prop)                                                                            \
    ReplaceBody<Id::klass##_get_##prop>([](klass* f) -> float { return Value(f, #prop); });                  \
    ReplaceBody<Id::klass##_set_##prop>([](klass* f, float v) { Value(f, #prop) = v; })

// The fixture for the character tests. The engine bodies are replaced once for the suite, SetUp
// rebuilds the singletons, the clock and the recorders for each test, and Make builds a complete
// driver on top. Tests then write state directly, call one method and read back the driver's
// fields or the recorders.
class Driver : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        // This function hides the base suite's version, so the base must be called by name, and
        // first, so that the replacements below are put on top of its own.
        PartSuite::SetUpTestSuite();
        // A constant noise value and a fixed point of the unit circle make whatever is computed
        // from them repeatable from run to run.
        ReplaceBody<Id::Mathf_PerlinNoise>([](float, float) -> float { return 0.5f; });
        ReplaceBody<Id::Random_GetRandomUnitCircle>([](Vector2* out) { *out = Vector2{0.6f, 0.0f}; });
        // A voice clone: a new object with an audio source.
        ReplaceBody<Id::Object_Internal_CloneSingleWithParent>(
            [](Object*, Transform*, bool) -> Object*
            {
                // The arguments of the clone are ignored: the new object has just an audio source
                // and none of the prefab's settings. A pitch written to the prefab therefore does
                // not show on the voice, and the two can be checked apart.
                ++g_voices;
                auto* voice = rt::NewObject<GameObject>(RT_STR("Voice"));
                voice->AddComponent<AudioSource>();
                return voice;
            });
        // The throttle keys a voice without a clip by its object.
        ReplaceBody<Id::AudioSource_get_clip>([](AudioSource*) -> AudioClip* { return nullptr; });
        // Stored by source, which lets a test tell the prefab's audio source from the one on the
        // cloned voice.
        ReplaceBody<Id::AudioSource_set_pitch>([](AudioSource* s, float v) { Value(s, "pitch") = v; });
        ReplaceBody<Id::AudioSource_Stop>([](AudioSource* s) { Value(s, "stopped") = 1.0f; });
        ReplaceBody<Id::AudioSource_set_mute>([](AudioSource* s, bool m)
                                              { Value(s, "muted") = m ? 1.0f : 0.0f; });
        // Just the constant maximum of the curve is kept, which is enough to compare with the
        // single number that ImpactEmissionRate returns.
        ReplaceBody<Id::ParticleSystemEmissionModule_SetRate>(
            [](ParticleSystem*, ParticleSystemMinMaxCurve* c) { g_rates.push_back(c->m_ConstantMax); });
        // The mode is stored as a float beside the other values; 0 thus means either that mode 0
        // was set or that the setter did not run.
        ReplaceBody<Id::Rigidbody_set_collisionDetectionMode>([](Rigidbody* r, CollisionDetectionMode m)
                                                              { Value(r, "ccd") = static_cast<float>(m); });
        ReplaceBody<Id::Rigidbody_set_drag>([](Rigidbody* r, float v) { Value(r, "drag") = v; });
        ReplaceBody<Id::Rigidbody_set_angularDrag>([](Rigidbody* r, float v)
                                                   { Value(r, "angularDrag") = v; });
        // From here on the filters keep real values, so that CopyFilters can be checked by writing
        // to the template and reading the copy: two parameters for the low pass, one for the
        // distortion and twelve for the reverb.
        DRIVER_FLOAT(AudioLowPassFilter, cutoffFrequency);
        DRIVER_FLOAT(AudioLowPassFilter, lowpassResonanceQ);
        DRIVER_FLOAT(AudioDistortionFilter, distortionLevel);
        DRIVER_FLOAT(AudioReverbFilter, dryLevel);
        DRIVER_FLOAT(AudioReverbFilter, room);
        DRIVER_FLOAT(AudioReverbFilter, roomHF);
        DRIVER_FLOAT(AudioReverbFilter, roomLF);
        DRIVER_FLOAT(AudioReverbFilter, decayTime);
        DRIVER_FLOAT(AudioReverbFilter, decayHFRatio);
        DRIVER_FLOAT(AudioReverbFilter, reflectionsLevel);
        DRIVER_FLOAT(AudioReverbFilter, reflectionsDelay);
        DRIVER_FLOAT(AudioReverbFilter, hfReference);
        DRIVER_FLOAT(AudioReverbFilter, lfReference);
        DRIVER_FLOAT(AudioReverbFilter, diffusion);
        DRIVER_FLOAT(AudioReverbFilter, density);
        // The preset is an enum and does not fit the float macro, so it gets its own pair. Small
        // whole numbers survive the trip through float exactly.
        ReplaceBody<Id::AudioReverbFilter_get_reverbPreset>(
            [](AudioReverbFilter* f) -> AudioReverbPreset
            { return static_cast<AudioReverbPreset>(static_cast<int32_t>(Value(f, "preset"))); });
        ReplaceBody<Id::AudioReverbFilter_set_reverbPreset>([](AudioReverbFilter* f, AudioReverbPreset p)
                                                            { Value(f, "preset") = static_cast<float>(p); });
    }
    // Runs after the suite's replacements are in place. The recorders are globals and outlive a
    // test, so they are emptied here; the singletons are then made anew, because the tests change
    // their mode, state and mood records.
    void SetUp() override
    {
        PartSuite::SetUp();
        g_values.clear();
        g_hints.clear();
        g_rates.clear();
        g_outOfBounds = 0;
        g_voices = 0;
        audio = gametest::Create<GameAudioManager>();
        audio->Ctor();
        GameAudioManager::s_instance = audio;
        session = gametest::Create<GameSession>();
        // Mode 4 together with game state 6 below is the combination in which the tests expect a
        // voice. Tests of other situations overwrite these two numbers.
        session->m_mode = 4;
        GameSession::s_instance = session;
        level = gametest::Create<LevelManager>();
        level->m_gameState = 6;
        // Left -10, top 20, width 100 and height 40, so the rectangle runs from -10 to 90 across
        // and from 20 down to -20. The bounds test depends on these numbers.
        level->m_cameraLimits = LevelCameraLimits::Make(-10.0f, 20.0f, 100.0f, 40.0f);
        GameBehaviour::s_levelController = level;
        data = gametest::Create<GameData>();
        data->m_partMoods = rt::NewObject<rt::List<PartMoodRecord*>>();
        GameBehaviour::s_gameData = data;
        // The clock starts at 100 rather than 0 so that tests can place earlier moments, such as a
        // last change at 90 or 98.5, without negative times. Both clocks stand still until a test
        // moves them.
        gametest::Engine().time = 100.0f;
        gametest::Engine().realtime = 100.0f;
        gametest::Engine().deltaTime = 1.0f / 60.0f;
        // The list of random numbers that tests queue before a call that draws; leftovers from an
        // earlier test would shift the sequence.
        g_partRandom.clear();
        // The runtime's class registry outlives a single test, so the probe class is registered by
        // the first test that gets here and found by name in the later ones.
        if (rt::ClassFromName("GameTests", "DriverProbe") == nullptr)
            rt::ClassBuilder<DriverProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "DriverProbe")
                .TORVO_RT_METHOD(DriverProbe, OnHint)
                .TORVO_RT_METHOD(DriverProbe, OnOutOfBounds);
        // A new probe for each test. It keeps no state of its own and writes to the globals above,
        // which is why these had to be cleared first.
        auto* probe = rt::New<DriverProbe>();
        EventManager::AddListener<HintEvent>(EventManager::Handler<HintEvent, &DriverProbe::OnHint>(probe));
        EventManager::AddListener<DriverCharacter::OutOfBoundsEvent>(
            EventManager::Handler<DriverCharacter::OutOfBoundsEvent, &DriverProbe::OnOutOfBounds>(probe));
    }
    void TearDown() override
    {
        // Dropping the whole handler removes this test's probe. If it stayed, the next SetUp would
        // add a second probe beside it and one event could be counted twice.
        EventManager::ListenerHolder<HintEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<DriverCharacter::OutOfBoundsEvent>::m_handler = nullptr;
        // The static pointers are cleared before the base tears down, so that they do not keep
        // pointing at objects made for this test.
        GameAudioManager::s_instance = nullptr;
        GameSession::s_instance = nullptr;
        GameBehaviour::s_gameData = nullptr;
        PartSuite::TearDown();
    }

    // A driver with a face, eye rig, pupils and face sprite, a rigid body, an attachment joint, the
    // three particle systems, and one voice variation for each expression.
    DriverCharacter* Make()
    {
        auto* driver = gametest::Create<DriverCharacter>();
        // The constructor runs before the fields are filled in below, so its defaults cannot
        // overwrite them.
        driver->Ctor();
        gametest::AddSibling(driver, rt::ClassOf<Rigidbody>());
        gametest::AddSibling(driver, rt::ClassOf<DriverAttachment>());
        // Builds the tree: the face under the driver, the eye rig and the face sprite under the
        // face, the pupils under the eye rig. The names come from the constants of
        // DriverCharacter, and the tree must be complete before InitializeComponent, since Make
        // itself does not set the m_faceSprite that FaceShows reads.
        auto* face = gametest::Create<BirdEyes>();
        gametest::Place(face, DriverCharacter::kFaceChild, driver);
        auto* eyes = gametest::Create<BirdEyes>();
        gametest::Place(eyes, DriverCharacter::kEyeRigChild, face);
        auto* pupils = gametest::Create<BirdEyes>();
        gametest::Place(pupils, DriverCharacter::kPupilsChild, eyes);
        auto* sprite = gametest::Create<SpriteAnimation>();
        gametest::Place(sprite, DriverCharacter::kFaceSpriteChild, face);
        sprite->Ctor();
        // The sprite is marked as initialised by hand and given an unnamed current animation. The
        // clips added below have names but no frames, because the tests look at which clip is
        // requested and not at what it draws.
        sprite->m_initialised = true;
        sprite->m_current = rt::NewObject<SpriteAnimation::Animation>();
        // The clips follow the order of kSpriteNames. The tests rely on index 1 showing
        // DriverHappy, 2 DriverKeen, 5 DriverStartled and 7 DriverEager.
        for (const char* name : DriverCharacter::kSpriteNames)
        {
            auto* clip = rt::NewObject<SpriteAnimation::Animation>();
            clip->m_name = rt::StringNew(name);
            clip->m_frames = rt::NewObject<rt::List<SpriteAnimation::Frame*>>();
            sprite->m_animations->Add(clip);
        }
        // Loops over the addresses of the three fields, so that each gets a particle system of its
        // own.
        for (ParticleSystem** p :
             {&driver->m_impactParticles, &driver->m_breathParticles, &driver->m_collisionParticles})
            *p = gametest::Create<ParticleSystem>();
        // One set for each expression with a single variation in it, so there is nothing to choose
        // at random and a test can name the prefab that will be used as item 0 of the set.
        driver->m_expressionSounds = rt::NewArray<ExpressionSoundSet*>(DriverCharacter::kExpressionCount);
        for (int32_t e = 0; e < DriverCharacter::kExpressionCount; ++e)
        {
            auto* set = rt::NewObject<ExpressionSoundSet>();
            set->m_variations = rt::NewObject<rt::List<GameObject*>>();
            auto* prefab = rt::NewObject<GameObject>(rt::StringNew(("Voice" + std::to_string(e)).c_str()));
            prefab->AddComponent<AudioSource>();
            set->m_variations->Add(prefab);
            (*driver->m_expressionSounds)[e] = set;
        }
        // The thresholds behind the expected expressions: slow 2, fast 10, and so a midpoint of 6.
        // The fall threshold of 4 is compared with the downward speed.
        driver->m_slowSpeed = 2.0f;
        driver->m_fastSpeed = 10.0f;
        driver->m_fallSpeedThreshold = 4.0f;
        driver->m_contraption = vehicle;
        // Far longer than the time that passes in these tests, so that no blink replaces the face
        // under test.
        driver->m_blinkTimer = 100.0f;
        // Comes last because it collects what the driver's object carries, such as the filter
        // templates; components added afterwards would be missed.
        driver->InitializeComponent();
        return driver;
    }
    static std::string FaceShows(DriverCharacter* driver)
    {
        // Reads the requested animation, not the current one. An empty string means that nothing
        // was requested, so a test can set m_next to null and see whether a later call asks for a
        // face.
        SpriteAnimation::Animation* next = driver->m_faceSprite->m_next;
        return next != nullptr ? rt::StringToUtf8(next->m_name) : "";
    }
    static void SetVelocity(DriverCharacter* driver, Vector3 v)
    {
        // Written straight to the native body. The speed stays until the next call, as no physics
        // step runs in between.
        NativeOf(driver->GetComponent<Rigidbody>())->velocity = v;
    }
    // The driver's component record, touching the ground at the given time.
    void GiveComponent(DriverCharacter* driver, float contactTime)
    {
        // Replaces the whole list, so that the new record is at index 0, the index given to the
        // driver below. Without it the driver has no contact time to judge a fall by.
        vehicle->m_connectedComponents = rt::NewObject<rt::List<ConnectedComponent*>>();
        auto* record = rt::NewObject<ConnectedComponent>();
        record->lastContactTime = contactTime;
        vehicle->m_connectedComponents->Add(record);
        driver->m_assignedIndex = 0;
    }

    GameAudioManager* audio = nullptr;
    GameSession* session = nullptr;
    LevelManager* level = nullptr;
    GameData* data = nullptr;
};

TEST(DriverLaws, DragEasesWithSpeedAndTheImpactEmissionDoublesAboveTwoSeconds)
{
    struct Case
    {
        // The same input serves as a speed for the drag and as remaining seconds for the emission
        // rate.
        float in, drag, rate;
    } cases[] = {{0.0f, 2.7f, 0.0f}, {0.5f, 1.45f, 0.5f}, {1.0f, 0.2f, 1.0f},
                 {2.0f, 0.2f, 2.0f}, {2.5f, 0.2f, 5.0f},  {4.0f, 0.2f, 8.0f}};
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(DriverCharacter::DragForSpeed(c.in), c.drag) << c.in;
        EXPECT_FLOAT_EQ(DriverCharacter::ImpactEmissionRate(c.in), c.rate) << c.in;
    }
}

// The chosen index depends on s, the speed plus 0.3 times the size of the vertical speed. The
// downward row shows that the size counts and not the sign: 5 + 0.3 * 5 = 6.5 is above the
// midpoint 6, while a signed term would give 3.5 and the lower expression. Falling is a rule of
// its own and needs both a long enough time off the ground and enough downward speed.
TEST_F(Driver, TheExpressionFollowsSpeedAndFallingAndIsHeldASecond)
{
    struct Case
    {
        Vector3 velocity;
        // Compared with the clock at 100, so 99.7 means 0.3 s without contact and 100 means
        // touching now.
        float contactTime;
        int32_t expected;
    } cases[] = {
        {{1.0f, 0, 0}, 100.0f, 0},  // below the slow speed
        {{3.0f, 0, 0}, 100.0f, 2},  // above slow
        {{6.5f, 0, 0}, 100.0f, 7},  // above the midpoint of 2 and 10
        {{10.5f, 0, 0}, 100.0f, 3}, // above fast
        {{0, 4.0f, 0}, 100.0f, 2},  // s = 4 + 0.3 * 4 = 5.2: not above the midpoint 6
        {{0, 5.0f, 0}, 100.0f, 7},  // s = 6.5
        {{0, -5.0f, 0}, 100.0f, 7}, // falling but on the ground within 0.25 s
        {{0, -5.0f, 0}, 99.7f, 4},  // off the ground for 0.3 s and down faster than 4
        {{0, -4.0f, 0}, 99.0f, 2},  // not faster than the threshold
    };
    for (const Case& c : cases)
    {
        // A new driver for each row, so that the expression forced at the end of one row does not
        // hold the next.
        DriverCharacter* driver = Make();
        GiveComponent(driver, c.contactTime);
        SetVelocity(driver, c.velocity);
        // The last change was 1.5 s ago, so the hold is over and the velocity decides.
        driver->m_expressionTime = 98.5f;
        EXPECT_EQ(driver->ChooseExpression(), c.expected) << c.velocity.x << "," << c.velocity.y;
        driver->m_expression = 3;
        // Now the last change is exactly 1 s ago and the current index 3 must come back whatever
        // the velocity. The hold thus ends after one second, not at it.
        driver->m_expressionTime = 99.0f;
        EXPECT_EQ(driver->ChooseExpression(), 3) << "held for exactly 1 s";
    }
}

// Separates what SetExpression does in any mode (face, index and time) from the voice, which
// depends on mode, state and the mute flag. The second half covers a repeated index, the change
// from one voice to the next and an index past the end.
TEST_F(Driver, AChangeSpeaksAVoiceOnlyInLevelPlayOutsideTheBuildingState)
{
    struct Case
    {
        int32_t mode, state;
        bool muted, voiced;
    } cases[] = {{4, 6, false, true}, {4, 1, false, false}, {10, 6, false, false}, {4, 6, true, false}};
    for (const Case& c : cases)
    {
        session->m_mode = c.mode;
        level->m_gameState = c.state;
        // The real clock moves on by a second so that the sound throttle sees the voices of
        // successive rows as apart in time.
        gametest::Engine().realtime += 1.0f;
        DriverCharacter* driver = Make();
        driver->m_muteVoice = c.muted;
        driver->m_voicePitch = 1.25f;
        // Reset after Make, so that just the clones made by SetExpression are counted.
        g_voices = 0;
        driver->SetExpression(2);
        EXPECT_EQ(FaceShows(driver), "DriverKeen") << c.mode << "/" << c.state;
        EXPECT_EQ(driver->m_expression, 2);
        EXPECT_EQ(driver->m_expressionTime, 100.0f);
        EXPECT_EQ(g_voices, c.voiced ? 1 : 0) << c.mode << "/" << c.state << " muted " << c.muted;
        EXPECT_EQ(driver->m_voice != nullptr, c.voiced);
        auto* prefabSource =
            (*driver->m_expressionSounds)[2]->m_variations->get_Item(0)->GetComponent<AudioSource>();
        // The mute flag is left out on purpose: in the muted row no voice is made, yet the
        // prefab's pitch is still expected to be 1.25. In the rows with state 1 or mode 10 the
        // pitch is not touched and reads 0.
        const bool pitched = c.mode == 4 && c.state != 1;
        EXPECT_EQ(Value(prefabSource, "pitch"), pitched ? 1.25f : 0.0f) << "pitch written before playing";
    }
    // Set again explicitly, so that this half does not depend on which row the loop ended with.
    session->m_mode = 4;
    level->m_gameState = 6;
    DriverCharacter* driver = Make();
    driver->SetExpression(2);
    AudioSource* first = driver->m_voice;
    // An assertion rather than an expectation, because the checks below use this source as a key.
    ASSERT_NE(first, nullptr);
    // The same index again: nothing, not even the time.
    gametest::Engine().time = 101.0f;
    gametest::Engine().realtime += 1.0f;
    // The clock has moved to 101, so a recorded time of 100 proves that the call returned before
    // writing anything.
    driver->SetExpression(2);
    EXPECT_EQ(driver->m_expressionTime, 100.0f);
    EXPECT_EQ(driver->m_voice, first);
    // A new voice stops the previous one first.
    driver->SetExpression(5);
    EXPECT_EQ(Value(first, "stopped"), 1.0f);
    EXPECT_NE(driver->m_voice, first);
    // An index beyond the faces changes no sprite and has no voice entry, but is recorded.
    driver->m_faceSprite->m_next = nullptr;
    // Moves the real clock on again, so that the silence below cannot be put down to the throttle.
    gametest::Engine().realtime += 1.0f;
    g_voices = 0;
    driver->SetExpression(8);
    EXPECT_EQ(FaceShows(driver), "");
    EXPECT_EQ(driver->m_expression, 8);
    EXPECT_EQ(g_voices, 0);
}

// Two reverb rows show two ways of copying. With preset 27 the single parameters are copied and
// the preset of the copy is not written, so it reads 0. With preset 4 just the preset is copied,
// and room and density of the copy stay at 0 although the template has -1200 and 80.
TEST_F(Driver, TheVoiceCarriesCopiesOfTheCharactersFilters)
{
    struct Case
    {
        int32_t preset;
        float expectedPreset, expectedRoom;
    } cases[] = {{27, 0.0f, -1200.0f}, {4, 4.0f, 0.0f}};
    for (const Case& c : cases)
    {
        // Built without Make, because the filters have to be on the object before
        // InitializeComponent looks for them, and Make calls that itself.
        auto* driverObject = gametest::Create<DriverCharacter>();
        auto* low = static_cast<AudioLowPassFilter*>(
            gametest::AddSibling(driverObject, rt::ClassOf<AudioLowPassFilter>()));
        Value(low, "cutoffFrequency") = 900.0f;
        Value(low, "lowpassResonanceQ") = 1.5f;
        auto* reverb = static_cast<AudioReverbFilter*>(
            gametest::AddSibling(driverObject, rt::ClassOf<AudioReverbFilter>()));
        Value(reverb, "preset") = static_cast<float>(c.preset);
        Value(reverb, "room") = -1200.0f;
        Value(reverb, "density") = 80.0f;
        driverObject->InitializeComponent();
        ASSERT_NE(driverObject->m_lowPassTemplate, nullptr);
        EXPECT_EQ(driverObject->m_chorusTemplate, nullptr) << "absent templates stay null";
        // An empty object, so that any filter found on it afterwards was added by CopyFilters.
        auto* voice = rt::NewObject<GameObject>(RT_STR("Voice"));
        driverObject->CopyFilters(voice);
        auto* copy = voice->GetComponent<AudioLowPassFilter>();
        // op_Implicit is the engine's own test for a live object. Asserted, since the copy is used
        // on the next lines.
        ASSERT_TRUE(Object::op_Implicit(copy));
        EXPECT_EQ(Value(copy, "cutoffFrequency"), 900.0f);
        EXPECT_EQ(Value(copy, "lowpassResonanceQ"), 1.5f);
        EXPECT_FALSE(Object::op_Implicit(voice->GetComponent<AudioChorusFilter>()));
        auto* reverbCopy = voice->GetComponent<AudioReverbFilter>();
        ASSERT_TRUE(Object::op_Implicit(reverbCopy));
        EXPECT_EQ(Value(reverbCopy, "preset"), c.expectedPreset) << c.preset;
        EXPECT_EQ(Value(reverbCopy, "room"), c.expectedRoom) << c.preset;
        EXPECT_EQ(Value(reverbCopy, "density"), c.preset == 27 ? 80.0f : 0.0f) << c.preset;
    }
}

TEST_F(Driver, ATimedExpressionHoldsTheFaceThenReturnsToRest)
{
    DriverCharacter* driver = Make();
    // Sets the face and the lock at once and leaves the return to rest to a coroutine.
    driver->StartTimedExpression(1, 3.0f);
    EXPECT_TRUE(driver->m_expressionLocked);
    EXPECT_EQ(driver->m_expression, 1);
    EXPECT_EQ(FaceShows(driver), "DriverHappy");
    // Resumes the waiting coroutine although the clock has not moved, so the 3 s wait is over
    // after one call.
    gametest::StepCoroutines();
    EXPECT_FALSE(driver->m_expressionLocked);
    EXPECT_EQ(driver->m_expression, 0);
}

// Follows one driver through decay, a removal, two idle rolls and a change of state. The steps
// build on each other: the time of each roll comes from the random number queued for the step
// before, so their order must be kept.
TEST_F(Driver, MoodsFollowPartRecordsDecayAndTheIdleRollWaitsThreeSeconds)
{
    session->m_mode = 4;
    level->m_gameState = 1;
    auto* record = rt::NewObject<PartMoodRecord>();
    // The kind is what links a part event to this record; the events below use the same 7.
    record->m_partKind = 7;
    record->m_moodA = 30.0f;
    record->m_moodB = 60.0f;
    data->m_partMoods->Add(record);
    DriverCharacter* driver = Make();
    // With a radius of 0 nothing is near enough to stare at, which keeps the eyes out of this
    // test.
    driver->m_stareRadius = 0.0f;
    driver->m_nextGlanceTime = 1000.0f; // no glances draw from the random numbers

    // Decay over one reference frame, then a removal of kind 7 clamps at zero.
    driver->m_moodA = 50.0f;
    driver->m_moodB = 50.0f;
    driver->OnPartRemoved(PartRemovedEvent{7, Vector3{}});
    // The number drawn for the wait until the next idle roll: 100 + 7 = 107.
    g_partRandom = {7.0f};
    driver->UpdateMood();
    // The decay comes before the subtraction: 50 * 0.997 - 30 = 19.85, while the other order would
    // give 19.94. Mood B would be 49.85 - 60 = -10.15 and stops at 0.
    EXPECT_FLOAT_EQ(driver->m_moodA, 50.0f * 0.997f - 30.0f);
    EXPECT_FLOAT_EQ(driver->m_moodB, 0.0f);
    EXPECT_TRUE(driver->m_idleRollArmed);
    EXPECT_FLOAT_EQ(driver->m_nextIdleRoll, 107.0f);

    // The idle roll when its time comes, but not within 3 s of the last change.
    driver->m_expressionTime = 105.0f;
    gametest::Engine().time = 107.0f;
    g_partRandom = {6.0f};
    driver->UpdateMood();
    EXPECT_EQ(driver->m_expression, 0) << "the last change was 2 s ago";
    // A roll that comes too early is used up, not put off: the next time is set from now, 107 + 6
    // = 113.
    EXPECT_FLOAT_EQ(driver->m_nextIdleRoll, 113.0f);
    gametest::Engine().time = 113.0f;
    g_partRandom = {5.0f};
    driver->UpdateMood();
    EXPECT_EQ(driver->m_expression, 1);
    // The lock shows that the idle roll uses a timed expression and not a plain change.
    EXPECT_TRUE(driver->m_expressionLocked);

    // Outside the building state of level play the moods stand and the roll disarms.
    level->m_gameState = 6;
    driver->m_moodA = 40.0f;
    driver->UpdateMood();
    EXPECT_EQ(driver->m_moodA, 40.0f);
    EXPECT_FALSE(driver->m_idleRollArmed);
    // Flow mode 10 runs them.
    session->m_mode = 10;
    // The game state is still 6 here, so the mode alone lets the moods run. Just the direction is
    // checked: the decay lowers mood A below 40.
    driver->UpdateMood();
    EXPECT_LT(driver->m_moodA, 40.0f);
}

// Shows the order of the rolls after a placement: mood B is compared first and leads to expression
// 3, and mood A leads to expression 1 when B does not win.
TEST_F(Driver, APlacementRaisesTheMoodsAndMoodBsRollShowsExpressionThree)
{
    session->m_mode = 4;
    level->m_gameState = 1;
    auto* record = rt::NewObject<PartMoodRecord>();
    record->m_partKind = 3;
    record->m_moodA = 10.0f;
    record->m_moodB = 80.0f;
    data->m_partMoods->Add(record);
    DriverCharacter* driver = Make();
    driver->m_stareRadius = 5.0f;
    // Ten seconds before the present, so that no hold from a recent change stands in the way of
    // the roll.
    driver->m_expressionTime = 90.0f;
    // The handler notes the placement and its position; UpdateMood below acts on it and clears
    // m_moodRaisePending.
    driver->OnPartAdded(PartPlacedEvent{3, 0, Vector3{1.0f, 0, 0}});
    g_partRandom = {50.0f};
    driver->UpdateMood();
    EXPECT_TRUE(driver->m_staring) << "the placement is a look target within the stare radius";
    // Both moods start at 0, so the decay does nothing and the record's values appear unchanged.
    EXPECT_FLOAT_EQ(driver->m_moodA, 10.0f);
    EXPECT_FLOAT_EQ(driver->m_moodB, 80.0f);
    EXPECT_EQ(driver->m_expression, 3) << "50 < mood B 80";
    EXPECT_FALSE(driver->m_moodRaisePending);

    // A kind without a record changes nothing and goes to mood A's roll: 50 is not below 10.
    DriverCharacter* other = Make();
    other->m_stareRadius = 5.0f;
    other->m_expressionTime = 90.0f;
    other->OnPartAdded(PartPlacedEvent{99, 0, Vector3{1.0f, 0, 0}});
    g_partRandom = {50.0f};
    // Set after the placement and before the update. Even after one frame of decay it is 60 *
    // 0.997 = 59.82, still above the roll of 50, and mood B is 0 and cannot win.
    other->m_moodA = 60.0f;
    other->UpdateMood();
    EXPECT_EQ(other->m_expression, 1) << "50 < mood A 60";
}

// Follows the stare timer through start, end and the pause before another stare. The look target
// stays set throughout, so what ends the stare and keeps it from restarting is the time alone.
TEST_F(Driver, StaringLongerThanEightSecondsStartlesTheFaceAndEndsTheStare)
{
    DriverCharacter* driver = Make();
    driver->m_stareRadius = 5.0f;
    driver->m_hasLookTarget = true;
    driver->m_lookTarget = Vector3{3.0f, 0.0f, 0.0f};
    // Half a second for each call makes the steps of the stare time easy to follow.
    gametest::Engine().deltaTime = 0.5f;
    driver->UpdateEyes();
    EXPECT_TRUE(driver->m_staring);
    // The target is 3 units away and the goal is cut to length 1, so the eyes turn toward it
    // without leaving their range.
    EXPECT_FLOAT_EQ(driver->m_eyeGoal.x, 1.0f) << "normalised when longer than 1";
    driver->m_stareTime = 7.8f;
    // 7.8 + 0.5 = 8.3 is more than 8, which ends the stare in this call.
    driver->UpdateEyes();
    EXPECT_FALSE(driver->m_staring);
    EXPECT_EQ(FaceShows(driver), "DriverStartled");
    // The end of the stare shortens the blink timer from the 100 set in Make.
    EXPECT_FLOAT_EQ(driver->m_blinkTimer, 0.2f);
    // The startled sprite is requested without changing the index, so the character still counts
    // as being in expression 0.
    EXPECT_EQ(driver->m_expression, 0) << "the expression index stays";
    // It cannot restart until the stare time has counted down below 1.
    driver->UpdateEyes();
    EXPECT_FALSE(driver->m_staring);
    // While not staring the time runs backward: 8.3 - 0.5 = 7.8. That is still far above 1, so the
    // target in reach is ignored.
    EXPECT_FLOAT_EQ(driver->m_stareTime, 7.8f);
}

// Steps one driver through Update frame by frame. What a frame does depends on the speed recorded
// in the one before it, on the lock and on the impact timer, so the order of the steps matters.
TEST_F(Driver, ASpeedJumpStartlesOnceAndRampsTheImpactEmission)
{
    gametest::Engine().particleDuration = 100.0f;
    DriverCharacter* driver = Make();
    // In contact at the present time, so the fall rule has no part in the chosen face.
    GiveComponent(driver, 100.0f);
    vehicle->m_isRunning = true;
    // The recorded speed is still 0, so this is a jump of 6 in one frame.
    SetVelocity(driver, Vector3{6.0f, 0, 0});
    driver->Update();
    EXPECT_EQ(driver->m_expression, DriverCharacter::kStartled);
    EXPECT_TRUE(driver->m_expressionLocked);
    EXPECT_TRUE(driver->m_impactParticles->get_isPlaying());
    EXPECT_EQ(driver->m_impactTimer, 4.0f);
    EXPECT_TRUE(g_rates.empty()) << "the jump ends the step";
    // The distance is added up before the jump ends the step: 6 units per second for 1/60 s is
    // 0.1.
    EXPECT_NEAR(driver->m_distanceFree, 6.0f / 60.0f, 1e-6f);
    // Another jump while the timed face runs: the speed is recorded, nothing restarts.
    SetVelocity(driver, Vector3{0.0f, 0, 0});
    driver->Update();
    EXPECT_EQ(driver->m_lastSpeed, 0.0f);
    EXPECT_EQ(driver->m_impactTimer, 4.0f - 1.0f / 60.0f);
    ASSERT_EQ(g_rates.size(), 1u);
    // The rate is taken from the timer before it counts down: 4 s left gives 2 * 4 = 8, and the
    // timer then stands at 4 - 1/60.
    EXPECT_FLOAT_EQ(g_rates[0], 8.0f);
    driver->m_impactTimer = 2.0f;
    driver->Update();
    // Exactly 2 is not above the limit, so the rate is 2 and not 4.
    EXPECT_FLOAT_EQ(g_rates.back(), 2.0f);
    // With no time left the update stops the particles.
    driver->m_impactTimer = 0.0f;
    driver->Update();
    EXPECT_FALSE(driver->m_impactParticles->get_isPlaying());
    // Without a running contraption the step ends after the blink.
    vehicle->m_isRunning = false;
    const float distance = driver->m_distanceFree;
    SetVelocity(driver, Vector3{20.0f, 0, 0});
    driver->Update();
    // Speed 20 would have added a third of a unit, had the step gone on.
    EXPECT_EQ(driver->m_distanceFree, distance);
}

// The face on a part of its own (a plain part whose object also carries the face): it shows the run's
// speed and speaks it like the character does, but never sets anything on the part's rigid body.
TEST_F(Driver, AFaceOnAPlainPartShowsAndSpeaksTheRunWithoutTouchingItsBody)
{
    // The parts are put together by hand because Make builds a DriverCharacter. There is no eye
    // rig and no pupils here, just the face root and its sprite.
    auto* part = gametest::Create<BasePart>();
    part->Ctor();
    auto* body = static_cast<Rigidbody*>(gametest::AddSibling(part, rt::ClassOf<Rigidbody>()));
    auto* face = static_cast<DriverFace*>(gametest::AddSibling(part, rt::ClassOf<DriverFace>()));
    face->Ctor();
    auto* faceRoot = gametest::Create<BirdEyes>();
    gametest::Place(faceRoot, DriverCharacter::kFaceChild, part);
    auto* sprite = gametest::Create<SpriteAnimation>();
    gametest::Place(sprite, DriverCharacter::kFaceSpriteChild, faceRoot);
    sprite->Ctor();
    sprite->m_initialised = true;
    sprite->m_current = rt::NewObject<SpriteAnimation::Animation>();
    for (const char* name : DriverCharacter::kSpriteNames)
    {
        auto* clip = rt::NewObject<SpriteAnimation::Animation>();
        clip->m_name = rt::StringNew(name);
        clip->m_frames = rt::NewObject<rt::List<SpriteAnimation::Frame*>>();
        sprite->m_animations->Add(clip);
    }
    face->m_expressionSounds = rt::NewArray<ExpressionSoundSet*>(DriverCharacter::kExpressionCount);
    for (int32_t e = 0; e < DriverCharacter::kExpressionCount; ++e)
    {
        auto* set = rt::NewObject<ExpressionSoundSet>();
        set->m_variations = rt::NewObject<rt::List<GameObject*>>();
        auto* prefab = rt::NewObject<GameObject>(RT_STR("Voice"));
        prefab->AddComponent<AudioSource>();
        set->m_variations->Add(prefab);
        (*face->m_expressionSounds)[e] = set;
    }
    // The same thresholds as in Make, so the midpoint is 6 here too.
    face->m_slowSpeed = 2.0f;
    face->m_fastSpeed = 10.0f;
    face->m_fallSpeedThreshold = 4.0f;
    face->m_blinkTimer = 100.0f;
    // Finds the part and the sprite through the object tree, so it has to come after the tree is
    // built; the two assertions below confirm both.
    face->Start();
    ASSERT_EQ(face->m_part, part);
    ASSERT_EQ(face->m_faceSprite, sprite);
    // Given to the part after Start, which shows that the face asks the part for its contraption
    // later and keeps no early copy.
    part->m_contraption = vehicle;
    auto faceShows = [&]
    { return sprite->m_next != nullptr ? rt::StringToUtf8(sprite->m_next->m_name) : ""; };

    // The rows are successive frames of one face, not separate cases. The voice count adds up over
    // them, and the hold and the jump compare a row with the ones before it, so rows cannot be
    // reordered. At 101.2 the change of 100.1 is 1.1 s old and speed 7 is above 6. The step from 4
    // to 7 is too small to startle; the one from 7 to 13 does.
    struct Step
    {
        bool running;
        float speed, time;
        int32_t expression;
        const char* shows;
        int voices;
    } steps[] = {
        {false, 3.0f, 100.0f, 0, "", 0},          // building: the part's contraption does not run
        {true, 3.0f, 100.1f, 2, "DriverKeen", 1}, // above the slow speed
        {true, 4.0f, 100.6f, 2, "DriverKeen", 1}, // the change is held a second
        {true, 7.0f, 101.2f, 7, "DriverEager", 2},
        {true, 13.0f, 102.5f, 5, "DriverStartled", 3}, // a jump of 6 in a frame
    };
    for (const Step& step : steps)
    {
        vehicle->m_isRunning = step.running;
        gametest::Engine().time = step.time;
        // The real clock follows the game clock, since the voices are throttled.
        gametest::Engine().realtime = step.time;
        NativeOf(body)->velocity = Vector3{step.speed, 0, 0};
        face->Update();
        EXPECT_EQ(face->m_expression, step.expression) << step.time;
        EXPECT_EQ(faceShows(), step.shows) << step.time;
        EXPECT_EQ(g_voices, step.voices) << step.time;
    }
    EXPECT_TRUE(face->m_expressionLocked);
    for (const char* setting : {"drag", "angularDrag", "ccd"})
        EXPECT_EQ(g_values.count({NativeOf(body), setting}), 0u) << setting << " set on the part's body";
}

// First the drag written to the body, then the reach of a blast. At speed 1 the two drags part:
// the linear one ends at 0.2 and the angular one at 0.05.
TEST_F(Driver, DragByRestAndSpeedAndABlastDetachesWithinReach)
{
    DriverCharacter* driver = Make();
    vehicle->m_isRunning = true;
    auto* body = driver->GetComponent<Rigidbody>();
    SetVelocity(driver, Vector3{0, 0, 0});
    driver->UpdateDrag();
    EXPECT_FLOAT_EQ(Value(body, "drag"), 2.7f);
    EXPECT_FLOAT_EQ(Value(body, "angularDrag"), 2.7f);
    SetVelocity(driver, Vector3{1.0f, 0, 0});
    driver->UpdateDrag();
    EXPECT_FLOAT_EQ(Value(body, "drag"), 0.2f);
    EXPECT_FLOAT_EQ(Value(body, "angularDrag"), 0.05f);

    struct Case
    {
        // The distance of the blast from a driver at the origin. The reach of 1.5 is inclusive,
        // which the second row shows by going just past it.
        float distance;
        bool detached;
    } cases[] = {{1.5f, true}, {1.5001f, false}};
    session->m_mode = 0; // no breakage count outside level play
    for (const Case& c : cases)
    {
        // A new driver for each row, as a detached one has lost its joint for good.
        DriverCharacter* d = Make();
        d->OnBlast(Vector3{c.distance, 0, 0}, 10.0f);
        EXPECT_EQ(Object::op_Implicit(d->GetComponent<DriverAttachment>()), !c.detached) << c.distance;
        // The change of collision mode goes with the detachment: 1 after it, 0 when the setter did
        // not run.
        EXPECT_EQ(Value(d->GetComponent<Rigidbody>(), "ccd"), c.detached ? 1.0f : 0.0f) << c.distance;
    }
}

TEST_F(Driver, StandingStillFiveSecondsReportsStuckOnceAndLeavingTheLevelReportsEveryFrame)
{
    DriverCharacter* driver = Make();
    // One call of CheckStuckAndBounds counts as a full second, so calls and seconds are the same
    // number here.
    gametest::Engine().deltaTime = 1.0f;
    for (int i = 0; i < 5; ++i)
        driver->CheckStuckAndBounds();
    EXPECT_TRUE(g_hints.empty()) << "5 s is not more than 5";
    // The sixth call brings the still time to 6 s, and exactly one hint appears.
    driver->CheckStuckAndBounds();
    EXPECT_EQ(g_hints, (std::vector<std::string>{"1+"}));
    EXPECT_TRUE(driver->m_stuckReported);
    driver->OnStuckReset(ItemListResultEvent{});
    // The reset takes the hint back and sets the still time to 0, so the count begins again from
    // nothing.
    EXPECT_EQ(g_hints.back(), "1-");
    EXPECT_EQ(driver->m_stillTime, 0.0f);

    // Bounds: left -10, top 20, width 100, height 40.
    struct Case
    {
        // The rows show a margin of 10 at the sides: the level spans -10 to 90, yet -19.5 and 99.5
        // are still inside, while -20.5 and 100.5 are out. Below, the level ends at 20 - 40 = -20,
        // and -20.5 is out.
        Vector3 at;
        bool out;
    } cases[] = {{{0, 0, 0}, false},     {{0, -20.5f, 0}, true}, {{100.5f, 0, 0}, true},
                 {{99.5f, 0, 0}, false}, {{-20.5f, 0, 0}, true}, {{-19.5f, 0, 0}, false}};
    for (const Case& c : cases)
    {
        // Reset in each row, so that one call is seen to send at most one event.
        g_outOfBounds = 0;
        NativeOf(driver->get_gameObject())->position = c.at;
        driver->CheckStuckAndBounds();
        EXPECT_EQ(g_outOfBounds, c.out ? 1 : 0) << c.at.x << "," << c.at.y;
    }
    // The position below is far outside, so the silence comes from the switch alone.
    driver->set_CheckLevelBounds(false);
    g_outOfBounds = 0;
    NativeOf(driver->get_gameObject())->position = Vector3{0, -30.0f, 0};
    driver->CheckStuckAndBounds();
    EXPECT_EQ(g_outOfBounds, 0);
    // The check is on again and the driver still at -30, so now the game state alone prevents the
    // report.
    level->m_gameState = 5;
    driver->set_CheckLevelBounds(true);
    driver->CheckStuckAndBounds();
    EXPECT_EQ(g_outOfBounds, 0) << "only while the level runs (state 6)";
}
// The idle figure's animations and blinks, and the library's named sounds.
std::vector<std::string> g_played; // "object: animation" plays and "state=time" settings, in order
// Gives one state object for each animation name. The replaced time setter receives just the
// object and searches this map for the name.
std::map<std::string, AnimationState*> g_states;

// Extends the driver fixture with recorded animations, immediate destruction and unparenting, for
// the idle figure, the sound library and the decorations.
class Blinker : public Driver
{
protected:
    static void SetUpTestSuite()
    {
        Driver::SetUpTestSuite();
        ReplaceBody<Id::Animation_PlayDefaultAnimation>(
            [](Animation* a, PlayMode) -> bool
            {
                // Records the name of the object that carries the animation, which is how the
                // tests tell the figure's body from its second child.
                g_played.push_back(NativeOf(a->get_gameObject())->name);
                return true;
            });
        ReplaceBody<Id::Animation_GetState>(
            [](Animation*, rt::String* name) -> AnimationState*
            {
                AnimationState*& state = g_states[rt::StringToUtf8(name)];
                if (state == nullptr)
                    state = rt::New<AnimationState>();
                return state;
            });
        ReplaceBody<Id::Object_DestroyImmediate>([](Object* o, bool) { gametest::Destroy(o); });
        // Unparenting (a null parent) as well as parenting.
        ReplaceBody<Id::Transform_set_parentInternal>(
            [](Transform* self, Transform* parent)
            {
                // The parent is held as a handle, and 0 means no parent; the decoration test
                // checks for that 0.
                NativeOf(self->get_gameObject())->parent =
                    parent != nullptr ? rt::GCHandleNew(parent->get_gameObject()) : 0u;
            });
        ReplaceBody<Id::AnimationState_set_time>(
            [](AnimationState* s, float t)
            {
                for (auto& [name, state] : g_states)
                    if (state == s)
                        g_played.push_back(name + "=" + std::to_string(t).substr(0, 3));
            });
    }
    void SetUp() override
    {
        Driver::SetUp();
        g_played.clear();
        // The states are made again on demand, so none made for an earlier test is handed out.
        g_states.clear();
    }
};

TEST_F(Blinker, TheFigureAnimatesAndBlinksOnItsOwnIntervalsAnimationFirst)
{
    auto* blinker = gametest::Create<IdleBlinker>();
    auto* body = gametest::Create<SpriteAnimation>();
    gametest::Place(body, IdleBlinker::kBodyChild, blinker);
    body->Ctor();
    body->m_initialised = true;
    body->m_current = rt::NewObject<SpriteAnimation::Animation>();
    auto* blink = rt::NewObject<SpriteAnimation::Animation>();
    // The blink is the one clip this sprite has, so a request seen in m_next can be nothing else.
    blink->m_name = rt::StringNew(DriverCharacter::kSpriteNames[DriverCharacter::kBlink]);
    blink->m_frames = rt::NewObject<rt::List<SpriteAnimation::Frame*>>();
    body->m_animations->Add(blink);
    gametest::AddSibling(body, rt::ClassOf<Animation>());
    auto* arms = gametest::Create<Animation>();
    gametest::Place(arms, IdleBlinker::kSecondChild, blinker);
    blinker->m_animationIntervalMin = blinker->m_animationIntervalMax = 2.0f;
    blinker->m_blinkIntervalMin = 3.0f;
    blinker->m_blinkIntervalMax = 4.0f;
    // Both timers draw a number, the animation first and the blink second, even though the
    // animation's bounds are equal.
    g_partRandom = {2.0f, 3.0f};
    blinker->Start();
    EXPECT_EQ(blinker->m_animationTimer, 2.0f) << "equal bounds give the exact interval";
    EXPECT_EQ(blinker->m_blinkTimer, 3.0f);
    // Two frames of 1.5 s: the first leaves 0.5 and 1.5, the second -1 and exactly 0. The blink
    // fires in the second one, so a timer that reaches 0 counts as expired.
    gametest::Engine().deltaTime = 1.5f;
    blinker->Update();
    EXPECT_TRUE(g_played.empty());
    EXPECT_EQ(body->m_next, nullptr);
    // One frame expires both: the animations (the second child first), then the blink.
    g_partRandom = {2.0f, 3.5f};
    blinker->Update();
    EXPECT_EQ(g_played, (std::vector<std::string>{IdleBlinker::kSecondChild, IdleBlinker::kBodyChild}));
    ASSERT_NE(body->m_next, nullptr);
    EXPECT_EQ(rt::StringToUtf8(body->m_next->m_name), DriverCharacter::kSpriteNames[DriverCharacter::kBlink]);
    EXPECT_FLOAT_EQ(blinker->m_blinkTimer, 3.5f);
    g_played.clear();
    blinker->SetAnimationTime(0.6f);
    EXPECT_EQ(g_played, (std::vector<std::string>{std::string(IdleBlinker::kSecondState) + "=0.6",
                                                  std::string(IdleBlinker::kBodyState) + "=0.6"}));
}

TEST_F(Blinker, ALibrarySoundPlaysTheNamedEntryAndNothingForAnUnknownName)
{
    data->m_audioSettings = rt::NewObject<GameAudioSettings>();
    GameAudioSettings* library = data->m_audioSettings;
    // Names and sounds are two lists matched by position, so an entry has to be added to both.
    library->m_soundNames = rt::NewObject<rt::List<rt::String*>>();
    library->m_sounds = rt::NewObject<rt::List<GameObject*>>();
    auto* prefab = rt::NewObject<GameObject>(RT_STR("Click"));
    auto* source = prefab->AddComponent<AudioSource>();
    library->m_soundNames->Add(RT_STR("ButtonClick"));
    library->m_sounds->Add(prefab);
    auto* clip = static_cast<AudioClip*>(rt::ObjectNew(rt::ClassOf<AudioClip>()));
    // The managed clip needs a native pointer to pass as a live object. The native object is
    // static so that it still exists if the clip is looked at after this function returns.
    static gametest::NativeObject clipNative;
    clip->m_NativePtr = &clipNative;
    // Overrides the null getter of the suite for this test, because here the clip itself must
    // reach the one-shot record.
    ReplaceBody<Id::AudioSource_get_clip>([](AudioSource*) -> AudioClip* { return s_clip; });
    s_clip = clip;
    (void)source;

    auto* sound = gametest::Create<LibrarySound>();
    // The key is an object whose name is looked up in the library.
    sound->m_soundKey = rt::NewObject<GameObject>(RT_STR("ButtonClick"));
    sound->m_playOnStart = true;
    sound->Start();
    ASSERT_EQ(gametest::Engine().oneShots.size(), 1u);
    EXPECT_EQ(gametest::Engine().oneShots[0], clip);
    // The count stays at 1 in both checks that follow, so neither call plays anything or falls
    // back to another entry.
    sound->m_soundKey = rt::NewObject<GameObject>(RT_STR("Nothing"));
    sound->PlaySound();
    EXPECT_EQ(gametest::Engine().oneShots.size(), 1u) << "an unknown name plays nothing";
    library->m_soundNames = nullptr;
    sound->PlaySound();
    EXPECT_EQ(gametest::Engine().oneShots.size(), 1u) << "nor a library without names";
    s_clip = nullptr;
    // The replacement outlasts the test, so the suite's null getter is put back for the tests that
    // run after this one.
    ReplaceBody<Id::AudioSource_get_clip>([](AudioSource*) -> AudioClip* { return nullptr; });
}
// A part with an authored decoration "Deco" holding its pivot, at the origin.
FlyOffDecoration* MakeDecorated(Quaternion pivotTurn)
{
    auto* part = gametest::Create<FlyOffDecoration>();
    part->Ctor();
    auto* deco = gametest::Create<Animation>();
    gametest::Place(deco, "Deco", part);
    auto* pivot = gametest::Create<Animation>();
    gametest::Place(pivot, flyoff::kPivotChild, deco);
    // Turned before Start, so that the decoration can record or keep the pivot's turn from the
    // beginning.
    NativeOf(pivot->get_gameObject())->rotation = pivotTurn;
    // The prefab entry is the placed child itself, so the list and the authored child refer to the
    // same object.
    part->m_prefabs = rt::NewArray<GameObject*>(1);
    (*part->m_prefabs)[0] = deco->get_gameObject();
    return part;
}

// Walks the run state from 0, waiting, through 1, measuring, to 2, detached, and then through the
// frame that lets go. Positions and times are written by hand, so each Update sees one known
// speed.
TEST_F(Blinker, ADecorationFliesOffOnTheFirstFrameFasterThanItsThresholdAndGoesLater)
{
    GameSession::s_instance = nullptr; // a test scene: the authored decoration stays
    auto* holder = gametest::Create<Animation>();
    // A quarter turn about z, since sine and cosine of 45 degrees are both 0.7071068.
    const Quaternion turn{0.0f, 0.0f, 0.7071068f, 0.7071068f};
    FlyOffDecoration* part = MakeDecorated(turn);
    // Under a holder, so that leaving the parent later can be seen.
    gametest::Place(part, "Part", holder);
    // Kept apart from the part, because it is needed after the part has been destroyed.
    GameObject* owner = part->get_gameObject();
    part->Start();
    ASSERT_TRUE(Object::op_Implicit(owner)) << "kept without a session";
    ASSERT_NE(part->m_decoration, nullptr);
    // Waiting for the run: building, then running with the timer still at 0.
    level->m_gameState = 1;
    part->Update();
    level->m_gameState = 6;
    level->set_TimerValue(0.0f);
    part->Update();
    EXPECT_EQ(part->m_runState, 0);
    // The run counts as started once the timer is above 0; this frame also gives the first
    // position and time to measure from.
    level->set_TimerValue(0.5f);
    part->Update();
    EXPECT_EQ(part->m_runState, 1);
    // Exactly the threshold (1 unit in 1 s) does not detach; faster does.
    gametest::Engine().time += 1.0f;
    NativeOf(part->get_gameObject())->position = Vector3{1.0f, 0, 0};
    part->Update();
    EXPECT_EQ(part->m_runState, 1);
    gametest::Engine().time += 1.0f;
    // 1.5 units in the second since the last frame, above the threshold of 1. Speed is measured
    // between frames: over the two seconds together it would be 1.25.
    NativeOf(part->get_gameObject())->position = Vector3{2.5f, 0, 0};
    part->Update();
    EXPECT_EQ(part->m_runState, 2);
    Transform* pivot = part->m_decoration->get_transform()->GetChild(0);
    NativeOf(pivot->get_gameObject())->rotation = turn;
    // Letting go happens one frame after the state became 2. The run state is then cleared, so
    // later frames do not repeat it.
    part->Update();
    EXPECT_FALSE(part->m_hasRunState);
    EXPECT_EQ(NativeOf(part->get_gameObject())->parent, 0u) << "the part's own transform left its parent";
    EXPECT_EQ(g_played, std::vector<std::string>{"Deco"}) << "the decoration's animation plays";
    // Leaving the parents changes the local turn, so the world turn has to be written back to stay
    // the same.
    EXPECT_EQ(NativeOf(pivot->get_gameObject())->rotation.z, turn.z) << "the pivot keeps its world turn";
    // Resumes the coroutine that waits before removing the object; the clock is not moved for it.
    gametest::StepCoroutines();
    EXPECT_FALSE(Object::op_Implicit(owner)) << "gone 1.2 s later";
}

TEST_F(Blinker, InAnotherEpisodeTheDecorationRemovesItselfAndThePolledOneStays)
{
    session->m_mode = 4; // level play of the default episode
    FlyOffDecoration* part = MakeDecorated(Quaternion{0, 0, 0, 1});
    // Taken before Start, which destroys the object that part belongs to.
    GameObject* owner = part->get_gameObject();
    part->Start();
    EXPECT_FALSE(Object::op_Implicit(owner));

    // This variant gets no decoration child. Its Start leaves m_decoration null and keeps the
    // object, where the one above removed itself in the same session.
    auto* polled = gametest::Create<FlyOffDecorationPolled>();
    polled->Ctor();
    level->m_gameState = 1;
    polled->Start();
    EXPECT_TRUE(Object::op_Implicit(polled->get_gameObject()))
        << "no decoration, nothing spawned, and it stays";
    EXPECT_EQ(polled->m_decoration, nullptr);
}

// The same flight measured by a coroutine instead of Update. StepCoroutines runs one poll, and the
// clock is moved by hand between polls, so each sample covers exactly one interval.
TEST_F(Blinker, ThePolledDecorationSamplesEveryTenthOfASecond)
{
    auto* polled = gametest::Create<FlyOffDecorationPolled>();
    polled->Ctor();
    auto* deco = gametest::Create<Animation>();
    gametest::Place(deco, "Deco", polled);
    auto* pivot = gametest::Create<Animation>();
    gametest::Place(pivot, flyoff::kPivotChild, deco);
    level->m_gameState = 6;
    level->set_TimerValue(0.0f);
    polled->Start();
    gametest::StepCoroutines(); // the timer is still 0
    level->set_TimerValue(0.1f);
    // This sample at position 0 is what the first row below is measured from.
    gametest::StepCoroutines(); // the run started: the first sample is taken
    struct Step
    {
        float x;
        bool detached;
    } steps[] = {{0.09f, false}, {0.14f, false}, {0.3f, true}}; // 0.9, 0.5 and 1.6 units per second
    // Speed is the change since the last sample over 0.1 s. The last row is (0.3 - 0.14) / 0.1 =
    // 1.6, the first above 1, and the decoration's animation starts in that same poll.
    for (const Step& step : steps)
    {
        gametest::Engine().time += flyoff::kPollInterval;
        NativeOf(polled->get_gameObject())->position = Vector3{step.x, 0, 0};
        gametest::StepCoroutines();
        EXPECT_EQ(g_played.size(), step.detached ? 1u : 0u) << step.x;
    }
    // Taken before the last step, which destroys the object.
    GameObject* owner = polled->get_gameObject();
    EXPECT_TRUE(Object::op_Implicit(owner));
    gametest::StepCoroutines();
    EXPECT_FALSE(Object::op_Implicit(owner)) << "gone after the 1.2 s wait";
}
} // namespace driver_tests
