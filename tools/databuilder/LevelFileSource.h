// The level files the data builder generates ("levelfile.N"): a ground line made by the game's terrain
// profile generator, written by the level writer as one terrain instance of the loader's first prefab.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GeneratedLevel
{
    std::string path;           // the text asset's resource path
    std::vector<uint8_t> bytes; // the level file
    int32_t pointCount = 0;     // of the ground line
    float lowest = 0, highest = 0;
};

// Reads "path | option | option ..." (the options as the builder's key table describes them) and
// generates the file; the problem as text, empty when generated. Needs the script runtime with the game's
// classes running.
std::string GenerateLevelFile(const std::string& text, GeneratedLevel& out);
