#pragma once
// The device's built-in shader value names for a test that runs without a device start-up: made as the
// start-up makes them, and given back at the end only when this scope made them.
#include "engine/gfx/BuiltinShaderParams.h"

struct BuiltinNamesScope
{
    bool made = FindBuiltinShaderParam(kBuiltinVector, "_Time") < 0;
    BuiltinNamesScope() { InitializeBuiltinShaderParamNames(); }
    ~BuiltinNamesScope()
    {
        if (made)
            CleanupBuiltinShaderParamNames();
    }
    BuiltinNamesScope(const BuiltinNamesScope&) = delete;
    BuiltinNamesScope& operator=(const BuiltinNamesScope&) = delete;
};
