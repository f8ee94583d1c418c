// A particle system's play state and time from scripts: it plays from Play until its duration has
// passed (always while looping) or until Stop, and its time follows the game clock.
#include <gtest/gtest.h>

#include "engine/objects/DestroyObject.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/ParticleSystem.h"

namespace particle_binding_tests
{
namespace TE = TorvoEngine;
using TE::icall::Call;
using TE::icall::Id;

double g_now = 0.0;
double TestClock()
{
    return g_now;
}

TEST(ParticleBindings, PlayStateAndTimeFollowTheClockAndTheDuration)
{
    rt::Frame frame;
    double (*playerClock)() = ::ParticleSystem::GetClock();
    ::ParticleSystem::SetClock(&TestClock);
    ::ParticleSystem* native = CreateObjectOfClass<::ParticleSystem>();
    native->SetDuration(2.0f);
    auto* system = reinterpret_cast<TE::ParticleSystem*>(Scripting::GetOrCreateScriptingObject(native));
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(Call<Id::ParticleSystem_get_isPlaying>(system));

    g_now = 10.0;
    Call<Id::ParticleSystem_Internal_Play>(system);
    const struct
    {
        double now;
        bool looping, playing;
        float time;
    } steps[] = {{10.0, false, true, 0.0f},
                 {11.5, false, true, 1.5f},
                 {12.5, false, false, 2.0f},
                 {12.5, true, true, 0.5f},
                 {15.0, true, true, 1.0f}};
    for (const auto& s : steps)
    {
        g_now = s.now;
        native->SetLooping(s.looping);
        EXPECT_EQ(Call<Id::ParticleSystem_get_isPlaying>(system), s.playing) << s.now;
        EXPECT_FLOAT_EQ(Call<Id::ParticleSystem_get_time>(system), s.time) << s.now;
    }
    native->SetLooping(false);
    Call<Id::ParticleSystem_set_time>(system, 0.0f); // a restart at time 0
    EXPECT_TRUE(Call<Id::ParticleSystem_get_isPlaying>(system));
    EXPECT_FLOAT_EQ(Call<Id::ParticleSystem_get_time>(system), 0.0f);
    Call<Id::ParticleSystem_Internal_Stop>(system);
    EXPECT_FALSE(Call<Id::ParticleSystem_get_isPlaying>(system));
    EXPECT_FLOAT_EQ(Call<Id::ParticleSystem_get_time>(system), 0.0f);

    DestroyObject(native);
    ::ParticleSystem::SetClock(playerClock);
}
} // namespace particle_binding_tests
