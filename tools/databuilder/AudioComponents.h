#pragma once
// The audio components of a sample's scripted and prefab objects: "audiosource = ..." (an audio source
// playing an "audioclip.N" clip, its output a group of an "audiomixer.N"), "audiolistener = ..." and
// "audiofilter = TYPE | ..." (a low-pass, high-pass, echo, distortion, chorus or reverb filter).
#include <optional>
#include <string>

#include "tools/databuilder/ObjectComponents.h"

std::optional<std::string> WriteAudioComponent(const ComponentLine& sampleLine,
                                               const ObjectComponentSources& from);
