/*
 * Collects the on-screen size of text meshes over a run and reports the small ones at its end.
 * Each Look measures the texts a camera currently shows and appends one size per text to s_seen,
 * keyed by scene and object path. Report reduces each record to its median through Seen::Held and
 * compares it with kSmallestPoints. The state is global to this code and only grows, so records
 * last across scene loads.
 */
#include "tools/player/TextSizeCheck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "engine/text/Font.h"
#include "engine/text/TextMesh.h"

namespace TE = TorvoEngine;

namespace textsizes
{
namespace
{
// The record of one scene and path; objects with the same names along their path share it.
struct Seen
{
    std::string text;           // at its smallest
    std::vector<float> points;  // at each look
    bool finePrint = false;
    // The size it shows for most of its time (its median: a text that scales in or out while a dialog
    // opens or closes passes through smaller sizes on its way).
    float Held() const
    {
        // Sorts a copy, so points keeps the order of the looks. For an even count the upper middle
        // value is taken: 6, 14, 14, 9 sorts to 6, 9, 14, 14 and gives 14.
        std::vector<float> sorted = points;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0.0f : sorted[sorted.size() / 2];
    }
};
// The sizes each text had, by scene and object path.
std::map<std::pair<std::string, std::string>, Seen> s_seen;
// Counts only looks that found a text array and a screen height; at zero, Report stays silent.
int s_looks = 0;

// Builds the path from the leaf up by putting each parent's name in front, as in
// "HUD/Panel/Label".
std::string PathOf(TE::Transform* t)
{
    std::string path;
    for (; TE::Object::op_Implicit(t); t = t->get_parent())
        path = rt::StringToUtf8(t->get_gameObject()->get_name()) + (path.empty() ? "" : "/" + path);
    return path;
}

// Text needs an ASCII letter or digit, or a byte with the high bit set, which in UTF-8 belongs to
// a non-ASCII character. So "..." is blank and "é" is not. The cast matters because isalnum is
// undefined for negative values.
bool Blank(const std::string& text)
{
    for (const char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) & 0x80) != 0)
            return false;
    return true;
}

// The camera that draws the object last with its anchor inside the view, or null.
TE::Camera* CameraShowing(rt::Array<TE::Camera*>* cameras, TE::GameObject* go, TE::Vector3 position)
{
    TE::Camera* showing = nullptr;
    for (int32_t c = 0; cameras != nullptr && c < cameras->Length(); ++c)
    {
        TE::Camera* camera = (*cameras)[c];
        if (!camera->get_enabled() || !camera->get_gameObject()->get_activeInHierarchy() ||
            (camera->get_cullingMask() & (1 << go->get_layer())) == 0)
            continue;
        const TE::Vector3 p = camera->WorldToScreenPoint(position);
        if (p.x < 0.0f || p.y < 0.0f || p.x > static_cast<float>(camera->get_pixelWidth()) ||
            p.y > static_cast<float>(camera->get_pixelHeight()) || p.z < camera->get_nearClipPlane() ||
            p.z > camera->get_farClipPlane())
            continue;
        // Of two cameras with equal depth the first one found stays.
        if (showing == nullptr || camera->get_depth() > showing->get_depth())
            showing = camera;
    }
    return showing;
}
} // namespace

bool Wanted()
{
    const char* wanted = std::getenv("TORVO_TEXT_SIZES");
    // Only the first character is looked at, so "10" switches the check on as well.
    return wanted != nullptr && wanted[0] == '1';
}

void Look()
{
    rt::Array<TE::TextMesh*>* texts = TE::Object::FindObjectsOfType<TE::TextMesh>();
    rt::Array<TE::Camera*>* cameras = TE::Object::FindObjectsOfType<TE::Camera>();
    const int32_t screenHeight = TE::Screen::get_height();
    if (texts == nullptr || screenHeight <= 0)
        return;
    ++s_looks;
    const std::string scene =
        rt::StringToUtf8(TE::SceneManagement::SceneManager::GetActiveScene().get_name());
    for (int32_t i = 0; i < texts->Length(); ++i)
    {
        TE::TextMesh* mesh = (*texts)[i];
        TE::GameObject* go = mesh->get_gameObject();
        if (!go->get_activeInHierarchy())
            continue;
        TE::Renderer* renderer = go->GetComponent<TE::Renderer>();
        if (!TE::Object::op_Implicit(renderer) || !renderer->get_enabled() || mesh->get_color().a <= 0.02f)
            continue;
        const std::string text = rt::StringToUtf8(mesh->get_text());
        const auto* native = static_cast<const TextRenderingPrivate::TextMesh*>(mesh->m_NativePtr);
        const TextRenderingPrivate::Font* font = native != nullptr ? native->GetFont() : nullptr;
        if (Blank(text) || font == nullptr)
            continue;
        // The em in the object's space: the font's size in its pixels at the mesh's scale of them.
        const int32_t fontPixels = native->GetFontSize() > 0 ? native->GetFontSize() : font->m_FontSize;
        // A mesh font size of 0 falls back to the font's own. For example, 32 pixels at a pixel
        // scale of 0.5 and a character size of 0.1 give an em of 1.6 units.
        const float em = static_cast<float>(fontPixels) * font->m_PixelScale * native->GetCharacterSize();
        TE::Transform* transform = go->get_transform();
        // Transforming both ends of the em brings in the scale and rotation of the object and its
        // parents.
        const TE::Vector3 base = transform->TransformPoint(TE::Vector3{0.0f, 0.0f, 0.0f});
        const TE::Vector3 top = transform->TransformPoint(TE::Vector3{0.0f, em, 0.0f});
        TE::Camera* camera = CameraShowing(cameras, go, base);
        if (camera == nullptr)
            continue;
        const TE::Vector3 a = camera->WorldToScreenPoint(base), b = camera->WorldToScreenPoint(top);
        // The distance between both ends keeps the measure right for rotated text, where the
        // height difference alone would shrink. On a screen 1500 pixels high, an em of 56 pixels
        // gives 56 * 375 / 1500 = 14 points.
        const float points =
            std::hypot(b.x - a.x, b.y - a.y) * 375.0f / static_cast<float>(screenHeight);
        Seen& seen = s_seen[{scene, PathOf(transform)}];
        // Has to run before the push below: with the new size already in the list it could not be
        // smaller than the minimum. The empty test also keeps min_element from returning an end
        // iterator that is then read.
        if (seen.points.empty() || points < *std::min_element(seen.points.begin(), seen.points.end()))
            seen.text = text;
        seen.points.push_back(points);
        seen.finePrint = rt::StringToUtf8(go->get_tag()) == kFinePrintTag;
    }
}

void Report()
{
    if (s_looks == 0)
        return;
    std::set<std::string> scenes;
    const Seen* smallest = nullptr;
    std::string smallestName;
    for (const auto& [where, seen] : s_seen)
    {
        scenes.insert(where.first);
        // On equal sizes the first in scene and path order stays. The pointer taken here remains
        // valid because the map is not changed while reporting.
        if (!seen.finePrint && (smallest == nullptr || seen.Held() < smallest->Held()))
        {
            smallest = &seen;
            smallestName = where.first + ": " + where.second;
        }
    }
    std::printf("Text sizes: %zu texts on %zu scenes in %d looks", s_seen.size(), scenes.size(), s_looks);
    if (smallest != nullptr)
        std::printf(", the smallest not fine print %.1f px at 667 x 375 (%s)", smallest->Held(),
                    smallestName.c_str());
    std::printf("\n");
    // The limit is strict and applies to the unrounded size: 14.0 passes, while 13.96 is listed
    // although it prints as 14.0.
    for (const auto& [where, seen] : s_seen)
        if (!seen.finePrint && seen.Held() < kSmallestPoints)
            std::printf("Text below 14 px at 667 x 375: %s: %s \"%s\" %.1f px\n", where.first.c_str(),
                        where.second.c_str(), seen.text.c_str(), seen.Held());
}
} // namespace textsizes
