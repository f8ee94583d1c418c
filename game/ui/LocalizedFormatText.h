// A text mesh whose text is a localised format filled with a value its owner supplies (a counter, a price,
// a time), in the current language's font and sizes and following language changes; the native form of
// the integer-and-flag event payload; and a piecewise-linear curve.
#pragma once

#include "engine/scripting/api/math/Vector2.h"
#include "game/core/Events.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct TextMesh;
}

struct FormatValueProvider : rt::TypedDelegate<rt::String*()>
{
};

struct LocalizedFormatText : rt::Object
{
    TorvoEngine::TextMesh* m_textMesh;
    rt::String* m_key;
    rt::String* m_format;
    float m_baseCharacterSize;
    float m_baseLineSpacing;
    FormatValueProvider* m_valueProvider;
    bool m_listening;

    // The mesh's text becomes the key; the language is applied and the text updated; language changes are
    // followed from now on.
    void Ctor(TorvoEngine::TextMesh* mesh);
    void Finalize();
    FormatValueProvider* get_ValueProvider() { return m_valueProvider; }
    void set_ValueProvider(FormatValueProvider* provider) { m_valueProvider = provider; }
    TorvoEngine::TextMesh* get_TextMesh() { return m_textMesh; }
    // The format with the provider's value (nothing without a provider).
    void UpdateText();
    // The key's entry and font in the language (null: the current one); sizes from the authored ones.
    void ApplyLanguage(rt::String* language);
    void OnLanguageChanged(LanguageChangedEvent);
    void Dispose();
};

// The integer-and-flag payload as native code holds it: the integer, then the flag widened to 32 bits.
namespace game
{
struct NativeIntFlagPair
{
    int32_t value;
    int32_t flag;
};
static_assert(sizeof(NativeIntFlagPair) == 8);
inline NativeIntFlagPair ToNative(IntFlagPair pair)
{
    return NativeIntFlagPair{pair.m_value, pair.m_flag ? 1 : 0};
}
inline IntFlagPair FromNative(NativeIntFlagPair native)
{
    return IntFlagPair{native.value, native.flag != 0};
}
} // namespace game

// Points (x, y) in increasing x; Evaluate interpolates linearly between neighbours and holds the end values.
struct LinearCurve : rt::Object
{
    rt::List<TorvoEngine::Vector2>* m_points;

    void Ctor();
    void AddPoint(float x, float y);
    float Evaluate(float x);
};

void RegisterLocalizedFormatClasses(rt::Image* image);
