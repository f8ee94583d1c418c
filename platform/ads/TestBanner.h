#pragma once
// The network's test pictures, served in test mode, as RGBA rows (top first) and as PNGs of 320 x 180:
// the test banner, blue with a yellow border, diagonal stripes and the words "TEST AD"; and the picture a
// test video shows while it plays, the same in purple with the words "TEST VIDEO".
#include <cstdint>
#include <vector>

namespace ads::torvoads
{
constexpr int kTestBannerWidth = 320;
constexpr int kTestBannerHeight = 180;
std::vector<uint8_t> TestBannerPixels();
std::vector<uint8_t> TestBannerPng();
std::vector<uint8_t> TestVideoPixels();
std::vector<uint8_t> TestVideoPng();
} // namespace ads::torvoads
