#pragma once
// The pass a script last applied with Material.SetPass, read by the immediate mesh draws of Graphics.
#include "engine/gfx/GfxDeviceTypes.h"

namespace bindings
{
struct ScriptPassState
{
    // Instance ID of the shader whose pass was applied last, 0 for none.
    int32_t shaderID = 0;
    ShaderChannelsRecord channels;
};

ScriptPassState& CurrentScriptPass();
} // namespace bindings
