// The script handles of a native graph: the four handle checks with their exact texts, the absent handle
// of an empty port, and the connection calls as script code reaches them.
#include <gtest/gtest.h>

#include "engine/animation/director/Playable.h"
#include "engine/scripting/api/animation/Animator.h"
#include "engine/objects/tests/support/LogCapture.h"

#include "platform/runtime/Runtime.h"

#include <functional>
#include <string>

namespace
{
using ScriptPlayable = TorvoEngine::Experimental::Director::Playable;

class NativePlayable : public ::Playable
{
public:
    NativePlayable() { SetCallbackIndex(-1); }
};

ScriptPlayable ToScript(::Playable* playable)
{
    const PlayableHandle handle = playable->GetHandle();
    return {handle.node, handle.version};
}

// The exception class and the message that a call raises, or "" when it raises none.
std::string Raised(const std::function<void()>& call, const char* nameSpace, const char* name)
{
    try
    {
        call();
    }
    catch (const rt::ManagedException& e)
    {
        if (!e.Is(rt::ClassFromName(nameSpace, name)))
            return "wrong class: " + e.Message();
        return e.Message();
    }
    return "";
}

TEST(PlayableScriptHandleTest, HandleChecksRaiseTheirTexts)
{
    ::Playable* doomed = new NativePlayable();
    ScriptPlayable stale = ToScript(doomed);
    ScriptPlayable copy = stale;
    stale.Destroy();
    EXPECT_EQ(DrainDeferredPlayableDestroys(), 1);
    EXPECT_FALSE(copy.IsValid());

    ::Playable* live = new NativePlayable();
    ScriptPlayable target = ToScript(live);
    ScriptPlayable never{};
    ScriptPlayable absent{nullptr, 10};

    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* nameSpace;
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"default self", [&] { never.get_inputCount(); }, "System", "InvalidOperationException",
         "This playable is invalid. To create a valid playable, please use the Create method for your playable type"},
        {"null self", [&] { absent.get_inputCount(); }, "System", "NullReferenceException",
         "This playable is null. Call IsValid() on playables to verify that they are valid before calling methods on "
         "them."},
        {"stale self", [&] { copy.get_inputCount(); }, "System", "InvalidOperationException",
         "This playable is invalid. It may have been deleted."},
        {"default argument", [&] { ScriptPlayable::Connect(never, target, 0, -1); }, "System", "ArgumentException",
         "The playable passed as an argument is invalid. To create a valid playable, please use the appropriate "
         "Create method"},
        {"stale argument", [&] { ScriptPlayable::Connect(copy, target, 0, -1); }, "System",
         "InvalidOperationException", "The playable passed as an argument is invalid. It may have been deleted."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Raised(c.call, c.nameSpace, c.name), c.text) << c.what;
    delete live;
}

TEST(PlayableScriptHandleTest, ScriptCallsReconnectWeightAndDisconnect)
{
    objects_test::LogCapture log;
    ::Playable* mixer = new NativePlayable();
    ::Playable* a = new NativePlayable();
    ::Playable* b = new NativePlayable();
    ScriptPlayable m = ToScript(mixer);
    ScriptPlayable sa = ToScript(a);
    ScriptPlayable sb = ToScript(b);

    EXPECT_TRUE(ScriptPlayable::Connect(sa, m, 0, -1));
    EXPECT_TRUE(ScriptPlayable::Connect(sb, m, 0, -1));
    EXPECT_EQ(m.get_inputCount(), 2);
    m.SetInputWeight(1, 0.25f);
    EXPECT_FLOAT_EQ(m.GetInputWeight(1), 0.25f);
    EXPECT_EQ(m.GetInput(0).m_Handle, sa.m_Handle);
    // A cycle is refused with an error, never a hang.
    EXPECT_FALSE(ScriptPlayable::Connect(m, sa, 0, -1));
    EXPECT_EQ(log.Entries().size(), 1u);

    ScriptPlayable::Disconnect(m, 0);
    const ScriptPlayable empty = m.GetInput(0);
    EXPECT_EQ(empty.m_Handle, nullptr);
    EXPECT_EQ(empty.m_Version, 10);
    EXPECT_EQ(sa.GetOutput(0).m_Handle, nullptr);

    m.Destroy();
    EXPECT_EQ(DrainDeferredPlayableDestroys(), 2);
    EXPECT_FALSE(m.IsValid());
    EXPECT_FALSE(sb.IsValid());
    EXPECT_TRUE(sa.IsValid());
    delete a;
}

// Script code makes a mixer through GenericMixerPlayable::Create: a playable of kind 3 (which animation
// evaluation looks through) that takes inputs like any other and dies with its handle's Destroy.
TEST(PlayableScriptHandleTest, ScriptMadeMixerMixesAndIsDestroyed)
{
    using TorvoEngine::Experimental::Director::GenericMixerPlayable;
    objects_test::LogCapture log;
    GenericMixerPlayable mixer = GenericMixerPlayable::Create();
    const ScriptPlayable m = GenericMixerPlayable::op_Implicit(mixer);
    ASSERT_TRUE(ScriptPlayable{m}.IsValid());
    EXPECT_EQ(static_cast<PlayableHandleNode*>(m.m_Handle)->playable->GetKind(), 3);
    EXPECT_TRUE(static_cast<PlayableHandleNode*>(m.m_Handle)->playable->HasNoScriptCallbacks());
    ::Playable* source = new NativePlayable();
    ScriptPlayable s = ToScript(source);
    EXPECT_TRUE(ScriptPlayable::Connect(s, m, 0, -1));
    EXPECT_EQ(ScriptPlayable{m}.get_inputCount(), 1);
    mixer.Destroy();
    DrainDeferredPlayableDestroys();
    EXPECT_FALSE(ScriptPlayable{m}.IsValid());
    EXPECT_FALSE(s.IsValid());
    EXPECT_TRUE(log.Entries().empty());
}
} // namespace
