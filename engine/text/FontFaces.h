#pragma once
// Font faces: the font library (FreeType over the engine allocator), each font's cache of open faces by
// (family, style), the process-wide index of installed fonts, the fallback family names and the lookup
// of a face that can draw a character. FreeType types stay inside FontFaces.cpp.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/utilities/EngineString.h"
#include "engine/objects/PPtr.h"

namespace TextRenderingPrivate
{
class Font;

typedef std::pair<std::string, int32_t> FontFaceKey;

class FontFaceCache
{
public:
    ~FontFaceCache() { CloseAll(); }
    // The face of the key: found (possibly null, a failed open) or not.
    bool Lookup(const FontFaceKey& key, void*& face) const;
    void Store(const FontFaceKey& key, void* face);
    bool Empty() const { return m_Faces.empty(); }
    void CloseAll();
    // The face this cache held for a family and style when last asked (null when it was not asked or the
    // cache changed since): glyph after glyph the first family name is looked up again and again.
    void* RememberedFace(const char* family, size_t length, int32_t style) const;
    void RememberFace(const std::string& family, int32_t style, void* face) const;

private:
    std::map<FontFaceKey, void*> m_Faces;
    struct Remembered
    {
        std::string family;
        int32_t style = 0;
        void* face = nullptr;
    };
    mutable Remembered m_Remembered;
};

// The installed font of a family and style (as the device's font service answers).
struct SystemFontMatch
{
    std::string familyName;
    std::string path;
    bool bold = false;
    bool italic = false;
};
// The device font service: the shell installs it at start-up; without it no installed font is found.
struct SystemFontLookup
{
    SystemFontMatch (*find)(const char* familyName, bool bold, bool italic) = nullptr;
    // The platform's fallback family names, ending with a null entry (or null).
    const char* const* (*fallbackNames)() = nullptr;
};
void SetSystemFontLookup(const SystemFontLookup& lookup);

// The process-wide fallback family names (filled on first use).
const std::vector<std::string>& GetFallbackFontNames();

// The face (a FreeType face handle) that draws the character, or null.
void* FindFaceForCharacter(FontFaceCache& cache, const std::vector<EngineString>& names,
                           const std::vector<PPtr<Font>>& fallbacks, int32_t style, uint32_t character);
bool ComputeFontMetrics(FontFaceCache& cache, const std::vector<EngineString>& names, int32_t pixelSize,
                        const std::vector<PPtr<Font>>& fallbacks, float& ascent, float& lineSpacing);
// The family name of a face found above (empty for null).
std::string FaceFamilyName(void* face);
void DestroySystemFontIndex();

// True while the font library is up.
bool IsFontLibraryRunning();
} // namespace TextRenderingPrivate

// The Font class's initialisation (font library start, fallback names, field rename) and clean-up.
void InitializeFontClass();
void CleanupFontClass();
// The font library start and stop, exposed so a failed start can be checked.
int32_t TorvoFontLibraryStart();
void TorvoFontLibraryStop();
// A test hook: the next start fails as if the allocator had no memory.
void SetFontLibraryStartFailureForTests(bool fail);
