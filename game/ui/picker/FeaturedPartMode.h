// The featured-part mode: an ordinary level's mode in which the custom part picker marks the featured
// variant. A level object that carries FeaturedPartLevel is played in it.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/vehicle/level/DefaultLevelMode.h"

struct FeaturedPartMode : DefaultLevelMode
{
    // The local progress flag that allows the featured marker at all.
    static constexpr const char* kEnabledKey = "featured_part_enabled";

    void Ctor() { DefaultLevelMode::Ctor(); }

    static void RegisterClass(rt::Image* image);
};

// The mark on a level object: its level is played in the featured-part mode.
struct FeaturedPartLevel : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }

    static void RegisterClass(rt::Image* image);
};
