// Shows its object only while every one of several features is available (each condition may ask for
// the feature to be unavailable instead): the conjunction of the registry's answers, applied the way
// a single feature's toggle applies its own.
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/Runtime.h"

// One condition of a group toggle: a feature identifier and whether its answer counts inverted.
struct FeatureCondition : rt::Object
{
    int32_t m_featureId;
    bool m_invert;

    void Ctor() {}
    static FeatureCondition* Make(int32_t featureId, bool invert);
    static void RegisterClass(rt::Image* image);
};

struct FeatureGroupToggle : GameBehaviour
{
    rt::Array<FeatureCondition*>* m_features;
    bool m_setActive;
    // One answer per condition, already inverted where its condition says so.
    rt::Array<bool>* m_states;
    // The visibility applied last.
    bool m_visible;

    void Ctor();
    // Only with the registry: one listener per condition's feature (the registry answers each at once),
    // then the visibility applied whatever it was before.
    void Start();
    void OnDestroy();
    // The first condition of the feature takes the answer; the visibility is applied when it changed.
    void OnFeatureChanged(int32_t featureId, bool available);
    void Apply(bool force);
    bool IsVisible();

    static void RegisterClass(rt::Image* image);
};
