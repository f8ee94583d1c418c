/*
 * Turns the numbered clip and controller lines of a sample into objects of the file being built,
 * and indexes them by name. WriteClips has to run first, because WriteControllers passes the
 * finished clip map to BuildSampleController for each controller. Both walk their numbers upwards
 * and stop at the first bad line, print it with its place and answer 2. Objects added before that
 * point stay in `to`, so after a 2 its content is incomplete.
 */
#include "tools/databuilder/AnimationAssets.h"

#include <cstdio>

#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "tools/databuilder/SampleClips.h"
#include "tools/databuilder/SampleKeys.h"

int WriteClips(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
               const SampleReferenceLookup& lookup, std::map<std::string, AnimationClip*>& clips,
               std::map<int64_t, int32_t>& formerClips)
{
    // Numbers start at 1 and may have gaps: a number with no text at all is skipped rather than
    // ending the list. Lines numbered above kClipCount are not looked at.
    for (int i = 1; i <= kClipCount; ++i)
    {
        const std::string key = "clip." + std::to_string(i);
        const std::string head = Get(sample, key.c_str());
        const std::string curves = Get(sample, (key + ".curves").c_str());
        const std::string events = Get(sample, (key + ".events").c_str());
        if (head.empty())
        {
            if (curves.empty() && events.empty())
                continue;
            // Names the line that is present: with only events the place is "clip.N.events", while
            // with curves, or with both, it is "clip.N.curves".
            std::fprintf(stderr, "torvo_databuilder: %s: curves or events of no clip\n",
                         PlaceOf(key + (curves.empty() ? ".events" : ".curves")).c_str());
            return 2;
        }
        AnimationClip* clip = AddFileObject<AnimationClip>(to);
        // Read straight after the clip is added, while it is still the last entry of `to.objects`;
        // adding another object in between would give the wrong ID.
        const int64_t clipPathID = to.objects->back().pathID;
        SampleClipLine where = SampleClipLine::kHead;
        int32_t formerVersion = 0;
        std::string problem =
            BuildSampleClip(head, curves, events, lookup, *clip, &where, &formerVersion);
        if (formerVersion != 0)
            formerClips[clipPathID] = formerVersion;
        // The name is known only once the clip is built, so duplicates are looked for here, and
        // only if the build reported nothing, which keeps its message. If clip.1 and clip.3 share
        // a name, clip.3 is the one reported.
        if (problem.empty() && clips.count(clip->GetName()) != 0)
        {
            problem = std::string("a clip \"") + clip->GetName() + "\" is listed twice";
            where = SampleClipLine::kHead;
        }
        if (!problem.empty())
        {
            // `where` selects which of the clip's three lines the message points to; anything but
            // curves or events means the head line.
            const std::string line = where == SampleClipLine::kCurves   ? key + ".curves"
                                     : where == SampleClipLine::kEvents ? key + ".events"
                                                                        : key;
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(line).c_str(), problem.c_str());
            return 2;
        }
        clips[clip->GetName()] = clip;
    }
    return 0;
}

int WriteControllers(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                     const std::map<std::string, AnimationClip*>& clips, const ListedScript& listedScript,
                     std::map<std::string, AnimatorController*>& controllers)
{
    for (int i = 1; i <= kControllerCount; ++i)
    {
        const std::string key = "controller." + std::to_string(i);
        const std::string head = Get(sample, key.c_str());
        const std::string layers = Get(sample, (key + ".layers").c_str());
        const std::string states = Get(sample, (key + ".states").c_str());
        const std::string transitions = Get(sample, (key + ".transitions").c_str());
        const std::string selectors = Get(sample, (key + ".selectors").c_str());
        const std::string behaviours = Get(sample, (key + ".behaviours").c_str());
        if (head.empty())
        {
            if (layers.empty() && states.empty() && transitions.empty() && selectors.empty() && behaviours.empty())
                continue;
            // The first non-empty text, in the order of this chain, gives the place: states and
            // selectors without a head are reported at "controller.N.states".
            std::fprintf(stderr, "torvo_databuilder: %s: layers, states or transitions of no controller\n",
                         PlaceOf(key + (!layers.empty()        ? ".layers"
                                        : !states.empty()      ? ".states"
                                        : !transitions.empty() ? ".transitions"
                                        : !selectors.empty()   ? ".selectors"
                                                               : ".behaviours"))
                             .c_str());
            return 2;
        }
        AnimatorController* controller = AddFileObject<AnimatorController>(to);
        SampleControllerLine where = SampleControllerLine::kHead;
        std::string problem =
            BuildSampleController(head, layers, states, transitions, selectors, clips, *controller, &where);
        if (problem.empty() && controllers.count(controller->GetName()) != 0)
            problem = std::string("a controller \"") + controller->GetName() + "\" is listed twice";
        if (!problem.empty())
        {
            // Indexed by the value of `where`, so the suffixes must keep the order of
            // SampleControllerLine. Behaviours have no entry because their problems are printed
            // separately below.
            const char* const kLines[] = {"", ".layers", ".states", ".transitions", ".selectors"};
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key + kLines[int(where)]).c_str(),
                         problem.c_str());
            return 2;
        }
        // The behaviours live in the controller's file, each running a listed script class derived from
        // StateMachineBehaviour; the controller playables make their own copies.
        if (!behaviours.empty())
        {
            // Looked up only for a controller that has behaviours. If the class is not found,
            // `base` is null and the callback below refuses every script.
            const ScriptingClassPtr base = Scripting::ClassFromName("TorvoEngine", "StateMachineBehaviour");
            problem = AttachSampleBehaviours(
                behaviours, *controller,
                [&](const std::string& nameSpace, const std::string& className) -> MonoBehaviour*
                {
                    MonoScript* script = listedScript(nameSpace, className);
                    // The null tests come first because the subclass test reads the script. The
                    // behaviour object is added only after all three pass, so a refused class
                    // leaves no stray object in the file.
                    if (script == nullptr || base == nullptr ||
                        !Scripting::ClassIsSubclassOf(script->GetScriptClass(), base))
                        return nullptr;
                    MonoBehaviour* behaviour = AddFileObject<MonoBehaviour>(to);
                    behaviour->SetScript(PPtr<MonoScript>(script));
                    return behaviour;
                });
            if (!problem.empty())
            {
                std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key + ".behaviours").c_str(),
                             problem.c_str());
                return 2;
            }
        }
        // Entered last, once the behaviours are attached too, so the map holds only controllers
        // that were completed.
        controllers[controller->GetName()] = controller;
    }
    return 0;
}
