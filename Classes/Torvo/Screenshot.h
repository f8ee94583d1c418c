#pragma once
// Screenshots of the main display: a script or the player requests one, the present of the next frame
// captures the shown buffer, and a writer thread stores it as a PNG.
#include <cstdint>
#include <functional>
#include <string>

#include "Classes/Torvo/ScreenshotWriter.h"

// Asks for a screenshot of the next presented frame, stored at path; superSize above 1 renders the frame
// that many times larger in tiles.
void RequestScreenshot(const std::string& path, int superSize);
bool IsScreenshotPending();
// Reads the bound read framebuffer (the frame about to be shown) and hands it to the writer. A tile
// rendered for a super-sized capture is read after bindForRead (null: nothing) has made the frame's
// buffer the read framebuffer again.
void CaptureScreenshotNow(const std::function<void()>& bindForRead = {});

// Super-sized captures render the frame again for each of the n x n tiles, with the cameras' projections
// shifted by the tile's sub-pixel offset; the renderer of those tiles is the engine's (null: each tile
// reads the frame as it stands, which makes a plain n-times enlargement).
struct ScreenshotTileRenderer
{
    void (*begin)(int superSize) = nullptr; // remember cameras, biases, sRGB write; raise the biases
    void (*renderTile)(int column, int row, int superSize) = nullptr;
    void (*end)() = nullptr; // restore everything begin changed (also after a failure)
};
void SetScreenshotTileRenderer(const ScreenshotTileRenderer& renderer);
// Tile pixel (x, y) of an n x n capture goes to result pixel (x * n + column, y * n + row); rows top first.
void InterleaveScreenshotTile(const uint8_t* tile, int width, int height, int column, int row, int superSize,
                              uint8_t* result);
