#pragma once
// Demo.PlayableProbe: script code handed the handle of a native mixer over three inputs. Its static `Run`
// moves the second input under the third, weights the mixer's ports, tries a cycle, a weight on a bad
// port and a disconnect of input 5, destroys the third input's subtree and uses its stale handle; each
// step's answer (or the text of the exception it raised) goes to the probe's log. Its static `Cast` casts
// two handles to Demo.TickingPlayable, a playable class of script code whose callbacks log what the
// director's walks give them.
#include <string>
#include <vector>

namespace rt
{
struct Image;
}

void RegisterPlayableProbe(rt::Image* image);
std::vector<std::string>& GetPlayableProbeLog();
