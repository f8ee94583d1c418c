/*
 * Answers the engine's font queries through fontconfig. FindSystemFont first checks that the
 * family is really installed, then asks for the closest style and accepts the match only if it
 * still belongs to that family. InstallSystemFontLookup wraps this in the engine's lookup
 * structure together with the fallback names. One mutex covers all fontconfig work, including the
 * one-time loading.
 */
#include "Classes/SystemFont.h"

#include "Classes/FileSystemPaths.h"
#include "engine/text/FontFaces.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
std::mutex g_FontMutex;

// The font configuration is loaded once and released at exit.
bool InitFontconfig()
{
    // The static runs its initialiser once and keeps the answer, so a failed FcInit is not tried
    // again. FcFini is registered only after success.
    static const bool ready = []
    {
        if (!FcInit())
            return false;
        std::atexit([] { FcFini(); });
        return true;
    }();
    return ready;
}

// Family names compare without regard to case, as the font system names them loosely.
bool SameFamily(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && FcStrCmpIgnoreCase((const FcChar8*)a, (const FcChar8*)b) == 0;
}

// Whether the family is installed under this exact name (not merely reached through a substitution).
bool FamilyInstalled(const char* family)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    // FcFontList lists only fonts that fit the pattern and applies no substitution, whereas
    // FcFontMatch may answer with another family.
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    const bool found = set != nullptr && set->nfont > 0;
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

// Reads the first value of the property; a missing one gives an empty string. The characters
// belong to the pattern, so this must run before the pattern is destroyed.
EngineString StringOf(FcPattern* p, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, object, 0, &value) != FcResultMatch || value == nullptr)
        return EngineString();
    return EngineString((const char*)value);
}
} // namespace

SystemFontInfo FindSystemFont(const char* familyName, bool bold, int italicTrait)
{
    SystemFontInfo info;
    if (familyName == nullptr || familyName[0] == '\0')
        return info;
    // Taken before InitFontconfig so that loading and queries are serialised alike. An empty
    // family name returns earlier without locking.
    std::lock_guard<std::mutex> lock(g_FontMutex);
    if (!InitFontconfig() || !FamilyInstalled(familyName))
        return info;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)familyName);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (italicTrait & 1) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch expects both substitution steps to have been applied to the pattern first.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return info;
    FcChar8* family = nullptr;
    // Substitution can still lead to a different family, and then info stays empty. Only the first
    // family name of the match is compared.
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        SameFamily((const char*)family, familyName))
    {
        info.fontName = StringOf(match, FC_POSTSCRIPT_NAME);
        info.familyName = StringOf(match, FC_FAMILY);
        info.styleName = StringOf(match, FC_STYLE);
        EngineString path = StringOf(match, FC_FILE);
        // A longer path is left empty while the names and style flags are still filled in.
        if (path.size() <= 256)
            info.path = path;
        // These values stand when the match carries no weight or slant. The flags describe the
        // font found, not the request: asking for bold in a family with only a regular face gives
        // bold = false. Weights above bold count as bold, and oblique counts as italic.
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        info.bold = weight >= FC_WEIGHT_BOLD;
        info.italic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return info;
}

const char* const* GetFallbackFontNames()
{
    return SystemFallbackFontNames();
}

void InstallSystemFontLookup()
{
    TextRenderingPrivate::SystemFontLookup lookup;
    lookup.find = [](const char* family, bool bold, bool italic)
    {
        // Italic becomes bit 0, the only bit of italicTrait that FindSystemFont reads.
        const SystemFontInfo info = FindSystemFont(family, bold, italic ? 1 : 0);
        TextRenderingPrivate::SystemFontMatch match;
        match.familyName = info.familyName.c_str();
        match.path = info.path.c_str();
        match.bold = info.bold;
        match.italic = info.italic;
        return match;
    };
    lookup.fallbackNames = &GetFallbackFontNames;
    TextRenderingPrivate::SetSystemFontLookup(lookup);
}
