#pragma once
// The network's test banner, served in test mode: a blue picture with a yellow border, diagonal stripes
// and the words "TEST AD", as RGBA rows (top first) and as a PNG.
#include <cstdint>
#include <vector>

namespace ads::torvoads
{
constexpr int kTestBannerWidth = 320;
constexpr int kTestBannerHeight = 180;
std::vector<uint8_t> TestBannerPixels();
std::vector<uint8_t> TestBannerPng();
} // namespace ads::torvoads
