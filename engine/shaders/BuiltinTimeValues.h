#pragma once
// The built-in time and colour-space vectors ("_Time", "_SinTime", "_CosTime", "_PiTime",
// "torvo_DeltaTime", "torvo_ColorSpaceGrey", "torvo_ColorSpaceDouble", "torvo_ColorSpaceLuminance",
// "torvo_ColorSpaceDielectricSpec") in the device's built-in vector table.
class GfxDevice;

namespace Tintwork
{
// A negative time reads the current time of the shader host (0 without a host). The deltas come from the
// host, clamped to 0.005 .. 0.2; the colour space too.
void SetBuiltinTimeAndColorSpaceValues(float time, GfxDevice& device);
} // namespace Tintwork
