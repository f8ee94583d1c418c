#pragma once
// The animation assets of the first scene: the clips ("clip.N" with its ".curves" and ".events", as
// SampleClips.h describes them), whose object curves refer to the scene's objects and assets, and the
// animator controllers over them ("controller.N" with its layers, states, transitions, selectors and
// state machine behaviours). Each stage answers 0, or 2 once the line's problem is printed.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "tools/databuilder/ObjectFileBuild.h"
#include "tools/databuilder/SampleFieldValues.h"

class AnimationClip;
class AnimatorController;
class MonoScript;

// The sample's script asset of a class, made when first asked for; null for a class the sample has not.
using ListedScript = std::function<MonoScript*(const std::string& nameSpace, const std::string& className)>;

// The clips in `to`, by name in `clips`; "@Name" in their curves through `lookup`. A clip stored in an older
// version's layout is listed in `formerClips` (path ID to version): the file then carries type trees.
int WriteClips(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
               const SampleReferenceLookup& lookup, std::map<std::string, AnimationClip*>& clips,
               std::map<int64_t, int32_t>& formerClips);

// The controllers in `to`, by name in `controllers`; their behaviours, in the same file, run the script
// classes `listedScript` finds.
int WriteControllers(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                     const std::map<std::string, AnimationClip*>& clips, const ListedScript& listedScript,
                     std::map<std::string, AnimatorController*>& controllers);
