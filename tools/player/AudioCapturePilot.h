#pragma once
// The audio capture pilot (class Demo.AudioCapturePilot, the root of the audio capture bundle,
// samples/audiocapture.txt). Through the game's audio manager it places a blast in the world, asks for 21
// plain one-shots in one frame (the 21st is refused), asks for one clip twice 0.1 s apart (the second is
// held back by the throttle) and once more 0.2 s after (let through), and switches the sound off and on
// again while a hum loops (the listener's volume 0, then 1). Then it drives the music manager through the
// bus's mode changes (the menu's track, the level's mode twice, the second time with the time scale at 0
// for a second in the fade), sets the listener's volume to 0 for a moment, and speaks the driver's voice
// plain and then with copies of the driver's filters. Each step prints an "AudioCapturePilot:" line with
// its frame.

namespace rt
{
struct Image;
}

void RegisterAudioCapturePilot(rt::Image* image);
