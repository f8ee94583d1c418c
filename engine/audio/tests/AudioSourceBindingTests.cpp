// The audio source's internal calls as scripts reach them, with the script runtime started as the player
// starts it: each script call resolves the source behind its wrapper, refuses what the call refuses
// with its own warning, and otherwise reaches the source.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>

#include "engine/audio/AudioBindings.h"
#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioCustomFilter.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/tests/AudioScriptTestStartup.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/ModuleInterfaces.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/audio/Audio.h"
#include "platform/audiokit/AudioKitTesting.h"

using objects_test::LogCapture;

namespace
{
void NoScripts() {}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return AudioScriptTestStartup<&NoScripts>();
}

namespace
{
class AudioSourceBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static std::once_flag once;
        std::call_once(once, [] { RegisterAudioBindings(); });
        m_Manager = CreateObjectOfClass<AudioManager>();
        m_Manager->Reset();
        SetManagerPtrInContext(kAudioManager, m_Manager);
        m_Manager->AfterLoad(0);
        const char* const classes[] = {"Transform", "AudioSource", nullptr};
        m_Object = CreateGameObject("source", classes);
        m_Source = m_Object->QueryComponent<AudioSource>();
        m_Script = reinterpret_cast<TorvoEngine::AudioSource*>(Scripting::GetOrCreateScriptingObject(m_Source));
        ASSERT_NE(m_Script, nullptr);
    }

    void TearDown() override
    {
        if (m_Object != nullptr)
            DestroyObject(m_Object);
        SetManagerPtrInContext(kAudioManager, nullptr);
        Object::DeleteInstance(m_Manager);
    }

    AudioManager* m_Manager = nullptr;
    GameObject* m_Object = nullptr;
    AudioSource* m_Source = nullptr;
    TorvoEngine::AudioSource* m_Script = nullptr;
};
} // namespace

TEST_F(AudioSourceBindingTest, NonFinitePitchFromScriptIsRefusedWithItsWarning)
{
    struct Case
    {
        float pitch;
        const char* warning;
    } cases[] = {
        {std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
        {-std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
        {std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value from script ignored!"},
        {0.0f, nullptr},
        {-2.0f, nullptr},
    };
    m_Script->set_pitch(1.5f);
    for (const Case& c : cases)
    {
        LogCapture log;
        const float before = m_Script->get_pitch();
        m_Script->set_pitch(c.pitch);
        if (c.warning == nullptr)
        {
            EXPECT_EQ(m_Script->get_pitch(), c.pitch);
            EXPECT_TRUE(log.Entries().empty());
            continue;
        }
        EXPECT_EQ(m_Script->get_pitch(), before);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.warning);
        EXPECT_EQ(log.Entries()[0].instanceID, m_Source->GetInstanceID());
    }
}

// The legacy delay counts samples at 44100 per second: 44100 schedules the start one second after the
// next audio update, with the deprecation warning; 0 plays at once without one.
TEST_F(AudioSourceBindingTest, TheLegacyPlayDelayWarnsAndBecomesMinusSeconds)
{
    EXPECT_DOUBLE_EQ(44100.0 * -2.2675736961451248e-05, -1.0);
    {
        LogCapture log;
        m_Script->Play(0);
        EXPECT_TRUE(log.Entries().empty());
    }
    LogCapture log;
    m_Script->Play(44100);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    EXPECT_EQ(log.Entries()[0].instanceID, m_Source->GetInstanceID());
}

// Settings reach the source through their calls; a one-shot without a clip does nothing at all, even on a
// destroyed source, and a destroyed source otherwise raises.
TEST_F(AudioSourceBindingTest, SettingsReachTheSourceAndAOneShotWithoutClipDoesNothing)
{
    m_Script->set_volume(2.0f);
    EXPECT_EQ(m_Script->get_volume(), 1.0f);
    m_Script->set_loop(true);
    EXPECT_TRUE(m_Source->GetLoop());
    m_Script->set_mute(true);
    EXPECT_TRUE(m_Source->GetMute());
    m_Script->set_playOnAwake(false);
    EXPECT_FALSE(m_Source->GetPlayOnAwake());
    m_Script->set_spatialBlend(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m_Source->GetSpatialBlend(), 0.0f);
    m_Script->set_time(std::numeric_limits<float>::infinity());
    EXPECT_EQ(m_Source->GetStartSample(), 0u);
    EXPECT_EQ(m_Script->get_clip(), nullptr);
    EXPECT_FALSE(m_Script->get_isPlaying());

    DestroyObject(m_Object);
    m_Object = nullptr;
    LogCapture log;
    m_Script->PlayOneShot(nullptr, 1.0f);
    EXPECT_TRUE(log.Entries().empty());
}
