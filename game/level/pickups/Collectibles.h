// The pickups of the two collectible kinds the game hides in its levels (45 of the first kind, 15 of the
// second). Each counts once per mode: the progress store keeps its collected flag under a key holding
// the current mode's text, and a pickup already collected in this mode shows collected at its start.
// A collect raises the kind's count, reports the kind's achievements and shows a celebration object in
// front of the camera half a second later; the first kind pops (grows, then shrinks) before it hides.
// Each collect earns experience (the kind's pickup award, and the completing award with the kind's last
// pickup); the second kind switches its prop on when collected.
#pragma once

#include "game/scenery/CollectibleItem.h"

struct PrimaryCollectible : CollectibleItem
{
    TorvoEngine::GameObject* m_celebration;
    bool m_animating;
    float m_animTime;

    static constexpr const char* kKeyPrefix = "collectible_";
    // The pop: growing until 0.2 s, shrinking until 1 s.
    static constexpr float kGrowTime = 0.2f;
    static constexpr float kPopTime = 1.0f;
    static constexpr const char* kFirstAchievement = "collectible_first";
    static constexpr const char* kCountAchievements[4] = {"collectibles_a_5", "collectibles_a_15",
                                                          "collectibles_a_30", "collectibles_a_45"};

    void Ctor() { CollectibleItem::Ctor(); }
    void Start();
    void Update();
    void CollectBody();
    void OnCollectedBody();
    rt::String* BuildKeyBody();
    rt::String* GetSaveSuffix() { return rt::StringNew(""); }

    static void RegisterClass(rt::Image* image);
};

struct PropController;

struct SecondaryCollectible : CollectibleItem
{
    TorvoEngine::GameObject* m_celebration;
    bool m_disabled;
    rt::Array<TorvoEngine::Collider*>* m_colliders;
    PropController* m_propController;

    static constexpr const char* kKeySuffix = "_b";
    static constexpr const char* kFirstAchievement = "collectible_b_first";
    static constexpr const char* kCountAchievement = "collectibles_b_15";

    void Ctor() { CollectibleItem::Ctor(); }
    void Start();
    void CollectBody();
    void OnCollectedBody();
    rt::String* BuildKeyBody();
    rt::String* GetSaveSuffix() { return rt::StringNew(""); }
    // A contact: a prop's relay collects by the prop's reach (below); any other contact as the base's.
    void OnTriggerEnter(TorvoEngine::Collider* other);
    void OnTriggerStay(TorvoEngine::Collider* other);
    // Collects through a prop's relay on `other`: never while off or while the level builds (state 8);
    // a circle prop (mode 0) collects at once, a cone prop (mode 1) when the pickup lies strictly within
    // its reach (size and margin) of the prop, or when the offset from `other` to the pickup in the x-y
    // plane lies within half the cone's angle of the prop's up axis. Answers whether it collected.
    bool TryCollect(TorvoEngine::Collider* other);
    // Switches the pickup off or on: its sphere colliders follow, and its prop switches on while the pickup
    // is off (and off while it is on); nothing is collected while off.
    void SetDisabled(bool disabled);

    static void RegisterClass(rt::Image* image);
};

// The celebration: after half a second, the object in front of the main camera (50 units along world
// forward).
struct CelebrationRoutine : rt::Object
{
    TorvoEngine::GameObject* m_prefab;
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext();
    rt::Object* get_Current() { return m_current; }
    void Reset();
    void Dispose() { m_state = -1; }
};

void RegisterCollectibleClasses(rt::Image* image);
