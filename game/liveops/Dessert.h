// Desserts stand in levels as collectibles: the vehicle collects one by touching it, which plays the
// dessert sound and tells the game through DessertCollectedEvent; the level manager keeps the count of
// the kind in the progress store and the HUD's dessert counter counts up. A dessert prefab is also the
// definition of its kind: its key, and the icon the dessert screen's inventory shows.
#pragma once

#include "game/scenery/CollectibleItem.h"

struct Dessert : CollectibleItem
{
    // The visible model, made under the collectible when it wakes (unless it has a child already).
    TorvoEngine::GameObject* m_model;
    // The model shown for this kind in the dessert screen's inventory.
    TorvoEngine::GameObject* m_icon;
    // The kind's key: the name the progress store counts this kind under.
    rt::String* m_dessertName;
    // The spot of the level the dessert stands on; its name is the one the level keeps between visits.
    TorvoEngine::Transform* m_spot;

    void Ctor() { CollectibleItem::Ctor(); }
    void Awake();
    void CollectBody();
    rt::String* BuildKeyBody() { return m_dessertName; }
    rt::String* get_Text();

    rt::String* get_DessertName() { return m_dessertName; }
    TorvoEngine::Transform* get_Spot() { return m_spot; }
    void set_Spot(TorvoEngine::Transform* spot) { m_spot = spot; }
    static void RegisterClass(rt::Image* image);
};

// Sits on the vehicle and collects the desserts that touch its trigger collider. In game mode 4 its
// collider is switched off, and the desserts there are collected by their own contact test only.
struct DessertCollector : GameBehaviour
{
    TorvoEngine::Collider* m_collider;

    void Ctor() { GameBehaviour::Ctor(); }
    void Awake();
    void OnTriggerEnter(TorvoEngine::Collider* other);
    static void RegisterClass(rt::Image* image);
};

// The HUD's count of the desserts collected in this level: two texts (the number and its shadow),
// rewritten and bumped with an animation and a particle burst once per frame in which desserts were
// collected. It shows only in a level that holds desserts, for a player who has collected one before.
struct DessertCounter : GameBehaviour
{
    TorvoEngine::TextMesh* m_text;
    TorvoEngine::TextMesh* m_textShadow;
    bool m_refreshText;
    bool m_playEffect;

    static constexpr const char* kTextChild = "Count";
    static constexpr const char* kShadowChild = "CountShadow";
    static constexpr const char* kBumpChild = "Bump";
    static constexpr const char* kParticlesChild = "Sparkles";

    void Ctor();
    void Start();
    void OnEnable();
    void LateUpdate();
    void OnDestroy();
    void OnDessertCollected(DessertCollectedEvent event);
    // Whether the level placed desserts (some still standing, or some collected this visit).
    static bool LevelHoldsDesserts(TorvoEngine::MonoBehaviour* level);
    static void RegisterClass(rt::Image* image);
};
