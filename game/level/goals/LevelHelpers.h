// Small helpers beside the goals: the filler of localised texts with a number and a rank word, the
// debug arrows, and the tables between direction flags (1, 2, 4, 8) and indices.
#pragma once

#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct TextMesh;
}

// A text key and the text mesh that shows its translation.
struct RankedTextEntry : rt::Object
{
    rt::String* m_key;
    TorvoEngine::TextMesh* m_mesh;
    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

struct RankedTextFiller : TorvoEngine::MonoBehaviour
{
    rt::List<RankedTextEntry*>* m_entries;
    int32_t m_number;
    int32_t m_rank; // 1 to 4
    float m_normalSize;
    float m_specialSize;

    // The object whose translated text receives the number ("{0}") and the rank word ("{1}").
    static constexpr const char* kFilledObjectName = "RankText";
    static constexpr const char* kNumberMarker = "{0}";
    static constexpr const char* kRankMarker = "{1}";

    void Ctor();
    void SetValues(int32_t number, int32_t rank);
    void Apply();

    // The word of ranks 1 to 4; the empty text for any other rank.
    static const char* RankWord(int32_t rank);
    // Every "{0}" becomes `first` and every "{1}" becomes `second`; any other brace stays as it is,
    // so a translation with stray braces shows as written instead of failing.
    static std::string FillPlaceholders(const std::string& text, const std::string& first,
                                        const std::string& second);

    static void RegisterClass(rt::Image* image);
};

struct GizmoArrows : rt::Object
{
    struct Segment
    {
        TorvoEngine::Vector3 from;
        TorvoEngine::Vector3 to;
    };
    // The arrow's shaft and its two head strokes (the direction turned by 210 and -210 degrees about
    // the forward axis, scaled by 0.35); no segment for a zero direction.
    static int32_t ArrowSegments(TorvoEngine::Vector3 from, TorvoEngine::Vector3 dir, Segment out[3]);
    static void DrawArrow(TorvoEngine::Vector3 from, TorvoEngine::Vector3 dir);
    static void RegisterClass(rt::Image* image);
};

struct DirectionFlags : rt::Object
{
    static inline int32_t s_toIndex[9] = {0, 2, 0, 0, 1, 0, 0, 0, 3};
    // The index of a flag 0..8; outside that range raises the index error.
    static int32_t ToIndex(int32_t flag);
    static int32_t Opposite(int32_t flag);
    static int32_t FromIndex(int32_t index);
    static void RegisterClass(rt::Image* image);
};
