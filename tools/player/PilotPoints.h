#pragma once
// Where the pilots' scripted touches land: points of the key window (y growing downwards), which the
// headless back end and the window's mouse both take, over the engine's screen pixels and world points.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scripting/api/math/Vector3.h"
#include "platform/appkit/UIKit.h"

namespace pilot
{
// Points of the key window per pixel of the engine's screen: the headless screen has two pixels a point,
// and a turned screen turns the window with it. Without a key window, the main screen's.
double PointsPerPixel();
// The key window's point over a world point seen through the main camera; false without a main camera.
bool ViewPointOf(TorvoEngine::Vector3 world, ak::Point* point);
// A point as the touch scripts write it ("x y", three decimals).
std::string PointText(const ak::Point& p);
// The refresh after the pilot back end's current one (1 without a back end): where a script starts.
uint64_t NextPilotRefresh();
// Hands the touch script to the pilot back end; a script it refuses is printed after the pilot's name.
void AddPilotScript(const char* pilotName, const std::string& steps);
// A PNG of 32 x 5 RGB pixels (a stored, uncompressed deflate block with the chunks' CRCs): the creative
// the pilots hand the ads network.
std::vector<uint8_t> SmallPng();
} // namespace pilot
