/*
 * Keeps a text mesh showing a formatted value in the current language, and evaluates a
 * piecewise-linear curve. The mesh's initial text serves as the lookup key, ApplyLanguage turns
 * key and language into a format, font and sizes, and UpdateText puts the provider's value into
 * that format. A language change runs the same two steps again, in that order, because the text is
 * built from the format that the first step stores. The curve shares no state with the text class;
 * its points are appended one by one and read back by Evaluate.
 */
#include "game/ui/LocalizedFormatText.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/LocalizationManager.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

// Ctor assigns no provider, and set_ValueProvider does not refresh the mesh, so the owner has to
// call UpdateText after supplying one.
void LocalizedFormatText::Ctor(TE::TextMesh* mesh)
{
    m_key = rt::StringEmpty();
    m_format = rt::StringEmpty();
    m_textMesh = mesh;
    TE::TextMesh* live = TE::Deref(mesh);
    m_key = live->get_text();
    // The authored sizes are read before ApplyLanguage overwrites them on the mesh. Later scaling
    // starts from these values, so factors do not pile up: with a base of 0.5, a factor of 0.8
    // gives 0.4, and a later factor of 1 gives 0.5 again.
    m_baseCharacterSize = live->get_characterSize();
    m_baseLineSpacing = live->get_lineSpacing();
    ApplyLanguage(nullptr);
    UpdateText();
    EventManager::AddListener<LanguageChangedEvent>(
        EventManager::Handler<LanguageChangedEvent, &LocalizedFormatText::OnLanguageChanged>(this));
    m_listening = true;
}

void LocalizedFormatText::Finalize()
{
    // m_listening is true from the end of Ctor until Dispose, so an object already disposed of is
    // not torn down twice.
    if (m_listening)
        Dispose();
}

void LocalizedFormatText::ApplyLanguage(rt::String* language)
{
    if (!TE::Object::op_Implicit(m_textMesh))
        return;
    LocalizationManager* localization = TE::Deref(LocalizationManager::get_Instance());
    LocalizationEntry* entry = localization->GetEntry(m_key, language);
    if (TE::Font* font = LocalizationManager::GetFont(language); TE::Object::op_Implicit(font))
    {
        auto* renderer = m_textMesh->GetComponent<TE::Renderer>();
        TE::Material* material = TE::Object::op_Implicit(renderer) ? renderer->get_material() : nullptr;
        // The colour is taken before the font's material replaces the renderer's, since the text
        // would otherwise lose its tint. White stands in when there is no renderer or material.
        const TE::Color color =
            TE::Object::op_Implicit(material) ? material->get_color() : TE::Color{1, 1, 1, 1};
        m_textMesh->set_font(font);
        if (TE::Object::op_Implicit(renderer))
        {
            renderer->set_material(font->get_material());
            if (TE::Material* fontMaterial = renderer->get_material(); TE::Object::op_Implicit(fontMaterial))
                fontMaterial->set_color(color);
        }
    }
    // Without an entry the previous format and sizes stay, although the new font has already been
    // applied above.
    if (entry == nullptr)
        return;
    m_format = entry->m_text;
    m_textMesh->set_characterSize(entry->m_sizeFactor * m_baseCharacterSize);
    m_textMesh->set_lineSpacing(entry->m_spacingFactor * m_baseLineSpacing);
}

void LocalizedFormatText::UpdateText()
{
    // After Dispose both references are null, so a late call ends here.
    if (m_valueProvider == nullptr || !TE::Object::op_Implicit(m_textMesh))
        return;
    // A format "Coins: {0}" with a provider returning "12" gives "Coins: 12".
    m_textMesh->set_text(rt::StringFormat(m_format, {m_valueProvider->Invoke()}));
}

void LocalizedFormatText::OnLanguageChanged(LanguageChangedEvent)
{
    ApplyLanguage(nullptr);
    UpdateText();
}

void LocalizedFormatText::Dispose()
{
    // The handler is built from the same method and object as in Ctor; the two expressions must
    // stay in step for the removal to match.
    if (m_listening)
        EventManager::RemoveListener<LanguageChangedEvent>(
            EventManager::Handler<LanguageChangedEvent, &LocalizedFormatText::OnLanguageChanged>(this));
    m_listening = false;
    m_valueProvider = nullptr;
    m_key = nullptr;
    m_format = nullptr;
    m_textMesh = nullptr;
}

void LinearCurve::Ctor()
{
    m_points = rt::NewObject<rt::List<TE::Vector2>>();
}

void LinearCurve::AddPoint(float x, float y)
{
    m_points->Add(TE::Vector2{x, y});
}

namespace
{
// a + (b - a) * t with t clamped to 0..1; equal x gives a.
float Between(TE::Vector2 a, TE::Vector2 b, float x)
{
    const float span = b.x - a.x;
    // Two points with the same x would otherwise divide by zero below.
    if (span == 0.0f)
        return a.y;
    // From (0, 10) to (4, 30), x = 1 gives t = 0.25 and a result of 15.
    float t = (x - a.x) / span;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a.y + (b.y - a.y) * t;
}
} // namespace

float LinearCurve::Evaluate(float x)
{
    // Read per physics step by every wing: the points are walked in their array, without the list's
    // per-item checks.
    const int32_t count = m_points->get_Count();
    // A single point is not enough: the result is 0, not that point's y.
    if (count < 2)
        return 0.0f;
    const TE::Vector2* points = m_points->m_items->Data();
    const TE::Vector2 first = points[0];
    const TE::Vector2 last = points[count - 1];
    if (x < first.x)
        return first.y;
    if (x > last.x)
        return last.y;
    // The first matching pair wins. With (0, 0), (2, 5), (2, 9), an x of 2 matches the first pair
    // and gives 5, so a step in the curve takes its lower-index value.
    for (int32_t i = 0; i + 1 < count; ++i)
        if (x >= points[i].x && x <= points[i + 1].x)
            return Between(points[i], points[i + 1], x);
    // Any ordinary x within the ends has found its pair by now; a NaN, for which every comparison
    // is false, gets here.
    return Between(first, last, x);
}

void RegisterLocalizedFormatClasses(rt::Image* image)
{
    rt::RegisterDelegate<FormatValueProvider>(image, game::kGameNamespace, "FormatValueProvider");
    using F = LocalizedFormatText;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<F>(image, game::kGameNamespace, "LocalizedFormatText", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(F, m_textMesh, P)
        .TORVO_RT_FIELD(F, m_key, P)
        .TORVO_RT_FIELD(F, m_format, P)
        .TORVO_RT_FIELD(F, m_baseCharacterSize, P)
        .TORVO_RT_FIELD(F, m_baseLineSpacing, P)
        .TORVO_RT_FIELD(F, m_valueProvider, P)
        .TORVO_RT_FIELD(F, m_listening, P)
        .constructor<&F::Ctor>()
        .finalizer<&F::Finalize>()
        .TORVO_RT_METHOD(F, get_ValueProvider)
        .TORVO_RT_METHOD(F, set_ValueProvider)
        .TORVO_RT_METHOD(F, get_TextMesh)
        .TORVO_RT_METHOD(F, UpdateText)
        .TORVO_RT_METHOD(F, ApplyLanguage)
        .TORVO_RT_METHOD(F, OnLanguageChanged)
        .TORVO_RT_METHOD(F, Dispose);
    rt::ClassBuilder<LinearCurve>(image, game::kGameNamespace, "LinearCurve", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(LinearCurve, m_points, P)
        .constructor<&LinearCurve::Ctor>()
        .TORVO_RT_METHOD(LinearCurve, AddPoint)
        .TORVO_RT_METHOD(LinearCurve, Evaluate);
}
