// Watches a set of collectible items in a level (one named item, or every item below the scene's set
// root) and reports its achievement complete once each of them is collected. Items collected in earlier
// runs of the current mode count at once; a tracker whose achievement is already complete, or that finds
// nothing to watch, removes itself.
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

struct CollectibleItem;

struct CollectSetAchievement : GameBehaviour
{
    rt::String* m_itemName;
    rt::String* m_achievementId;
    int32_t m_total;
    int32_t m_collected;
    rt::List<rt::String*>* m_names;
    rt::List<CollectibleItem*>* m_watched;

    // The item name that stands for every item below the root object of this name.
    static constexpr const char* kWholeSetMarker = "*";
    static constexpr const char* kSetRootName = "Collectibles";

    void Ctor();
    void Awake();
    void Start();
    void OnDestroy() { Teardown(); }
    void Teardown();
    void OnItemCollected(CollectibleItem* item);
    bool IsWholeSet();
    // The names of the items' objects below the root (inactive ones too), in the order found; none
    // without the root.
    static rt::List<rt::String*>* CollectSetNames();

    static void RegisterClass(rt::Image* image);
};
