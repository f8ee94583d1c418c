// The custom-part set of one part type: the variant prefabs a player may use in place of the standard
// part. GameData::GetCustomPartSet offers part type 42's set only once its progress key is stored.
#pragma once

#include "platform/runtime/List.h"

struct BasePart;

struct CustomPartSet : rt::Object
{
    int32_t m_partType;
    rt::List<BasePart*>* m_variants;

    void Ctor();
    int32_t get_PartType() { return m_partType; }
    rt::List<BasePart*>* get_Variants() { return m_variants; }
    rt::List<BasePart*>* get_Parts() { return m_variants; }

    static void RegisterClass(rt::Image* image);
};
