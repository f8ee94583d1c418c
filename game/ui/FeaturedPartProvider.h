// The featured custom part: the variant the game's configuration names in its featured section (part
// type and variant number), taken from the game data's custom-part sets. Screens read the current part
// and listen for its change.
#pragma once

#include "game/core/Singleton.h"

struct BasePart;
struct GameAction;

struct FeaturedPartProvider : Singleton<FeaturedPartProvider>
{
    BasePart* m_currentPart;
    GameAction* m_configurationReady;

    static inline GameAction* s_partChanged = nullptr;
    static constexpr const char* kSection = "featured";
    static constexpr const char* kPartTypeKey = "partType";
    static constexpr const char* kVariantKey = "variant";

    void Ctor() { Singleton<FeaturedPartProvider>::Ctor(); }
    // Reads the featured section now and again whenever the configuration arrives.
    void Awake();
    void OnDestroy();
    // Reads the featured section again; a part other than the current one becomes current and
    // PartChanged is raised. Without the section, or for a variant the game data lacks, there is none.
    void Refresh();
    BasePart* get_CurrentPart() { return m_currentPart; }
    static void add_PartChanged(GameAction* handler);
    static void remove_PartChanged(GameAction* handler);

    static void RegisterClass(rt::Image* image);
};
