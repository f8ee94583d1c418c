#pragma once
// Orientation codes and the one mapping between the three numberings that meet in the shell:
// - the engine's screen orientation: 0 unknown, 1 portrait, 2 portrait upside down, 3 landscape left,
//   4 landscape right (named as the device is held), 5 automatic rotation (requests only);
// - the platform's interface orientation: the same values, named as the interface turns (3 landscape
//   right, 4 landscape left); its mask bit is 1 << code;
// - the player settings' default orientation: 0 portrait, 1 portrait upside down, 2 landscape right,
//   3 landscape left (engine names), 4 automatic rotation.
// The engine's autorotation mask keeps orientation o in bit o - 1.
#include <cstdint>

enum ScreenOrientation : int32_t
{
    kScreenOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

enum DefaultScreenOrientationSetting : int32_t
{
    kSettingPortrait = 0,
    kSettingPortraitUpsideDown = 1,
    kSettingLandscapeRight = 2,
    kSettingLandscapeLeft = 3,
    kSettingAutoRotation = 4,
};

enum AutorotationMaskBits : uint32_t
{
    kAutorotatePortrait = 1,
    kAutorotatePortraitUpsideDown = 2,
    kAutorotateLandscapeLeft = 4,
    kAutorotateLandscapeRight = 8,
};

// The engine orientation the player settings' default orientation requests; unknown values give portrait.
int32_t EngineOrientationFromDefaultSetting(int32_t setting);
// Engine and platform interface orientations share their values: codes 1 to 4 map to themselves,
// anything else to 0 (unknown). Automatic rotation is not an interface orientation.
int32_t InterfaceOrientationFromEngine(int32_t engineOrientation);
int32_t EngineOrientationFromInterface(int32_t interfaceOrientation);
// The engine's autorotation mask from the four player-settings flags.
uint32_t AutorotationMaskFromSettings(bool portrait, bool portraitUpsideDown, bool landscapeRight,
                                      bool landscapeLeft);
// Whether engine orientation o (1 to 4) is allowed by an autorotation mask.
bool IsOrientationInAutorotationMask(uint32_t mask, int32_t o);
// The platform's interface-orientation mask (bit 1 << code) for an engine autorotation mask.
uint32_t InterfaceOrientationMaskFromAutorotationMask(uint32_t mask);
bool IsPortraitOrientation(int32_t o);
bool IsLandscapeOrientation(int32_t o);
