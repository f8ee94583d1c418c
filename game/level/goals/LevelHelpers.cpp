/*
 * Holds small helpers that do not depend on each other. RankedTextFiller writes a list of text
 * meshes and puts a number and a rank word into one of them; it keeps the values from SetValues
 * until Apply uses them, so SetValues has to come first. GizmoArrows turns a vector into line
 * segments and draws them, and DirectionFlags converts between direction flags and indices without
 * keeping any state of its own.
 */
#include "game/level/goals/LevelHelpers.h"

#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/ui/TextMeshHelper.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"

namespace TE = TorvoEngine;

// The list exists from construction on, so Apply can loop over an empty filler without a null
// test.
void RankedTextFiller::Ctor()
{
    MonoBehaviour::Ctor();
    m_entries = rt::NewObject<rt::List<RankedTextEntry*>>();
}

// Only stores the values; the meshes change at the next Apply.
void RankedTextFiller::SetValues(int32_t number, int32_t rank)
{
    m_number = number;
    m_rank = rank;
}

// Ranks count from 1: 1 gives Bronze and 4 gives Champion. Anything else, such as 0 or 5, gives an
// empty word instead of reading outside the table.
const char* RankedTextFiller::RankWord(int32_t rank)
{
    static constexpr const char* kWords[4] = {"Bronze", "Silver", "Gold", "Champion"};
    return rank >= 1 && rank <= 4 ? kWords[rank - 1] : "";
}

// Replaces {0} and {1} in a single pass: "Get {0} for {1}" with "12" and "Gold" becomes "Get 12
// for Gold". Inserted text is not scanned again, and other sequences, such as {2} or an unclosed
// {0, are copied as they stand. Working on bytes is fine for UTF-8, where braces and digits never
// occur inside a longer character.
std::string RankedTextFiller::FillPlaceholders(const std::string& text, const std::string& first,
                                               const std::string& second)
{
    std::string out;
    out.reserve(text.size() + first.size() + second.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' &&
            (text[i + 1] == '0' || text[i + 1] == '1'))
        {
            out += text[i + 1] == '0' ? first : second;
            // Together with the loop's own step this passes all three characters of the
            // placeholder.
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

void RankedTextFiller::Apply()
{
    const bool special = TextLocalization::IsCurrentLanguageSpecial();
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
    {
        RankedTextEntry* entry = TE::Deref(m_entries->get_Item(i));
        TE::TextMesh* mesh = TE::Deref(entry->m_mesh);
        mesh->set_text(entry->m_key);
        TextMeshHelper* helper = mesh->GetComponent<TextMeshHelper>();
        if (TE::Object::op_Implicit(helper))
            helper->SetText(nullptr);
        // Read back from the mesh, not taken from m_key, because the helper has had its chance to
        // replace the key by now.
        const std::string text = rt::StringToUtf8(mesh->get_text());
        // Only the object with this name is filled, and only if both markers are present; a text
        // with just one of them stays unchanged.
        if (rt::StringToUtf8(mesh->get_gameObject()->get_name()) == kFilledObjectName &&
            text.find(kNumberMarker) != std::string::npos && text.find(kRankMarker) != std::string::npos)
            mesh->set_text(
                rt::StringNew(FillPlaceholders(text, std::to_string(m_number), RankWord(m_rank)).c_str()));
        if (TE::Object::op_Implicit(helper))
            helper->set_enabled(false);
        TextMeshHelper::ApplyLanguageFont(mesh, nullptr);
        mesh->set_characterSize(special ? m_specialSize : m_normalSize);
    }
}

// Writes the shaft and two barbs and returns the segment count; a zero vector returns 0 and leaves
// out untouched. Each barb is 0.35 of the arrow's length and turned 210 degrees either way, which
// is 30 degrees off pointing straight back. From the origin along (1, 0, 0) the barbs end near
// (0.70, ±0.18, 0). The turn is about the z axis, so the head is meant for arrows in the xy plane.
int32_t GizmoArrows::ArrowSegments(TE::Vector3 from, TE::Vector3 dir, Segment out[3])
{
    if (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f)
        return 0;
    const TE::Vector3 tip = from + dir;
    out[0] = {from, tip};
    const TE::Vector3 forward{0.0f, 0.0f, 1.0f};
    const TE::Vector3 right = TE::Quaternion::AngleAxis(210.0f, forward) * dir * 0.35f;
    const TE::Vector3 left = TE::Quaternion::AngleAxis(-210.0f, forward) * dir * 0.35f;
    out[1] = {tip, tip + right};
    out[2] = {tip, tip + left};
    return 3;
}

void GizmoArrows::DrawArrow(TE::Vector3 from, TE::Vector3 dir)
{
    Segment segments[3];
    const int32_t count = ArrowSegments(from, dir, segments);
    for (int32_t i = 0; i < count; ++i)
        TE::Gizmos::DrawLine(segments[i].from, segments[i].to);
}

// Accepts 0 to 8 inclusive, so the table needs nine entries. The test comes first because a plain
// array does not check its index.
int32_t DirectionFlags::ToIndex(int32_t flag)
{
    if (flag < 0 || flag > 8)
        rt::RaiseIndexOutOfRangeException();
    return s_toIndex[flag];
}

// Pairs 1 with 2 and 4 with 8. The default serves 8, but also catches every other value, so 0 or a
// combination such as 3 gives 4.
int32_t DirectionFlags::Opposite(int32_t flag)
{
    switch (flag)
    {
    case 1:
        return 2;
    case 2:
        return 1;
    case 4:
        return 8;
    default:
        return 4;
    }
}

// Opposite directions lie two indices apart: index 0 is flag 1, whose opposite 2 is index 2; index
// 1 is flag 8, whose opposite 4 is index 3. Index 3 is handled by the default, as is any value out
// of range.
int32_t DirectionFlags::FromIndex(int32_t index)
{
    switch (index)
    {
    case 0:
        return 1;
    case 2:
        return 2;
    case 1:
        return 8;
    default:
        return 4;
    }
}

void RankedTextEntry::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<RankedTextEntry>(image, game::kGameNamespace, "RankedTextEntry",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(RankedTextEntry, m_key, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(RankedTextEntry, m_mesh, rt::FieldAttr::Public)
        .constructor<&RankedTextEntry::Ctor>();
}

void RankedTextFiller::RegisterClass(rt::Image* image)
{
    using F = RankedTextFiller;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<F, TE::MonoBehaviour>(image, game::kGameNamespace, "RankedTextFiller",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(F, m_entries, P)
        .TORVO_RT_FIELD(F, m_number, P)
        .TORVO_RT_FIELD(F, m_rank, P)
        .TORVO_RT_FIELD(F, m_normalSize, P)
        .TORVO_RT_FIELD(F, m_specialSize, P)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, SetValues)
        .TORVO_RT_METHOD(F, Apply);
}

// Only DrawArrow is registered; ArrowSegments can be called from C++ alone.
void GizmoArrows::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<GizmoArrows>(image, game::kGameNamespace, "GizmoArrows", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(GizmoArrows, DrawArrow, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

void DirectionFlags::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<DirectionFlags>(image, game::kGameNamespace, "DirectionFlags", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(DirectionFlags, ToIndex, S)
        .TORVO_RT_METHOD(DirectionFlags, Opposite, S)
        .TORVO_RT_METHOD(DirectionFlags, FromIndex, S);
}
