/*
 * Exercises the playable graph from script code and records each answer as a line in a log that
 * lives as long as the program. One static method rearranges the inputs of a mixer it is given,
 * the other tests casting handles to a script-defined playable class, and that class logs the
 * callbacks it receives. Steps expected to raise a script exception run through a wrapper that
 * turns it into a log line, so the steps after them still run.
 */
#include "tools/player/PlayableProbe.h"

#include <functional>

#include "engine/core/utilities/Format.h"
#include "engine/scripting/api/animation/Animator.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
using Handle = TE::Experimental::Director::Playable;

const char* TrueFalse(bool value)
{
    return value ? "True" : "False";
}

// Adds to the log without printing; the line is taken by value so that it can be moved.
void Log(std::string line)
{
    GetPlayableProbeLog().push_back("PlayableProbe: " + std::move(line));
}

// Runs `step`; a script exception it raises is logged with its class and text.
void Try(const char* what, const std::function<void()>& step)
{
    // Logs nothing when the step succeeds, so a missing line means that no exception came.
    // Exceptions of other types pass through to the caller.
    try
    {
        step();
    }
    catch (const rt::ManagedException& e)
    {
        Log(Format("%s: %s: %s", what, rt::ClassGetName(e.GetClass()), e.Message().c_str()));
    }
}

// A playable defined by script code: it logs what the director's walks hand it.
struct TickingPlayable : rt::Object
{
    void PrepareFrame(TE::Experimental::Director::FrameData frame)
    {
        Log(Format("ticking: prepare frame %u at %.2f", frame.get_frameCounter(), frame.get_time()));
    }
    void ProcessFrame(TE::Experimental::Director::FrameData frame, rt::Object* playerData)
    {
        // Records just whether data came along, so the line does not depend on what the object is.
        Log(Format("ticking: process frame %u, player data %s", frame.get_frameCounter(),
                   playerData != nullptr ? "given" : "none"));
    }
    void OnDestroy() { Log("ticking: destroyed"); }
};

struct PlayableProbe : TE::MonoBehaviour
{
    // Casts both handles to the ticking class: the ticking input's playable gives its script object, the
    // mixer's (an engine playable) the invalid-cast text.
    static void Cast(Handle mixer, Handle ticking)
    {
        // Found by name at run time: the namespace and class name must match the registration at
        // the end.
        rt::Object* type = rt::ClassGetTypeObject(rt::ClassFromName("Demo", "TickingPlayable"));
        Try("cast of the ticking input",
            [&]
            {
                rt::Object* object = TE::Experimental::Director::Playables::CastTo(type, ticking);
                Log(Format("cast of the ticking input: %s",
                           object != nullptr ? rt::ClassGetName(rt::ObjectGetClass(object)) : "null"));
            });
        // The cast's result is dropped, as the exception's text is what this step is after.
        Try("cast of the mixer", [&] { TE::Experimental::Director::Playables::CastTo(type, mixer); });
    }

    static void Run(Handle mixer)
    {
        Log(Format("mixer valid %s, %d inputs", TrueFalse(mixer.IsValid()), mixer.get_inputCount()));
        // Both handles are fetched before the graph changes; once port 1 is disconnected, the
        // mixer can no longer supply the second.
        Handle second = mixer.GetInput(1);
        Handle third = mixer.GetInput(2);
        // Takes the second input off the mixer before it is put under the third.
        Handle::Disconnect(mixer, 1);
        const bool moved = Handle::Connect(second, third, 0, -1);
        Log(Format("second input moved under the third: %s; the mixer's input 1 is %s, the third has %d input",
                   TrueFalse(moved), mixer.GetInput(1).m_Handle == nullptr ? "empty" : "taken",
                   third.get_inputCount()));
        mixer.SetInputWeight(0, 0.25f);
        mixer.SetInputWeight(2, 0.75f);
        // Port 1 was given no weight here, so the middle number shows what the disconnect left
        // there.
        Log(Format("weights %.2f %.2f %.2f", mixer.GetInputWeight(0), mixer.GetInputWeight(1),
                   mixer.GetInputWeight(2)));
        // The second now hangs under the third, which hangs under the mixer, so this link would
        // close a ring. The answer is read from the return value.
        Log(Format("connect the mixer under the second input: %s", TrueFalse(Handle::Connect(mixer, second, 0, -1))));
        // The mixer has three inputs, so ports 7 and 5 both lie outside its range.
        Try("weight of port 7", [&] { mixer.SetInputWeight(7, 1.0f); });
        Try("disconnect of input 5", [&] { Handle::Disconnect(mixer, 5); });
        // The second input was moved under the third above, so it belongs to the subtree destroyed
        // here. The local handle is kept on purpose for the two checks that follow.
        third.Destroy();
        Log(Format("third destroyed: valid %s", TrueFalse(third.IsValid())));
        Try("stale handle", [&] { third.get_inputCount(); });
        // The untouched first input is checked last: a weight still at 0.25 shows that the failed
        // steps and the destruction left port 0 alone.
        Log(Format("first input valid %s, weight %.2f", TrueFalse(mixer.GetInput(0).IsValid()),
                   mixer.GetInputWeight(0)));
    }
};
} // namespace

std::vector<std::string>& GetPlayableProbeLog()
{
    static std::vector<std::string> log;
    return log;
}

void RegisterPlayableProbe(rt::Image* image)
{
    rt::ClassBuilder<PlayableProbe, TE::MonoBehaviour>(image, "Demo", "PlayableProbe",
                                                       rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(PlayableProbe, Run)
        .TORVO_RT_METHOD(PlayableProbe, Cast);
    // Registered without a base class of its own; the callbacks are exposed by name as methods.
    rt::ClassBuilder<TickingPlayable>(image, "Demo", "TickingPlayable")
        .TORVO_RT_METHOD(TickingPlayable, PrepareFrame)
        .TORVO_RT_METHOD(TickingPlayable, ProcessFrame)
        .TORVO_RT_METHOD(TickingPlayable, OnDestroy);
}
