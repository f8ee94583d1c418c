#pragma once
// The animation module object: what modules outside animation reach through Kinemor::GetKinemorAnimation.
// It carries their custom bindings (written against the object model's binding records) into the binding
// cache, maps skinned-mesh bones onto an animator's avatar skeleton and hands out an animator's job fence.
// The module's start-up callback creates and publishes it before the classes initialise and installs the
// skinned meshes' bone-matrix hook; its clean-up callback clears the hook and frees it.
#include "engine/objects/transform/RectTransform.h"

#include <cstdint>

class IAnimationBinding;

class KinemorAnimationModule final : public Kinemor::KinemorAnimation
{
public:
    KinemorAnimationModule() = default;
    ~KinemorAnimationModule() override;
    KinemorAnimationModule(const KinemorAnimationModule&) = delete;
    KinemorAnimationModule& operator=(const KinemorAnimationModule&) = delete;

    bool MapBones(Object* animator, const uint32_t* boneHashes, int32_t count, uint16_t* out) override;
    // Wraps `binding` for the binding cache as the custom binding `bindingKind` (0 to 28) of `classID`; a
    // later registration of the same kind replaces the earlier one. Other kinds are refused.
    void RegisterBinding(int32_t classID, int32_t bindingKind, Kinemor::IAnimationBinding* binding) override;
    JobFence* GetJobFence(Object* animator) override;

    // The binding cache's face of the binding registered under `bindingKind`, or null.
    IAnimationBinding* GetRegisteredBinding(int32_t bindingKind) const;
};

// Adds the module's start-up and clean-up callbacks to the engine's module callbacks (once).
void RegisterAnimationModule();
