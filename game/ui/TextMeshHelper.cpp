#include "game/ui/TextMeshHelper.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/LocalizationManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void TextMeshHelper::Ctor()
{
    MonoBehaviour::Ctor();
    m_suffix = rt::StringEmpty();
}

void TextMeshHelper::Initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    m_textMesh = GetComponent<TE::TextMesh>();
    TE::TextMesh* mesh = TE::Deref(m_textMesh);
    m_baseCharacterSize = mesh->get_characterSize();
    m_baseLineSpacing = mesh->get_lineSpacing();
    m_key = mesh->get_text();
    EventManager::AddListener<LanguageChangedEvent>(
        EventManager::Handler<LanguageChangedEvent, &TextMeshHelper::OnLanguageChanged>(this));
}

void TextMeshHelper::OnDestroy()
{
    if (m_initialized)
        EventManager::RemoveListener<LanguageChangedEvent>(
            EventManager::Handler<LanguageChangedEvent, &TextMeshHelper::OnLanguageChanged>(this));
}

void TextMeshHelper::Relocalize(rt::String* selector)
{
    Initialize();
    LocalizationManager* localization = TE::Deref(LocalizationManager::get_Instance());
    m_entry = localization->GetEntry(m_key, selector);
    TE::TextMesh* mesh = TE::Deref(m_textMesh);
    const std::string suffix = rt::StringToUtf8(m_suffix);
    mesh->set_text(rt::StringNew((rt::StringToUtf8(m_entry->m_text) + suffix).c_str()));
    mesh->set_characterSize(m_baseCharacterSize * m_entry->m_sizeFactor);
    mesh->set_lineSpacing(m_baseLineSpacing * m_entry->m_spacingFactor);
    get_gameObject()->SendMessageUpwards(rt::StringNew(kTextChangedMessage), nullptr,
                                         TE::SendMessageOptions::DontRequireReceiver);
}

void TextMeshHelper::SetText(rt::String* selector)
{
    Initialize();
    m_key = TE::Deref(m_textMesh)->get_text();
    Relocalize(selector);
}

void TextMeshHelper::SetSuffix(rt::String* suffix)
{
    m_suffix = suffix != nullptr ? suffix : rt::StringEmpty();
    LocalizationEntry* entry = TE::Deref(m_entry);
    TE::Deref(m_textMesh)
        ->set_text(rt::StringNew((rt::StringToUtf8(entry->m_text) + rt::StringToUtf8(m_suffix)).c_str()));
}

void TextMeshHelper::SetTextOnAll(rt::Array<TE::TextMesh*>* meshes, rt::String* text, bool relocalize)
{
    if (meshes == nullptr)
        return;
    rt::String* shown = rt::StringLength(text) > 0 ? text : rt::StringEmpty();
    for (int32_t i = 0; i < meshes->Length(); ++i)
    {
        TE::TextMesh* mesh = (*meshes)[i];
        if (TE::Object::op_Implicit(mesh))
            mesh->set_text(shown);
        if (!relocalize)
            continue;
        if (auto* helper = TE::Deref(mesh)->GetComponent<TextMeshHelper>(); TE::Object::op_Implicit(helper))
            helper->SetText(nullptr);
    }
}

bool TextLocalization::IsCurrentLanguageSpecial()
{
    LocalizationManager* localization = LocalizationManager::get_Instance();
    if (TE::Object::RtIsNull(localization))
        return false;
    const std::string language = rt::StringToUtf8(localization->get_CurrentLanguage());
    return language == "ja" || language == "ko" || language == "zh" || language == "zh-Hant";
}

void TextMeshHelper::RegisterClass(rt::Image* image)
{
    using H = TextMeshHelper;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<H, TE::MonoBehaviour>(image, game::kGameNamespace, "TextMeshHelper",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_textMesh", &H::m_textMesh, P)
        .field("m_key", &H::m_key, P)
        .field("m_baseCharacterSize", &H::m_baseCharacterSize, P)
        .field("m_baseLineSpacing", &H::m_baseLineSpacing, P)
        .field("m_suffix", &H::m_suffix, P)
        .field("m_entry", &H::m_entry, P)
        .field("m_initialized", &H::m_initialized, P)
        .constructor<&H::Ctor>()
        .method<&H::Start>("Start")
        .method<&H::OnDestroy>("OnDestroy")
        .method<&H::Initialize>("Initialize")
        .method<&H::Relocalize>("Relocalize")
        .method<&H::OnLanguageChanged>("OnLanguageChanged")
        .method<&H::SetText>("SetText")
        .method<&H::SetSuffix>("SetSuffix")
        .method<&H::SetTextOnAll>("SetTextOnAll", S);
}

std::string TextLocalization::Wrap(const std::string& text, int32_t charactersPerLine)
{
    if (charactersPerLine <= 0)
        return text;
    std::string out;
    out.reserve(text.size() + text.size() / static_cast<size_t>(charactersPerLine) + 1);
    int32_t visible = 0;                  // visible characters on the current line
    size_t lastSpace = std::string::npos; // position in `out` of the last space on the line
    int32_t visibleAfterSpace = 0;        // visible characters after that space
    bool inMarkup = false;
    for (char c : text)
    {
        if (c == '\n')
        {
            out += c;
            visible = 0;
            lastSpace = std::string::npos;
            continue;
        }
        if (inMarkup || c == '<')
        {
            inMarkup = c != '>';
            out += c;
            continue;
        }
        // UTF-8 continuation bytes belong to the character before them.
        const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (!continuation && visible == charactersPerLine)
        {
            if (c == ' ')
            {
                out += '\n';
                visible = 0;
                lastSpace = std::string::npos;
                continue;
            }
            if (lastSpace != std::string::npos)
            {
                out[lastSpace] = '\n';
                visible = visibleAfterSpace;
            }
            else
            {
                out += '\n';
                visible = 0;
            }
            lastSpace = std::string::npos;
        }
        out += c;
        if (continuation)
            continue;
        ++visible;
        if (c == ' ')
        {
            lastSpace = out.size() - 1;
            visibleAfterSpace = 0;
        }
        else
            ++visibleAfterSpace;
    }
    return out;
}

void TextLocalization::WrapText(TE::TextMesh* mesh, int32_t charactersPerLine)
{
    if (charactersPerLine <= 0 || !TE::Object::op_Implicit(mesh))
        return;
    const std::string text = rt::StringToUtf8(mesh->get_text());
    const std::string wrapped = Wrap(text, charactersPerLine);
    if (wrapped != text)
        mesh->set_text(rt::StringNew(wrapped.c_str()));
}

void TextLocalization::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<TextLocalization>(image, game::kGameNamespace, "TextLocalization", rt::TypeAttr::Public)
        .method<&TextLocalization::IsCurrentLanguageSpecial>("IsCurrentLanguageSpecial",
                                                             rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&TextLocalization::WrapText>("WrapText", rt::MethodAttr::Public | rt::MethodAttr::Static);
}
