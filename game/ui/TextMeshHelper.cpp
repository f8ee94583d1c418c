/*
 * Shows localised text on text meshes and breaks it into lines. TextMeshHelper takes a mesh's own
 * text as its key; Apply looks the key up, writes font, text and sizes, and sends a message up the
 * hierarchy. TextLocalization receives that message on the same object and wraps the text just
 * written, by words or by characters. Wrapping works on UTF-16 strings and takes out the breaks of
 * an earlier pass, so it can run again on its own output. FormattedTextLabel fetches an entry
 * itself and switches off the helper beside it.
 */
#include "game/ui/TextMeshHelper.h"

#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/LocalizedFormatText.h"
#include "game/ui/ObjectChecks.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
// A null string gives an empty one, so callers need no check of their own.
std::u16string U16(rt::String* s)
{
    return s != nullptr ? std::u16string(rt::StringChars(s), static_cast<size_t>(s->m_length))
                        : std::u16string();
}

rt::String* Managed(const std::u16string& s)
{
    return rt::StringNewUtf16(s.data(), static_cast<int32_t>(s.size()));
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: an empty pattern matches at every position and the
// loop would not end.
void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool Contains(std::u16string_view text, const char16_t* part)
{
    return text.find(part) != std::u16string_view::npos;
}

// The text without the breaks of an earlier wrap (and authored ones), so wrapping again starts afresh: in a
// word wrap a break stands for the space it replaced (`joint` " "), in a character wrap it was put between
// two characters (""); the break a wrap put between two icon tags goes without a joint.
std::u16string Unbroken(std::u16string_view text, std::u16string_view joint)
{
    const std::u16string_view open(game::kIconTagOpen);
    std::u16string unbroken;
    unbroken.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        // A carriage return and line feed count as one break: both are consumed and one joint is
        // written. A carriage return with no line feed after it stays in the text.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
        {
            unbroken += joint;
            ++i;
        }
        else if (c == u'\n')
        {
            // WrapWords breaks between two tags only where they touch, so a joint here would push
            // them apart for the next wrap. At the last character substr starts at the end of the
            // text and gives an empty view, so the comparison just fails.
            if (!(i > 0 && text[i - 1] == u'>' && text.substr(i + 1, open.size()) == open))
                unbroken += joint;
        }
        else
            unbroken += c;
    }
    return unbroken;
}

// The word wrap of a text into `out`, an icon tag counting as one character. Words are the spans between
// separators (empty ones included), read in place; only a word holding '<' or '>' is searched for the tag
// markers. A space follows every word but the last, and the last too unless every word was plain text.
// False (with `out` partly written) at the first line break: the caller takes the breaks out first.
bool WrapWords(std::u16string_view all, int32_t lineLength, bool splitOnHyphen, std::u16string& out)
{
    // `words` counts every span, `plainPlaced` only those written as plain text, and `running` the
    // characters on the current line. Spaces are not counted in `running`: "world foo" stands as
    // 8.
    size_t words = 0;
    size_t plainPlaced = 0;
    int32_t running = 0;
    bool inTag = false;
    // The condition is `<=` so that an empty text, or the empty span behind a trailing separator,
    // still makes a last word. After that word `start` is one past the size and the loop ends.
    for (size_t start = 0; start <= all.size();)
    {
        size_t end = start;
        bool opens = false, closes = false;
        for (; end < all.size(); ++end)
        {
            // Letters sort above every character this loop looks for.
            const char16_t c = all[end];
            if (c > u'>')
                continue;
            if (c == u' ' || (splitOnHyphen && c == u'-'))
                break;
            if (c == u'\n')
                return false;
            opens |= c == u'<';
            closes |= c == u'>';
        }
        const std::u16string_view word = all.substr(start, end - start);
        start = end + 1;
        ++words;
        bool brokeAfter = false;
        // A word with '<' but without the icon marker, such as "<3", is plain text. Inside a tag,
        // words go to the other branches until one holds '>'.
        if (!inTag && !(opens && Contains(word, game::kIconTagOpen)))
        {
            running += static_cast<int32_t>(word.size());
            // One plain word must already be placed, so a long first word gets no break before it.
            // With a length of 10, "hello world foo" runs to 5, then to 10, which reaches the
            // limit: the break goes before "world", the count restarts at 5, and "foo" makes it 8
            // and stays. The lines are "hello" and "world foo".
            if (plainPlaced > 0 && running >= lineLength)
            {
                // The break takes the place of the space that joined the words.
                if (!out.empty() && out.back() == u' ')
                    out.pop_back();
                out += u'\n';
                running = static_cast<int32_t>(word.size());
            }
            out += word;
            ++plainPlaced;
        }
        else if (!closes)
        {
            // The tag goes on: its pieces are copied without being counted, and the spaces between
            // them are put back at the end of the loop.
            out += word;
            inTag = true;
        }
        else
        {
            // The icon counts as one character.
            const bool breakDue = plainPlaced >= 2 && running + 1 >= lineLength;
            running = breakDue ? 1 : running + 1;
            // When two tags touch, one word closes the first and opens the second, and the scan
            // stays inside a tag.
            const bool followingTag = opens && Contains(word, game::kIconTagPair);
            inTag = followingTag;
            if (breakDue && followingTag)
            {
                // The break goes between the two touching tags, since a break after this word
                // would fall inside the second tag.
                std::u16string broken(word);
                ReplaceAll(broken, game::kIconTagPair, game::kIconTagPairBroken);
                out += broken;
            }
            else
            {
                out += word;
                if (breakDue)
                {
                    out += u'\n';
                    brokeAfter = true;
                }
            }
        }
        const bool last = end == all.size();
        // No space is added after a break, or the new line would begin with one.
        if (!(last && plainPlaced == words) && !brokeAfter)
            out += u' ';
    }
    return true;
}
} // namespace

// --- TextMeshHelper ---

void TextMeshHelper::Ctor()
{
    MonoBehaviour::Ctor();
    m_key = rt::StringEmpty();
    m_suffix = rt::StringEmpty();
}

void TextMeshHelper::Initialize()
{
    // Awake, Apply and SetText all come through here, but only the first run may read the mesh:
    // later on it shows a translation, not the key.
    if (m_initialized)
        return;
    m_textMesh = GetComponent<TE::TextMesh>();
    ObjectChecks::CheckAlive(m_textMesh);
    TE::TextMesh* mesh = TE::Deref(m_textMesh);
    // The authored sizes are kept apart and Apply multiplies them afresh, so factors do not pile
    // up over language changes. A base size of 0.1 with a factor of 1.5 gives 0.15, and with a
    // factor of 1 it gives 0.1 again.
    m_baseCharacterSize = mesh->get_characterSize();
    m_baseLineSpacing = mesh->get_lineSpacing();
    m_key = mesh->get_text();
    EventManager::AddListener<LanguageChangedEvent>(
        EventManager::Handler<LanguageChangedEvent, &TextMeshHelper::OnLanguageChanged>(this));
    // Set last: when the mesh check raises, the flag stays false, so a later call tries again and
    // OnDestroy does not remove a listener that was never added.
    m_initialized = true;
}

void TextMeshHelper::OnDestroy()
{
    if (m_initialized)
        EventManager::RemoveListener<LanguageChangedEvent>(
            EventManager::Handler<LanguageChangedEvent, &TextMeshHelper::OnLanguageChanged>(this));
}

void TextMeshHelper::Apply(rt::String* language)
{
    // Apply may be called before Awake, and everything below needs the cached mesh, key and sizes.
    Initialize();
    LocalizationManager* localization = TE::Deref(LocalizationManager::get_Instance());
    // The entry is kept so that SetSuffix can rebuild the text without another lookup.
    m_entry = localization->GetEntry(m_key, language);
    TE::TextMesh* mesh = TE::Deref(m_textMesh);
    ApplyLanguageFont(mesh, language);
    mesh->set_text(rt::StringConcat(m_entry->m_text, m_suffix));
    // Sent only once the new text is on the mesh, because TextLocalization::OnTextChanged reads
    // the mesh and wraps what it finds there. Objects higher up get the message too, and the
    // argument tells them whose text changed. Having no receiver is allowed.
    get_gameObject()->SendMessageUpwards(rt::StringNew(kTextChangedMessage), get_gameObject(),
                                         TE::SendMessageOptions::DontRequireReceiver);
    mesh->set_characterSize(m_baseCharacterSize * m_entry->m_sizeFactor);
    mesh->set_lineSpacing(m_baseLineSpacing * m_entry->m_spacingFactor);
}

void TextMeshHelper::ApplyLanguageFont(TE::TextMesh* mesh, rt::String* language)
{
    TE::Font* font = LocalizationManager::GetFont(language);
    if (!TE::Object::op_Implicit(font) || !TE::Object::op_Implicit(mesh))
        return;
    // The text keeps its authored colour across the font change.
    auto* renderer = mesh->GetComponent<TE::Renderer>();
    if (!TE::Object::op_Implicit(renderer))
    {
        mesh->set_font(font);
        return;
    }
    TE::Material* material = renderer->get_material();
    // Read before the material is replaced below, because the colour is held by the material. A
    // renderer without a material gives white.
    const TE::Color color = TE::Object::op_Implicit(material) ? material->get_color() : TE::Color{1, 1, 1, 1};
    mesh->set_font(font);
    renderer->set_material(font->get_material());
    // The material is fetched from the renderer again, since `material` still refers to the one
    // that was just replaced.
    if (TE::Material* fontMaterial = renderer->get_material(); TE::Object::op_Implicit(fontMaterial))
        fontMaterial->set_color(color);
}

// The caller writes the new key to the mesh first. It is read here even after Initialize, which
// takes the key only on its first run; without this line a later call would go on showing the old
// key.
void TextMeshHelper::SetText(rt::String* language)
{
    Initialize();
    m_key = TE::Deref(m_textMesh)->get_text();
    Apply(language);
}

void TextMeshHelper::SetSuffix(rt::String* suffix)
{
    // The suffix is stored before the entry is dereferenced, so even when that raises, the next
    // Apply shows the new suffix.
    m_suffix = suffix != nullptr ? suffix : rt::StringEmpty();
    LocalizationEntry* entry = TE::Deref(m_entry);
    TE::Deref(m_textMesh)->set_text(rt::StringConcat(entry->m_text, m_suffix));
}

void TextMeshHelper::SetTextOnAll(rt::Array<TE::TextMesh*>* meshes, rt::String* text, bool relocalize)
{
    if (meshes == nullptr)
        return;
    rt::String* shown = rt::StringLength(text) > 0 ? text : rt::StringEmpty();
    for (int32_t i = 0; i < meshes->Length(); ++i)
    {
        TE::TextMesh* mesh = (*meshes)[i];
        if (!TE::Object::op_Implicit(mesh))
            continue;
        mesh->set_text(shown);
        if (!relocalize)
            continue;
        // The text must be on the mesh by now, since SetText takes its key from there. A mesh
        // without a helper just keeps the text as given.
        if (auto* helper = mesh->GetComponent<TextMeshHelper>(); TE::Object::op_Implicit(helper))
            helper->SetText(nullptr);
    }
}

// --- TextLocalization ---

void TextLocalization::Ctor()
{
    MonoBehaviour::Ctor();
    // Default line lengths in characters: 24 for languages wrapped by words, 20 for those wrapped
    // by characters.
    m_lineLength = 24;
    m_lineLengthSpecial = 20;
}

bool TextLocalization::IsCurrentLanguageSpecial()
{
    LocalizationManager* localization = LocalizationManager::get_Instance();
    // Without a localisation manager the answer is false, so text is wrapped by words.
    if (TE::Object::RtIsNull(localization))
        return false;
    rt::String* language = localization->get_CurrentLanguage();
    const std::string code = language != nullptr ? rt::StringToUtf8(language) : std::string();
    return code == game::kLanguageChinese || code == game::kLanguageJapanese;
}

void TextLocalization::OnTextChanged(TE::GameObject* changed)
{
    if (!TE::Object::op_Implicit(changed) || changed != get_gameObject())
        return;
    // The length is chosen by the same language test that WrapText uses to choose between words
    // and characters, so the two agree.
    WrapText(changed->GetComponent<TE::TextMesh>(),
             IsCurrentLanguageSpecial() ? m_lineLengthSpecial : m_lineLength, m_splitOnHyphen);
}

std::u16string TextLocalization::Wrap(const std::u16string& source, int32_t lineLength, bool splitOnHyphen,
                                      bool byCharacters)
{
    // This also keeps a zero length away from the division in the reserve below.
    if (lineLength <= 0)
        return source;
    std::u16string out;
    out.reserve(source.size() + source.size() / static_cast<size_t>(lineLength) + 1);
    if (!byCharacters)
    {
        // Most texts hold no break: they are wrapped as they stand, the others once the breaks are out.
        if (!WrapWords(source, lineLength, splitOnHyphen, out))
        {
            // The first run may have written some words already, hence the clear. Unbroken leaves
            // no line feed in the text, so the second run cannot stop early and its result needs
            // no check.
            out.clear();
            WrapWords(Unbroken(source, u" "), lineLength, splitOnHyphen, out);
        }
        return out;
    }
    const std::u16string text = Unbroken(source, u"");
    int32_t visible = 0;
    bool inMarkup = false;
    for (char16_t c : text)
    {
        if (inMarkup || c == u'<')
        {
            // The '<' itself enters the markup and the '>' is still copied as part of it. A '<'
            // that is never closed turns the rest of the text into markup, which is neither
            // counted nor broken.
            inMarkup = c != u'>';
            out += c;
            continue;
        }
        // The second half of a surrogate pair belongs to the character before it.
        const bool trailing = c >= 0xDC00 && c <= 0xDFFF;
        if (!trailing)
        {
            // The break goes before the character that no longer fits, so a text that exactly
            // fills its last line gets no break at the end. With a length of 3, "abcdef" becomes
            // "abc" and "def". Markup standing between the two halves would stay on the first
            // line.
            if (visible == lineLength)
            {
                out += u'\n';
                visible = 0;
            }
            ++visible;
        }
        out += c;
    }
    return out;
}

std::string TextLocalization::Wrap(const std::string& text, int32_t lineLength)
{
    if (lineLength <= 0)
        return text;
    // The text passes through runtime strings for the conversion from UTF-8 to UTF-16 and back.
    // Hyphens do not split words here.
    return rt::StringToUtf8(
        Managed(Wrap(U16(rt::StringNew(text.c_str())), lineLength, false, IsCurrentLanguageSpecial())));
}

void TextLocalization::WrapText(TE::TextMesh* mesh, int32_t lineLength, bool splitOnHyphen)
{
    if (lineLength <= 0 || !TE::Object::op_Implicit(mesh))
        return;
    const std::u16string text = U16(mesh->get_text());
    mesh->set_text(Managed(Wrap(text, lineLength, splitOnHyphen, IsCurrentLanguageSpecial())));
}

void TextLocalization::WrapTextOnAll(rt::Array<TE::TextMesh*>* meshes, int32_t lineLength)
{
    if (meshes == nullptr)
        return;
    for (int32_t i = 0; i < meshes->Length(); ++i)
        if (TE::Object::op_Implicit((*meshes)[i]))
            WrapText((*meshes)[i], lineLength, false);
}

// Breaks already in the text are kept and count as characters, unlike in Wrap. With n = 2, "abcde"
// becomes "ab", "cd" and "e". A negative n acts like its absolute value, as only a remainder of
// zero matters.
std::u16string TextLocalization::WithBreaks(const std::u16string& text, int32_t n)
{
    // Zero has to leave here, because the remainder by zero below would be undefined.
    if (n == 0)
        return text;
    std::u16string out;
    out.reserve(text.size() * 2);
    int32_t index = 0;
    for (size_t i = 0; i < text.size();)
    {
        // One character: an icon tag whole, a surrogate pair, or one code unit.
        size_t length = 1;
        // 5 is the length of the icon marker. Near the end of the text compare takes only what is
        // left, which is shorter and so not equal.
        if (text.compare(i, 5, game::kIconTagOpen) == 0)
        {
            // A tag without its '>' takes the whole rest of the text as one character.
            const size_t close = text.find(u'>', i);
            length = close == std::u16string::npos ? text.size() - i : close + 1 - i;
        }
        else if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size())
            length = 2;
        // `index` counts whole characters, not code units, so a break cannot fall inside a tag or
        // a surrogate pair.
        if (index > 0 && index % n == 0)
            out += u'\n';
        out.append(text, i, length);
        i += length;
        ++index;
    }
    return out;
}

void TextLocalization::SetTextWithBreaks(rt::Array<TE::TextMesh*>* meshes, rt::String* text, int32_t n)
{
    rt::String* shown = Managed(WithBreaks(U16(text), n));
    // Unlike in SetTextOnAll, a null array or a missing mesh raises here; the meshes before a
    // missing one have their new text by then.
    for (int32_t i = 0; i < TE::Deref(meshes)->Length(); ++i)
        TE::Deref((*meshes)[i])->set_text(shown);
}

// --- FormattedTextLabel ---

void FormattedTextLabel::Ctor()
{
    MonoBehaviour::Ctor();
    m_key = rt::StringEmpty();
    m_format = rt::StringEmpty();
}

void FormattedTextLabel::Awake()
{
    m_textMesh = GetComponent<TE::TextMesh>();
}

void FormattedTextLabel::SetFormatted(rt::String* format, rt::String* key, rt::Array<rt::Object*>* arguments)
{
    // A label of a dialog made inactive has not woken yet: it finds its mesh here.
    if (!TE::Object::op_Implicit(m_textMesh))
        m_textMesh = GetComponent<TE::TextMesh>();
    // Without a mesh nothing is stored, so the label keeps its earlier format, key and arguments.
    if (!TE::Object::op_Implicit(m_textMesh))
        return;
    m_format = format;
    m_key = key;
    m_arguments = arguments;
    Apply();
}

void FormattedTextLabel::Apply()
{
    // Without arguments there is no value for {0}, so the mesh keeps the text it has.
    if (!TE::Object::op_Implicit(m_textMesh) || m_arguments == nullptr || m_arguments->Length() == 0)
        return;
    m_localisedText = GetComponent<TextMeshHelper>();
    if (!TE::Object::op_Implicit(m_localisedText))
        m_localisedText = get_gameObject()->AddComponent<TextMeshHelper>();
    // The helper's Start would apply its own key and replace the formatted text, so the component
    // is disabled before the label writes.
    m_localisedText->set_enabled(false);
    LocalizationManager* localization = TE::Deref(LocalizationManager::get_Instance());
    rt::String* text = localization->GetEntry(m_key, nullptr)->m_text;
    // Only the first argument is used. With the format "{1}: {0}", the value 5 and the text
    // "Level", the label shows "Level: 5".
    m_textMesh->set_text(rt::StringFormat(m_format, {(*m_arguments)[0], text}));
}

// --- LanguageText ---

rt::String* LanguageText::GetText(rt::Array<LanguageText*>* texts, rt::String* language)
{
    if (texts == nullptr || texts->Length() == 0)
        return rt::StringEmpty();
    // Null records are passed over, and when a language is listed twice the first record wins.
    auto find = [texts](rt::String* code) -> LanguageText*
    {
        for (int32_t i = 0; i < texts->Length(); ++i)
            if (LanguageText* text = (*texts)[i]; text != nullptr && rt::StringEquals(text->m_language, code))
                return text;
        return nullptr;
    };
    if (LanguageText* found = find(language))
        return found->m_text;
    rt::String* defaultCode = rt::StringNew(game::kLanguageDefault);
    // When the wanted language is the default itself, the search for it has just failed and is not
    // repeated.
    if (!rt::StringEquals(language, defaultCode))
        if (LanguageText* found = find(defaultCode))
            return found->m_text;
    // This last resort needs a real first record, since only `find` passes over null ones.
    return TE::Deref((*texts)[0])->m_text;
}

// --- registration ---

void TextMeshHelper::RegisterClass(rt::Image* image)
{
    using H = TextMeshHelper;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<H, TE::MonoBehaviour>(image, game::kGameNamespace, "TextMeshHelper",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(H, m_textMesh, P)
        .TORVO_RT_FIELD(H, m_key, P)
        .TORVO_RT_FIELD(H, m_baseCharacterSize, P)
        .TORVO_RT_FIELD(H, m_baseLineSpacing, P)
        .TORVO_RT_FIELD(H, m_suffix, P)
        .TORVO_RT_FIELD(H, m_entry, P)
        .TORVO_RT_FIELD(H, m_initialized, P)
        .constructor<&H::Ctor>()
        .TORVO_RT_METHOD(H, Awake)
        .TORVO_RT_METHOD(H, Start)
        .TORVO_RT_METHOD(H, OnDestroy)
        .TORVO_RT_METHOD(H, Initialize)
        .TORVO_RT_METHOD(H, Apply)
        .TORVO_RT_METHOD(H, Relocalize)
        .TORVO_RT_METHOD(H, ApplyLanguageFont, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(H, OnLanguageChanged)
        .TORVO_RT_METHOD(H, SetText)
        .TORVO_RT_METHOD(H, SetSuffix)
        .TORVO_RT_METHOD(H, SetTextOnAll, S);
}

void TextLocalization::RegisterClass(rt::Image* image)
{
    RegisterLocalizedFormatClasses(image);
    using T = TextLocalization;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t F = rt::FieldAttr::Private;
    // OnTextChanged has to be registered under the name held in
    // TextMeshHelper::kTextChangedMessage, because the message is sent by that name.
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "TextLocalization",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_lineLength, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(T, m_lineLengthSpecial, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(T, m_splitOnHyphen, rt::FieldAttr::Public)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, OnTextChanged)
        .TORVO_RT_METHOD(T, IsCurrentLanguageSpecial, S)
        .TORVO_RT_METHOD(T, WrapText, S)
        .TORVO_RT_METHOD(T, WrapTextOnAll, S)
        .TORVO_RT_METHOD(T, SetTextWithBreaks, S)
        .TORVO_RT_METHOD(T, SetTextOnAll, S);
    rt::ClassBuilder<TextKeyPair>(image, game::kGameNamespace, "TextKeyPair",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(TextKeyPair, key, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(TextKeyPair, textMesh, rt::FieldAttr::Public)
        .constructor<&TextKeyPair::Ctor>();
    using L = FormattedTextLabel;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "FormattedTextLabel",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_textMesh, F)
        .TORVO_RT_FIELD(L, m_localisedText, F)
        .TORVO_RT_FIELD(L, m_key, F)
        .TORVO_RT_FIELD(L, m_format, F)
        .TORVO_RT_FIELD(L, m_arguments, F)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Awake)
        .TORVO_RT_METHOD(L, SetFormatted)
        .TORVO_RT_METHOD(L, Apply);
    rt::ClassBuilder<LanguageText>(image, game::kGameNamespace, "LanguageText",
                                   rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(LanguageText, m_text, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(LanguageText, m_language, rt::FieldAttr::Public)
        .constructor<&LanguageText::Ctor>()
        .TORVO_RT_METHOD(LanguageText, GetText, S);
}
