#pragma once
// The engine side of super-sized screenshots: each tile renders the frame again with every camera's
// projection shifted by the tile's sub-pixel offset, with the textures' mip biases lowered and anisotropic
// filtering raised for the capture; the end restores what the beginning changed.
#include <cstdint>

void BeginScreenshotTiles(int superSize);
void RenderScreenshotTile(int column, int row, int superSize);
void EndScreenshotTiles();
// Makes the three steps the capture's tile renderer (the shell's display services install it).
void InstallScreenshotTileRenderer();
