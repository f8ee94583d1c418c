#pragma once
// Animation clips from a sample's text: "clip.N = name | legacy|muscle | rate R | wrap MODE", its curves
// "clip.N.curves" and its events "clip.N.events". The clip is filled in place; the engine's own writer
// then stores it like any other object of the assets file.
#include <string>

#include "tools/databuilder/SampleFieldValues.h"

#include <functional>
#include <map>

class Animation;
class AnimationClip;
class Animator;
class Avatar;
class AnimatorController;
class MonoBehaviour;

// The line a problem lies in.
enum class SampleClipLine
{
    kHead,
    kCurves,
    kEvents,
};

// Fills `clip` from the three lines (curves and events may be empty). Answers the problem as text (empty
// when built) and, with it, the line it lies in.
//
// Curves, separated by ";": "KIND PATH [ATTRIBUTE CLASSID] : KEY, KEY, ...". A legacy clip takes the six
// kinds of its own curves: "position", "euler" and "scale" (keys "t x y z"; "KIND PATH linear" for
// straight lines between the keys), "rotation" (keys
// "t x y z w"), "float PATH ATTRIBUTE CLASSID" (keys "t v") and "pptr PATH ATTRIBUTE CLASSID" (keys
// "t @Name"). A muscle clip takes "streamed" (keys "t v", flat slopes), "dense" (one sample a frame at
// the clip's rate, "v") and "constant" (one "v"), each "KIND PATH ATTRIBUTE CLASSID", bound to the path's
// hash; with class 95 an ATTRIBUTE that names an animator value ("MotionT.z") or its slot ("#42") makes
// the muscle curve of that value. Events,
// separated by ";": "time function [string [float [int]]]", "-" for an empty string. The head's option
// "former 4" or "former 5" asks for the clip to be stored in the layout of that older clip version (its
// number goes to `formerVersion`, else 0).
std::string BuildSampleClip(const std::string& head, const std::string& curves, const std::string& events,
                            const SampleReferenceLookup& lookup, AnimationClip& clip, SampleClipLine* where,
                            int32_t* formerVersion = nullptr);

// Fills a legacy animation component from "OWNER.animation = CLIP [CLIP...] | auto | wrap MODE |
// cull always|visible | physics": the clips by their "clip.N" names (the first is the default clip),
// play on load only with "auto", the wrap mode of clips that have none, culling by the renderers with
// "visible", the fixed-step update with "physics". Answers the problem as text (empty when built).
std::string BuildSampleAnimation(const std::string& value, const std::map<std::string, AnimationClip*>& clips,
                                 Animation& animation);

// The line of a controller a problem lies in.
enum class SampleControllerLine
{
    kHead,
    kLayers,
    kStates,
    kTransitions,
    kSelectors,
};

// Fills an animator controller from "controller.N = name | PARAMETER TYPE [DEFAULT] | ..." (TYPE float,
// int, bool or trigger; DEFAULT a number, or true/false), "controller.N.layers = NAME [additive] [weight
// W] ; ..." (one layer "Base Layer" when empty), "controller.N.states = [LAYER.]STATE clip CLIP | blend
// PARAMETER CLIP@T CLIP@T... [speed S] [loop] ; ..." (a layer's first state is its default; the clips
// by their "clip.N" names, muscle clips only) and "controller.N.transitions = [LAYER.]FROM|any -> TO
// [when CONDITION [and CONDITION]...] [duration D] [offset O] [exit T] [fixed] [interrupt SOURCE] ; ...",
// a CONDITION "P" (a trigger or a true bool), "!P" (a false bool), or "P > V", "P < V", "P == V", "P != V",
// SOURCE none, source, destination, source-destination or destination-source (the states whose
// transitions may interrupt it), and "controller.N.selectors = [LAYER.]SELECTOR -> STATE [when CONDITION
// [and CONDITION]...] ; ..." the routes of entry selectors in their order (a transition's TO may name a
// selector: the first route whose conditions pass picks the state). Answers the problem as text (empty
// when built) and the line it lies in.
std::string BuildSampleController(const std::string& head, const std::string& layers, const std::string& states,
                                  const std::string& transitions, const std::string& selectors,
                                  const std::map<std::string, AnimationClip*>& clips, AnimatorController& controller,
                                  SampleControllerLine* where);

// Puts state machine behaviours on the states of a built controller from "controller.N.behaviours =
// [LAYER.]STATE Namespace.Class ; ...": one behaviour instance per entry, made by `make` (null when the
// sample has no such state machine behaviour class), in the order listed; a state may carry several.
// Answers the problem as text (empty when attached).
std::string AttachSampleBehaviours(const std::string& text, AnimatorController& controller,
                                   const std::function<MonoBehaviour*(const std::string& nameSpace,
                                                                      const std::string& className)>& make);

// Fills an animator from "OWNER.animator = CONTROLLER | cull always|transforms|all | physics | optimized |
// avatar NAME": the controller by its "controller.N" name; while its renderers are invisible it animates
// always, skips its writes ("transforms") or skips everything ("all"); "physics" runs it in the fixed steps;
// "optimized" keeps no transform hierarchy (the animator writes no transforms and skinned meshes below it
// take their bones from its skeleton); "avatar NAME" maps it through an "avatar.N". Answers the problem as
// text (empty when built).
std::string BuildSampleAnimator(const std::string& value,
                                const std::map<std::string, AnimatorController*>& controllers,
                                const std::map<std::string, Avatar*>& avatars, Animator& animator);
