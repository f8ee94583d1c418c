#pragma once
// The realtime GI sample's probe: binds the GI atlas texture to the GI surfaces' materials, waits each
// frame for the solve the frame's GI update queued (so the frame count fixes the image), prints the
// atlas's decoded wall and floor values at frame 20 (and the wall's two sides again at frame 100) and, from
// frame 60 on, swings the scene's light along the wall.
namespace rt
{
struct Image;
}

void RegisterGIProbe(rt::Image* image);
