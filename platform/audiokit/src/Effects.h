// The kit's built-in effect units: low-pass and high-pass biquads, echo, distortion, chorus and the SFX
// reverb. Each is a unit description whose callbacks work on float32 frames with as many output as
// input channels; its parameters may change from the main thread while the mixer runs it.
#pragma once

#include "platform/audiokit/AudioKit.h"

namespace audiokit
{

// Fills `desc` with the description of the built-in effect `type` for a mix of `channels` channels at
// `rate` Hz and makes its state in `*plugindata` (freed by the description's release callback).
// FMOD_ERR_UNSUPPORTED for a type the kit has no effect for, FMOD_ERR_MEMORY when its state cannot be made.
FMOD_RESULT makeBuiltInEffect(FMOD_DSP_TYPE type, int rate, int channels, FMOD_DSP_DESCRIPTION* desc,
                              void** plugindata);

} // namespace audiokit
