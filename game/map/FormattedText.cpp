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
        .field("m_textMesh", &F::m_textMesh, P)
        .field("m_format", &F::m_format, P)
        .field("m_provider", &F::m_provider, P)
        .field("m_listening", &F::m_listening, P)
        .constructor<&F::Ctor>()
        .method<&F::set_Provider>("set_Provider")
        .method<&F::Refresh>("Refresh")
        .method<&F::get_TextMesh>("get_TextMesh")
        .method<&F::Dispose>("Dispose")
        .method<&F::OnLanguageChanged>("OnLanguageChanged");
}
