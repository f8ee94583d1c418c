#pragma once
// Colour values of rich-text colour tags: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" or one of 22
// colour names (ASCII case ignored).
struct ColorRGBA32;

// out is first set to opaque white; false when the text is not a colour.
bool ParseColorString(const char* text, ColorRGBA32& out);
