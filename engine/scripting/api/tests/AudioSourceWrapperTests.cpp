// The engine's audio source and filter components as scripts see them: each gets the script class of its
// own name, and its members reach the native component.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"

namespace audio_source_wrapper_tests
{
namespace TE = TorvoEngine;

TEST(AudioSourceWrappers, TheEnginesComponentsGetTheirScriptClassesAndTheirMembersReachThem)
{
    rt::Frame frame;
    const char* components[] = {"Transform", "AudioSource", "AudioEchoFilter", nullptr};
    ::GameObject* go = CreateGameObject("Speaker", components);
    auto* script = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(go));
    TE::AudioSource* source = script->GetComponent<TE::AudioSource>();
    ASSERT_NE(source, nullptr);
    TE::AudioEchoFilter* echo = script->GetComponent<TE::AudioEchoFilter>();
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(bindtest::Raised([&] { source->Play(); }), "no exception") << "the source's bodies have landed";
    EXPECT_EQ(bindtest::Raised([&] { echo->set_delay(700.9f); }), "no exception") << "the filters' too";
    EXPECT_EQ(echo->get_delay(), 700.0f);
    DestroyObject(go);
}
} // namespace audio_source_wrapper_tests
