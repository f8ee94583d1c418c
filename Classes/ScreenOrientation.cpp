/*
 * Translates orientation codes between the player settings, the engine and the platform's
 * interface, and converts and tests autorotation masks. The functions are pure and keep no state,
 * so order and thread do not matter.
 */
#include "Classes/ScreenOrientation.h"

int32_t EngineOrientationFromDefaultSetting(int32_t setting)
{
    switch (setting)
    {
    case kSettingPortraitUpsideDown:
        return kPortraitUpsideDown;
    case kSettingLandscapeRight:
        return kLandscapeRight;
    case kSettingLandscapeLeft:
        return kLandscapeLeft;
    case kSettingAutoRotation:
        return kAutoRotation;
    // Setting 0 also lands here: portrait is both a real setting and the fallback.
    default:
        return kPortrait;
    }
}

int32_t InterfaceOrientationFromEngine(int32_t engineOrientation)
{
    return engineOrientation >= kPortrait && engineOrientation <= kLandscapeRight ? engineOrientation : 0;
}

int32_t EngineOrientationFromInterface(int32_t interfaceOrientation)
{
    return interfaceOrientation >= 1 && interfaceOrientation <= 4 ? interfaceOrientation : 0;
}

uint32_t AutorotationMaskFromSettings(bool portrait, bool portraitUpsideDown, bool landscapeRight,
                                      bool landscapeLeft)
{
    return (portrait ? kAutorotatePortrait : 0u) | (portraitUpsideDown ? kAutorotatePortraitUpsideDown : 0u) |
           (landscapeRight ? kAutorotateLandscapeRight : 0u) |
           (landscapeLeft ? kAutorotateLandscapeLeft : 0u);
}

bool IsOrientationInAutorotationMask(uint32_t mask, int32_t o)
{
    // The range test must come first, as o = 0 would shift by -1. Orientation 3 tests bit 2, value
    // 4.
    return o >= kPortrait && o <= kLandscapeRight && (mask & (1u << (o - 1))) != 0;
}

uint32_t InterfaceOrientationMaskFromAutorotationMask(uint32_t mask)
{
    // Orientation o moves from bit o - 1 to bit o: landscape right, 8, becomes 16.
    return (mask & 0xFu) << 1;
}

bool IsPortraitOrientation(int32_t o)
{
    return o == kPortrait || o == kPortraitUpsideDown;
}

bool IsLandscapeOrientation(int32_t o)
{
    return o == kLandscapeLeft || o == kLandscapeRight;
}
