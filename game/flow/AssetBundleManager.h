// The asset-bundle catalogue, as far as the progress upgrade needs it: a request that the catalogue
// discard its downloaded copies at its next start.
#pragma once

#include "platform/runtime/Corlib.h"

struct AssetBundleManager : rt::Object
{
    static inline bool s_resetRequested = false;

    static void RequestReset() { s_resetRequested = true; }
};
