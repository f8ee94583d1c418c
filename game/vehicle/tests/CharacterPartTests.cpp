// The character part on the game's test engine: impacts by strength (exactly 6 is hard, exactly 4 is
// nothing), the hard impact's emission ramp, blinking only at rest every 2.5 to 5 s, the falling face
// at most once a second with its sound, an unchanged expression that replays nothing, and a timed face
// without a clip that ends at once.
#include <gtest/gtest.h>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/audio/AudioManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/services/BirdEyes.h"
#include "game/sprites/SpriteAnimation.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/parts/CharacterExpressions.h"
#include "game/vehicle/parts/CharacterPart.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace character_tests
{
using namespace part_test;

TEST(CharacterLaws, TheHardImpactEmissionDoublesAboveTwoSecondsAndTheDriverHasAFace)
{
    // Above 2 the rate doubles, 3 giving 6; at 2 exactly it is still the time itself.
    EXPECT_EQ(CharacterPart::EmissionRate(3.0f), 6.0f);
    EXPECT_EQ(CharacterPart::EmissionRate(1.5f), 1.5f);
    EXPECT_EQ(CharacterPart::EmissionRate(2.0f), 2.0f);
    EXPECT_EQ(PartFactory::PartClassOf(vehicle::kTypeDriver), rt::ClassOf<CharacterPart>());
    // These expressions have no clip. The fixture's face leaves them out, and the timed-face test
    // relies on 2 being one of them.
    for (int32_t e : {2, 4, 7})
        EXPECT_EQ(CharacterPart::GetExpressionClipName(e), nullptr) << e;
    EXPECT_NE(CharacterPart::GetExpressionClipName(6), nullptr);
}

class Character : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        // Noise and random direction are fixed, so the wandering gaze gives the same pupil offset
        // on each run.
        ReplaceBody<Id::Mathf_PerlinNoise>([](float, float) -> float { return 0.5f; });
        ReplaceBody<Id::Random_GetRandomUnitCircle>([](Vector2* out) { *out = Vector2{1, 0}; });
        ReplaceBody<Id::Object_Internal_CloneSingleWithParent>(
            [](Object*, Transform*, bool) -> Object*
            {
                // Clones made under a parent are counted as expression sounds; nothing is really
                // played.
                ++s_sounds;
                return rt::NewObject<GameObject>(RT_STR("Sound"));
            });
        ReplaceBody<Id::GameObject_get_tag>([](GameObject* g) -> rt::String*
                                            { return rt::StringNew(NativeOf(g)->tag.c_str()); });
    }
    void SetUp() override
    {
        PartSuite::SetUp();
        audio = gametest::Create<GameAudioManager>();
        audio->Ctor();
        GameAudioManager::s_instance = audio;
        // The clock starts well above 0, so a test can put the last change of expression shortly
        // before it, such as at 99.5.
        gametest::Engine().time = 100.0f;
        s_sounds = 0;
    }
    void TearDown() override
    {
        GameAudioManager::s_instance = nullptr;
        PartSuite::TearDown();
    }
    // A character with eyes, pupils and a face that knows every clip; only Play's next clip changes.
    CharacterPart* Make()
    {
        // The children are nested as the part looks them up: the holder under the part, the eyes
        // under the holder, and the pupils and the face both under the eyes.
        auto* part = gametest::Create<CharacterPart>();
        gametest::AddSibling(part, rt::ClassOf<Rigidbody>());
        auto* holder = gametest::Create<BirdEyes>();
        gametest::Place(holder, CharacterPart::kEyesParent, part);
        auto* eyes = gametest::Create<BirdEyes>();
        gametest::Place(eyes, CharacterPart::kEyesChild, holder);
        auto* pupils = gametest::Create<BirdEyes>();
        gametest::Place(pupils, CharacterPart::kEyeOffsetChild, eyes);
        auto* face = gametest::Create<SpriteAnimation>();
        gametest::Place(face, CharacterPart::kFaceChild, eyes);
        face->Ctor();
        face->m_initialised = true;
        // The face already has a current animation without a name, so a clip the part asks for
        // shows up in m_next.
        face->m_current = rt::NewObject<SpriteAnimation::Animation>();
        // Expressions without a clip return null and are skipped, so the face holds only named
        // clips.
        for (int32_t e = 0; e < CharacterPart::kExpressionCount; ++e)
            if (rt::String* name = CharacterPart::GetExpressionClipName(e))
            {
                auto* clip = rt::NewObject<SpriteAnimation::Animation>();
                clip->m_name = name;
                clip->m_frames = rt::NewObject<rt::List<SpriteAnimation::Frame*>>();
                face->m_animations->Add(clip);
            }
        for (ParticleSystem** p : {&part->m_impactParticles, &part->m_hardImpactParticles, &part->m_expression3Particles})
            *p = gametest::Create<ParticleSystem>();
        // Falling at 5 passes the first threshold of 4, while no speed in these tests comes near
        // 50.
        part->m_contraption = vehicle;
        part->m_fallThreshold = 4.0f;
        part->m_speedThreshold = 50.0f;
        // Comes last, after the children and thresholds are in place: m_face, m_eyes and
        // m_eyeOffset, which the tests read, are not assigned here.
        part->InitializeComponent();
        return part;
    }
    static std::string FacePlays(CharacterPart* part)
    {
        // Gives the clip waiting to be played, or an empty text for none. It is not cleared by
        // reading, so tests empty m_next before they look for a new request.
        SpriteAnimation::Animation* next = part->m_face->m_next;
        return next != nullptr ? rt::StringToUtf8(next->m_name) : "";
    }
    // A hit by a part of the same group (the part base then plays nothing of its own).
    static Collision* Hit(float speed)
    {
        auto* c = rt::NewObject<Collision>();
        // The strength of the hit comes from this relative velocity alone, as the contact list is
        // empty.
        c->m_RelativeVelocity = Vector3{0, -speed, 0};
        c->m_Contacts = rt::NewArray<ContactPoint>(0);
        auto* other = gametest::Create<BasePart>();
        c->m_Collider = static_cast<Collider*>(gametest::AddSibling(other, rt::ClassOf<SphereCollider>()));
        return c;
    }
    GameAudioManager* audio = nullptr;
    // The expression sounds made under the part.
    static inline int s_sounds = 0;
};

TEST_F(Character, ImpactsByStrength)
{
    // Both limits are covered from the side that matters: 6 is already hard, 4 is not yet felt,
    // and 4.01 is.
    struct Case
    {
        float speed;
        bool hard, felt;
    } cases[] = {{6.0f, true, true}, {5.0f, false, true}, {4.0f, false, false}, {4.01f, false, true}};
    for (const Case& c : cases)
    {
        // A hard impact locks the expression, so each case needs a fresh part.
        CharacterPart* part = Make();
        part->OnCollisionEnter(Hit(c.speed));
        EXPECT_EQ(part->m_expression, c.hard ? CharacterPart::kHardImpact : CharacterPart::kRest) << c.speed;
        EXPECT_EQ(part->m_expressionLocked, c.hard) << c.speed;
        EXPECT_EQ(part->m_hardImpactParticles->get_isPlaying(), c.hard) << c.speed;
        // A hard hit sets the emission timer to 4, and the rate follows from that time: it is
        // doubled until 2 is left, then equals the time.
        EXPECT_EQ(part->m_emitTimer, c.hard ? 4.0f : 0.0f) << c.speed;
        EXPECT_EQ(part->m_impactParticles->get_isPlaying(), c.felt) << c.speed;
        EXPECT_FALSE(part->m_expression3Particles->get_isPlaying()) << c.speed;
    }
}

TEST_F(Character, ItBlinksEvery25To5SecondsOnlyAtRest)
{
    CharacterPart* part = Make();
    // The next random number is 3, within the 2.5 to 5 s range, and becomes the wait until the
    // next blink. The first Update blinks at once because the timer has not been set yet.
    g_partRandom = {3.0f};
    part->Update();
    EXPECT_EQ(FacePlays(part), "FaceBlink");
    EXPECT_FLOAT_EQ(part->m_blinkTimer, 3.0f);
    // The fixed random direction (1, 0) scaled by 0.05.
    EXPECT_EQ(part->m_eyeOffset->get_localPosition(), (Vector3{0.05f, 0, 0}));
    EXPECT_TRUE(part->m_eyes->m_hasDirection) << "the gaze wanders";
    // Emptied so that the first blink is not taken for a second one.
    part->m_face->m_next = nullptr;
    part->Update();
    EXPECT_EQ(FacePlays(part), "") << "not before the timer runs out";
    // Not at rest: no blink when the timer runs out.
    part->m_expression = CharacterPart::kFalling;
    // The timer has run out here, so only the expression can hold the blink back.
    part->m_blinkTimer = 0.0f;
    part->Update();
    EXPECT_EQ(FacePlays(part), "");
    // Locked by a timed face: the timer stands.
    part->m_expression = CharacterPart::kRest;
    part->m_expressionLocked = true;
    // So short a time would run out at once if it were counted down; under the lock it keeps its
    // exact value.
    part->m_blinkTimer = 0.01f;
    part->Update();
    EXPECT_EQ(part->m_blinkTimer, 0.01f);
}

TEST_F(Character, FallingSwitchesToTheFallingFaceOnceASecondHasPassedWithASound)
{
    CharacterPart* part = Make();
    // Keeps blinking out of the way, so only the fall can set the face's next clip.
    part->m_blinkTimer = 100.0f;
    auto* sound = rt::NewObject<GameObject>(RT_STR("Scream"));
    part->m_soundsA = rt::NewObject<rt::List<GameObject*>>();
    // With one sound in the list the choice is certain.
    part->m_soundsA->Add(sound);
    vehicle->m_isRunning = true;
    // Falling at 5 is faster than the threshold of 4.
    NativeOf(part->GetComponent<Rigidbody>())->velocity = Vector3{0, -5, 0};
    // Half a second before the clock's 100, so the part falls fast enough but may not change its
    // face yet.
    part->m_expressionTime = 99.5f;
    part->Update();
    EXPECT_EQ(part->m_expression, CharacterPart::kRest) << "within a second of the last change";
    // Now 1.1 s have passed since 99.5 and the change is allowed.
    gametest::Engine().time = 100.6f;
    // An exception of the runtime is reported with its class and message, which says more than an
    // unexpected throw.
    try
    {
        part->Update();
    }
    catch (const rt::ManagedException& e)
    {
        FAIL() << rt::ClassGetName(e.GetClass()) << ": " << e.Message();
    }
    EXPECT_EQ(part->m_expression, CharacterPart::kFalling);
    EXPECT_EQ(FacePlays(part), "FaceScared");
    EXPECT_EQ(s_sounds, 1);
    // The same expression again replays nothing.
    part->m_face->m_next = nullptr;
    // Both clip and sound depend on the expression really changing, so the sound count stays at 1.
    part->SetExpression(CharacterPart::kFalling);
    EXPECT_EQ(FacePlays(part), "");
    EXPECT_EQ(s_sounds, 1);
}

TEST_F(Character, ATimedFaceWithoutAClipEndsAtOnceAndTheGreetingHoldsTheFace)
{
    CharacterPart* part = Make();
    rt::Iterator none = part->PlayExpressionClip(2);
    // The coroutine ends on its first step, without a wait and without leaving the lock on, which
    // would stop the blinking for good.
    EXPECT_FALSE(none.GetIterator()->MoveNext());
    EXPECT_FALSE(part->m_expressionLocked);
    // The event is passed straight to the handler. The greeting, unlike the face without a clip,
    // has to leave the expression locked.
    part->OnGameStateChanged(GameStateChangedEvent{6, 1});
    EXPECT_EQ(part->m_expression, CharacterPart::kGreeting);
    EXPECT_TRUE(part->m_expressionLocked);
}
// An expression set plays its sound (once, not again while current); a timed expression and a sequence
// return to the one shown before.
TEST(CharacterExpressionsTest, ExpressionsPlayTheirSoundAndTimedOnesReturnToTheOneBefore)
{
    // This test has no fixture, so it resets the engine itself at both ends and clears the audio
    // instance when done.
    gametest::ResetEngine();
    auto* audio = gametest::Create<GameAudioManager>();
    GameAudioManager::s_instance = audio;
    auto* face = gametest::Create<CharacterExpressions>();
    // Static, so the clip's native pointer stays valid after the test has returned.
    static gametest::NativeObject native;
    auto* clip = static_cast<TorvoEngine::AudioClip*>(rt::ObjectNew(rt::ClassOf<TorvoEngine::AudioClip>()));
    clip->m_NativePtr = &native;
    face->m_sounds = rt::NewObject<rt::List<TorvoEngine::Object*>>();
    // The sounds are indexed by expression: the empty entry takes index 0, so expression 1 finds
    // the clip.
    face->m_sounds->Add(nullptr);
    face->m_sounds->Add(clip);
    face->SetExpression(1);
    face->SetExpression(1);
    face->SetExpression(5); // past the sounds: silent
    ASSERT_NE(audio->m_played, nullptr);
    EXPECT_EQ(audio->m_played->get_Count(), 1);
    // The repeated 1 is not a change, so 1 and 5 make two changes, of which only the first had a
    // sound.
    EXPECT_EQ(face->m_changes, 2);

    face->StartCoroutine(face->PlayFor(3, 0.1f));
    // The coroutine runs up to its first wait inside StartCoroutine, so the face has changed
    // before any frame passes.
    EXPECT_EQ(face->get_Current(), 3);
    for (int i = 0; i < 10; ++i)
        gametest::AdvanceFrame();
    // The face returns to 5, the expression current when the timed one began, not to a fixed rest.
    EXPECT_EQ(face->get_Current(), 5);
    auto* sequence = rt::NewObject<rt::List<int32_t>>();
    sequence->Add(7);
    sequence->Add(8);
    face->StartCoroutine(face->PlaySequence(sequence, 0.1f));
    EXPECT_EQ(face->get_Current(), 7);
    // Seven frames have to outlast one step of 0.1 s but not two, so the face is seen on 8 before
    // the sequence ends.
    for (int i = 0; i < 7; ++i)
        gametest::AdvanceFrame();
    EXPECT_EQ(face->get_Current(), 8);
    for (int i = 0; i < 7; ++i)
        gametest::AdvanceFrame();
    // The sequence returns to the expression from before its first step, not to 7, which came
    // before the last.
    EXPECT_EQ(face->get_Current(), 5);
    GameAudioManager::s_instance = nullptr;
    gametest::ResetEngine();
}
} // namespace character_tests
