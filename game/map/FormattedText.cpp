/*
 * Fills a text mesh's own first text with the result of a callback. The constructor keeps that
 * text as the format and starts listening for language changes. The provider setter and the event
 * handler both end in Refresh, which does nothing until mesh, format and provider are all present.
 */
#include "game/map/FormattedText.h"

#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

void FormattedText::Ctor(TE::TextMesh* mesh)
{
    m_textMesh = mesh;
    // Read before the first Refresh can overwrite it: afterwards the mesh holds the filled text
    // and the place for the value is gone.
    m_format = TE::Object::op_Implicit(mesh) ? mesh->get_text() : nullptr;
    EventManager::AddListener<LanguageChangedEvent>(
        EventManager::Handler<LanguageChangedEvent, &FormattedText::OnLanguageChanged>(this));
    m_listening = true;
    Refresh();
}

void FormattedText::set_Provider(TextProvider* provider)
{
    m_provider = provider;
    Refresh();
}

void FormattedText::Refresh()
{
    if (!TE::Object::op_Implicit(m_textMesh) || m_format == nullptr || m_provider == nullptr)
        return;
    m_textMesh->set_text(rt::StringFormat(m_format, {m_provider->Invoke()}, true));
}

void FormattedText::Dispose()
{
    // A second call ends here. Refresh and set_Provider still work after Dispose; just the
    // language event stops.
    if (!m_listening)
        return;
    EventManager::RemoveListener<LanguageChangedEvent>(
        EventManager::Handler<LanguageChangedEvent, &FormattedText::OnLanguageChanged>(this));
    m_listening = false;
}

void FormattedText::RegisterClass(rt::Image* image)
{
    using F = FormattedText;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::RegisterDelegate<TextProvider>(image, game::kGameNamespace, "TextProvider");
    rt::ClassBuilder<F>(image, game::kGameNamespace, "FormattedText", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(F, m_textMesh, P)
        .TORVO_RT_FIELD(F, m_format, P)
        .TORVO_RT_FIELD(F, m_provider, P)
        .TORVO_RT_FIELD(F, m_listening, P)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, set_Provider)
        .TORVO_RT_METHOD(F, Refresh)
        .TORVO_RT_METHOD(F, get_TextMesh)
        .TORVO_RT_METHOD(F, Dispose)
        .TORVO_RT_METHOD(F, OnLanguageChanged);
}
