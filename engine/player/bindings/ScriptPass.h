#pragma once
// The pass a script last applied with Material.SetPass, read by the immediate mesh draws of Graphics.
#include "engine/gfx/GfxDeviceTypes.h"

namespace bindings
{
struct ScriptPassState
{
    bool applied = false;
    ShaderChannelsRecord channels;
};

ScriptPassState& CurrentScriptPass();
} // namespace bindings
