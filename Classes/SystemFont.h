#pragma once
// System font lookup for the font system: the installed font file of a family and style, and the fallback
// family names.
#include "engine/core/utilities/EngineString.h"

struct SystemFontInfo
{
    EngineString fontName; // the matched font's PostScript-style name
    EngineString familyName;
    EngineString styleName;
    EngineString path; // the font file, at most 256 bytes; empty when unknown
    bool bold = false;
    bool italic = false;
};

// The installed font of this family closest to the style (bold; italicTrait 1 for italic); every field
// empty when the family is not installed.
SystemFontInfo FindSystemFont(const char* familyName, bool bold, int italicTrait);
// The platform's fallback family names, ending with a null entry.
const char* const* GetFallbackFontNames();
// Hands the lookup and the fallback names to the engine's font faces (at the shell's pre-initialisation).
void InstallSystemFontLookup();
