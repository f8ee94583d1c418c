#pragma once
// The audio capture pilot (class Demo.AudioCapturePilot, the root of the audio capture bundle,
// samples/audiocapture.txt). Through the game's audio manager it places a blast in the world, asks for 21
// plain one-shots in one frame (the 21st is refused), asks for one clip twice 0.1 s apart (the second is
// held back by the throttle) and once more 0.2 s after (let through), and switches the sound off and on
// again while a hum loops (the listener's volume 0, then 1). Each step prints an "AudioCapturePilot:" line with its frame.

namespace rt
{
struct Image;
}

void RegisterAudioCapturePilot(rt::Image* image);
