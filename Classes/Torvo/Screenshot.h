#pragma once
// Screenshots of the main display: a script or the player requests one, the present of the next frame
// captures the shown buffer, and a writer thread stores it as a PNG.
#include <string>

// Asks for a screenshot of the next presented frame, stored at path; superSize above 1 renders the frame
// that many times larger in tiles.
void RequestScreenshot(const std::string& path, int superSize);
bool IsScreenshotPending();
// Reads the bound read framebuffer (the frame about to be shown) and hands it to the writer.
void CaptureScreenshotNow();
// Waits until the writer has stored every captured shot.
void WaitForScreenshotWriter();
