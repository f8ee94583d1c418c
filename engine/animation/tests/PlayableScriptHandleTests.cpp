// The script handles of a native graph: the four handle checks with their exact texts, the absent handle
// of an empty port, and the connection calls as script code reaches them.
#include <gtest/gtest.h>

#include "engine/animation/director/Playable.h"
#include "engine/scripting/api/animation/Animator.h"
#include "engine/objects/tests/support/LogCapture.h"

#include "platform/runtime/List.h"
#include "platform/runtime/Runtime.h"

#include <functional>
#include <string>

namespace
{
using ScriptPlayable = TorvoEngine::Experimental::Director::Playable;

// The callback index of -1 marks the playable as having no script callbacks, so it counts as
// native in the graph.
class NativePlayable : public ::Playable
{
public:
    NativePlayable() { SetCallbackIndex(-1); }
};

// The script struct gets the same node and version as the native handle, so both go stale at the
// same moment.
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
        // Another managed class returns a text with a prefix, so the comparison with the expected
        // message fails and shows what was raised. Exceptions of other C++ types are not caught
        // here.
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
    // The copy keeps the node and the old version after Destroy, and it is the handle that the
    // stale cases below use.
    ScriptPlayable copy = stale;
    stale.Destroy();
    EXPECT_EQ(DrainDeferredPlayableDestroys(), 1);
    EXPECT_FALSE(copy.IsValid());

    ::Playable* live = new NativePlayable();
    ScriptPlayable target = ToScript(live);
    // Neither of these two has a node, and the version tells them apart: the default one raises
    // the "is invalid" text, while version 10 raises the "is null" text.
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
    // The same handle state can raise a different class by role: a default handle is an
    // InvalidOperationException as self but an ArgumentException as an argument. A stale handle is
    // an InvalidOperationException in both.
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
    // The drain above already destroyed doomed, so only live is left to delete.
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
    // GetInput returns a new struct, so the node pointers are compared to show that it names the
    // same playable.
    EXPECT_EQ(m.GetInput(0).m_Handle, sa.m_Handle);
    // A cycle is refused with an error, never a hang.
    EXPECT_FALSE(ScriptPlayable::Connect(m, sa, 0, -1));
    EXPECT_EQ(log.Entries().size(), 1u);

    ScriptPlayable::Disconnect(m, 0);
    // An empty port comes back as the absent handle, null with version 10, and not as a default
    // one. A call on it therefore raises the text about a null playable.
    const ScriptPlayable empty = m.GetInput(0);
    EXPECT_EQ(empty.m_Handle, nullptr);
    EXPECT_EQ(empty.m_Version, 10);
    EXPECT_EQ(sa.GetOutput(0).m_Handle, nullptr);

    m.Destroy();
    // Port 0 was emptied, so only the mixer and b are in the subtree, two in all. The playable a
    // stays valid and is deleted by hand at the end.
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
    // m is const, so calls on it go through a temporary copy, which names the same node and
    // version.
    ASSERT_TRUE(ScriptPlayable{m}.IsValid());
    EXPECT_EQ(static_cast<PlayableHandleNode*>(m.m_Handle)->playable->GetKind(), 3);
    EXPECT_TRUE(static_cast<PlayableHandleNode*>(m.m_Handle)->playable->HasNoScriptCallbacks());
    ::Playable* source = new NativePlayable();
    ScriptPlayable s = ToScript(source);
    EXPECT_TRUE(ScriptPlayable::Connect(s, m, 0, -1));
    EXPECT_EQ(ScriptPlayable{m}.get_inputCount(), 1);
    // mixer and m share one node, so destroying through mixer makes m stale. The source is an
    // input of the mixer and goes with it, which is why nothing is deleted by hand here.
    mixer.Destroy();
    DrainDeferredPlayableDestroys();
    EXPECT_FALSE(ScriptPlayable{m}.IsValid());
    EXPECT_FALSE(s.IsValid());
    EXPECT_TRUE(log.Entries().empty());
}
// The input edits that script code makes on a target through the playables' static forms and the
// animation playable: ports are filled, replaced, reweighted and emptied, and every refusal is the
// exception or the error line it should be.
TEST(PlayableScriptHandleTest, InputEditsFillReplaceReweightAndEmptyThePorts)
{
    namespace Director = TorvoEngine::Experimental::Director;
    using Director::Playables;
    objects_test::LogCapture log;
    ::Playable* mixer = new NativePlayable();
    ::Playable* a = new NativePlayable();
    ::Playable* b = new NativePlayable();
    ::Playable* c = new NativePlayable();
    const ScriptPlayable m = ToScript(mixer);
    const ScriptPlayable sa = ToScript(a);
    const ScriptPlayable sb = ToScript(b);
    const ScriptPlayable sc = ToScript(c);
    // This wraps the same handle as m, so edits through edited and through Playables act on one
    // set of ports.
    const Director::AnimationPlayable animation{m};

    Director::AnimationPlayable edited = animation;
    // The result is the port that was filled, so the two adds return 0 and 1.
    EXPECT_EQ(edited.AddInput(sa), 0);
    EXPECT_EQ(Playables::AddInput(m, sb), 1);
    EXPECT_EQ(Playables::GetInputCount(m), 2);
    EXPECT_EQ(Playables::GetInput(m, 1).m_Handle, sb.m_Handle);
    EXPECT_EQ(Playables::GetOutput(sb, 0).m_Handle, m.m_Handle);

    // SetInput empties the port first, so the replaced source has no output left.
    EXPECT_TRUE(edited.SetInput(sc, 0));
    EXPECT_EQ(Playables::GetInput(m, 0).m_Handle, sc.m_Handle);
    EXPECT_EQ(Playables::GetOutput(sa, 0).m_Handle, nullptr);

    // Fewer sources than ports: the ports past them stay at weight 0.
    rt::List<ScriptPlayable>* sources = rt::NewList<ScriptPlayable>();
    sources->Add(sb);
    // sb still sits at port 1 when it is passed in, and its single output can be set again only
    // once that port is empty. It ends at port 0 with weight 1, in the place of sc.
    EXPECT_TRUE(Playables::SetInputs(m, reinterpret_cast<rt::IEnumerable*>(sources)));
    EXPECT_EQ(Playables::GetInput(m, 0).m_Handle, sb.m_Handle);
    EXPECT_EQ(Playables::GetInput(m, 1).m_Handle, nullptr);
    EXPECT_FLOAT_EQ(Playables::GetInputWeight(m, 0), 1.0f);
    EXPECT_FLOAT_EQ(Playables::GetInputWeight(m, 1), 0.0f);

    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* name;
        const char* text; // the start of the message
    };
    // SetInput treats -1 as an error, not as the request for a new port that it is in Connect. The
    // mixer has two ports, so 2 is the first index past them. sb already feeds m, so adding m to
    // sb would close a loop.
    const Case cases[] = {
        {"set at -1", [&] { edited.SetInput(sa, -1); }, "IndexOutOfRangeException", "Index must be"},
        {"set past the ports", [&] { edited.SetInput(sa, 2); }, "IndexOutOfRangeException",
         "inputIndex 2 is"},
        {"remove past the ports", [&] { Playables::RemoveInput(m, 5); }, "IndexOutOfRangeException",
         "inputIndex 5 is"},
        {"add a cycle", [&] { Playables::AddInput(sb, m); }, "InvalidOperationException", "AddInput failed"},
        {"null sources", [&] { Playables::SetInputs(m, nullptr); }, "NullReferenceException", "(null)"},
    };
    // rfind from position 0 can match only at the start, so a result of 0 means that the message
    // begins with the text. The second Raised call runs only when the check fails, so a passing
    // case makes its edit once.
    for (const Case& k : cases)
        EXPECT_EQ(Raised(k.call, "System", k.name).rfind(k.text, 0), 0u)
            << k.what << ": " << Raised(k.call, "System", k.name);
    // The same -1 is within bounds when the last argument is true.
    EXPECT_TRUE(Playables::CheckInputBounds(m, -1, true));

    EXPECT_TRUE(edited.RemoveInput(0));
    EXPECT_EQ(Playables::GetInput(m, 0).m_Handle, nullptr);
    // Emptied ports are kept, so port 1 still exists and can be filled by its index.
    EXPECT_TRUE(Playables::SetInput(m, sa, 1));
    EXPECT_TRUE(edited.RemoveAllInputs());
    EXPECT_EQ(Playables::GetInput(m, 1).m_Handle, nullptr);
    EXPECT_EQ(Playables::GetOutput(sa, 0).m_Handle, nullptr);

    // A playable that locks its inputs, weights and life refuses each edit with the line naming the lock.
    mixer->SetLockFlags(kPlayableLockInputs | kPlayableLockWeights | kPlayableLockDestroy);
    // The three locked input edits refuse in different ways: AddInput raises, SetInput returns
    // false, and RemoveInput shows it only in the log. Each writes the line about inputs once,
    // which gives the count of 3 below.
    EXPECT_EQ(
        Raised([&] { edited.AddInput(sa); }, "System", "InvalidOperationException").rfind("AddInput", 0), 0u);
    EXPECT_FALSE(Playables::SetInput(m, sa, 0));
    Playables::RemoveInput(m, 0);
    // Read before the attempt, because the check is that the weight does not change, whatever it
    // was.
    const float weight = Playables::GetInputWeight(m, 0);
    Playables::SetInputWeight(m, 0, 0.5f);
    EXPECT_FLOAT_EQ(Playables::GetInputWeight(m, 0), weight);
    ScriptPlayable{m}.Destroy();
    // The lock stops Destroy before anything is queued, so the drain finds nothing and the handle
    // stays valid.
    EXPECT_EQ(DrainDeferredPlayableDestroys(), 0);
    EXPECT_TRUE(Playables::IsValid(m));
    EXPECT_EQ(log.CountExact("Cannot change inputs on playables where canChangeInputs is false."), 3u);
    EXPECT_EQ(log.CountExact("Cannot change weights on playables where canSetWeights is false."), 1u);
    EXPECT_EQ(log.CountExact("Cannot destroy playables where canDestroy is false."), 1u);
    EXPECT_EQ(Playables::GetOutput(sa, 0).m_Handle, nullptr) << "a refused connection leaves the source free";
    mixer->SetLockFlags(0);
    // No playable in this test was queued for destruction, so all four are still here to be
    // deleted directly.
    for (::Playable* p : {mixer, a, b, c})
        delete p;
}
} // namespace
