#pragma once
// The audio mixers of a sample ("audiomixer.N"), whose groups audio sources name as their output
// ("output Mixer/Group"). A line is "name | option | option ...":
//   "group NAME [PARENT]"   a group, under PARENT (an earlier group; the first group, the mixer's top,
//                           has none, and a group without one goes under the top);
//   "snapshot NAME"         a snapshot, every group at 0 dB and pitch 1 unless set; the first is the start
//                           unless "start" names another;
//   "volume SNAPSHOT GROUP DB", "pitch SNAPSHOT GROUP P"   a group's value in a snapshot;
//   "transition SNAPSHOT linear|smooth|squared|root|atstart|atend"   how values move toward the snapshot;
//   "start SNAPSHOT", "suspend DB" (the level below which a silent mixer stops processing), "nosuspend",
//   "unscaled" (transitions run on the unscaled clock).
// The mixer, its groups and snapshots go to the first scene's assets file, with its constant data.
#include <map>
#include <string>

#include "tools/databuilder/ObjectFileBuild.h"

class AudioMixerGroup;

// Makes each listed mixer in `to` and names its groups in `groups` as "Mixer/Group". Answers 0, or 2
// once the line's problem is printed.
int WriteAudioMixers(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                     std::map<std::string, AudioMixerGroup*>& groups);
