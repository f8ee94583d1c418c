#pragma once
// The canvas probe of the canvas sample: on each canvas element it gives the element's canvas renderer a
// quad of its stored size, the canvas default material and its stored colour, through the script side of
// the canvas renderer, and reports what it fed.
namespace rt
{
struct Image;
}

// Adds the probe's class to the image (called by the demo scripts' registration).
void RegisterCanvasProbe(rt::Image* image);
