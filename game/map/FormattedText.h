// A text mesh whose first text is a format: its text is the format filled with a provider's text, set
// again at once when the provider is given, on Refresh and on each language change, until Dispose.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Events.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine
{
struct TextMesh;
} // namespace TorvoEngine

struct TextProvider : rt::TypedDelegate<rt::String*()>
{
};

struct FormattedText : rt::Object
{
    TorvoEngine::TextMesh* m_textMesh;
    rt::String* m_format;
    TextProvider* m_provider;
    bool m_listening;

    void Ctor(TorvoEngine::TextMesh* mesh);
    void set_Provider(TextProvider* provider);
    void Refresh();
    TorvoEngine::TextMesh* get_TextMesh() { return m_textMesh; }
    void Dispose();
    void OnLanguageChanged(LanguageChangedEvent) { Refresh(); }

    static void RegisterClass(rt::Image* image);
};
