#pragma once
// The built-in default font ("Arial.ttf" of the default resources) as the font code reaches it, and the
// writer of that font for the data builder.
#include <string>

namespace TextRenderingPrivate
{
class Font;

// The start-up installs the resolver of built-in fonts by name; without it there is no built-in font.
// Answers the resolver it replaces.
using BuiltinFontResolver = Font* (*)(const char* name);
BuiltinFontResolver SetBuiltinFontResolver(BuiltinFontResolver resolve);
// The built-in "Arial.ttf", or null.
Font* GetBuiltinDefaultFont();

// Where the default font's face file lives on this system (DejaVu Sans of fonts-dejavu-core).
extern const char* const kDefaultFontFacePath;
// Makes the font the built-in dynamic default font: the face file's bytes as its font data, size 16,
// the family name; false (font unchanged) when the file cannot be read.
bool MakeDefaultDynamicFont(Font& font, const std::string& facePath);
} // namespace TextRenderingPrivate
