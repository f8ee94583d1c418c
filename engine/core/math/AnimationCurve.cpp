/*
 * Maps wrap modes between script numbers and stored ones; unknown values fall to clamp, so the
 * trip can lose information: script 1 is stored as 2 and returns as 8.
 */
#include "engine/core/math/AnimationCurve.h"

int CurveWrapModeFromScript(int scriptMode)
{
    switch (scriptMode)
    {
    case 0:
        return kCurveWrapDefault;
    case 2:
        return kCurveWrapRepeat;
    case 4:
        return kCurveWrapPingPong;
    default: // once, clamp forever and unknown values clamp
        return kCurveWrapClamp;
    }
}

int CurveWrapModeToScript(int storedMode)
{
    switch (storedMode)
    {
    case kCurveWrapPingPong:
        return 4;
    case kCurveWrapRepeat:
        return 2;
    case kCurveWrapDefault:
        return 0;
    default:
        return 8;
    }
}
