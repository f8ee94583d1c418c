#pragma once
// The avatars of a sample ("avatar.N = name | humanoid | scale S"): a humanoid of the 24 human bones in a
// T-pose over the object whose animator names it ("OWNER.animator = CONTROLLER | avatar NAME"). Node 0 is
// that object; each bone is an object named after the bone below its parent bone ("Hips", "Hips/Spine",
// "Hips/LeftUpperLeg/LeftLowerLeg", ...), so the node IDs are the hashes of those paths. Every joint has
// identity frames, sign 1 and limits of 1 radian each way; "scale S" sets the human's scale (default 1).
// The avatar goes to the first scene's assets file in its stored form.
#include <map>
#include <string>

#include "tools/databuilder/ObjectFileBuild.h"

class Avatar;

// Makes each listed avatar in `to` and names it in `out`. Answers 0, or 2 once the line's problem is printed.
int WriteAvatars(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                 std::map<std::string, Avatar*>& out);
