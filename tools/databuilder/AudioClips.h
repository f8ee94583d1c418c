#pragma once
// The audio clips of a sample ("audioclip.N", the sounds of SampleSounds.h), which the audio sources and
// fields may name.
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/utilities/DynamicArray.h"
#include "tools/databuilder/ObjectFileBuild.h"

class AudioClip;

// Makes each listed clip in `to` and names it in `out`; the clips' sounds go one after the other into
// `sceneResource`, the scene's resource file (each from a 16-byte boundary). Answers 0, or 2 once the
// line's problem is printed.
int WriteAudioClips(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                    std::map<std::string, AudioClip*>& out, dynamic_array<uint8_t>& sceneResource);
