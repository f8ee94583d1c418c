// A chain of hinged links spanning from its own origin to its end-anchor child: built from a link
// prefab when it wakes, each link's joint connected to the previous link and the anchor's to the last;
// thin connector pieces are laid between consecutive links every frame; the break force of every link
// joint survives a design-time reset; broken chains come back through their links' resets when the
// level leaves the run; and one of its notifiers firing during the run reports the chain achievement
// (once per application run).
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

struct EventRelay;

struct JointChain : GameBehaviour
{
    TorvoEngine::GameObject* m_linkPrefab;
    TorvoEngine::GameObject* m_connectorPrefab;
    float m_linkLength;
    float m_linkGap;
    TorvoEngine::Transform* m_linksRoot;
    TorvoEngine::Transform* m_endAnchor;
    rt::List<TorvoEngine::Transform*>* m_links;
    rt::List<TorvoEngine::GameObject*>* m_connectors;
    rt::List<EventRelay*>* m_notifiers;
    rt::List<float>* m_savedBreakForces;
    bool m_hasWeakLink;

    static inline bool s_achievementReported = false;

    // At most this many links are added by one build; a restored break force below kWeakLink makes a
    // weak chain, which is not restored on leaving the run.
    static constexpr int32_t kMaxAddedLinks = 101;
    static constexpr float kWeakLink = 0.1f;
    // The game's data for the chain: child names, name formats and the achievement.
    static constexpr const char* kLinksRoot = "Links";
    static constexpr const char* kEndAnchor = "EndAnchor";
    static constexpr const char* kConnectorRoot = "Connectors";
    static constexpr const char* kLinkName = "Link";
    static constexpr const char* kConnectorName = "Connector";
    static constexpr const char* kAchievementKey = "achievement.chain_broken";

    void Ctor();
    void Awake();
    void OnDestroy();
    void Update() { UpdateConnectors(); }
    void Build();
    void Rebuild() { Build(); }
    void Reset();
    void CaptureAndClear();
    void UpdateConnectors();
    void OnGameStateChanged(GameStateChangedEvent event);
    void RestoreIfBroken();
    void TrackNotifiers();
    void OnNotifierFired(EventRelay* relay);

    static void RegisterClass(rt::Image* image);
};

void RegisterJointChainClasses(rt::Image* image);
