#pragma once
// One evaluation of a blend tree: the tree is walked from its root, each inner node splits its weight
// among its children by its blend type and every leaf of positive weight is reported with its clip, speed
// factor, mirror flag and cycle offset, with the tree's weighted duration. The scratch and the output are
// sized by their owner and created through its allocator.
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/kinemor/Memory.h"
#include "engine/animation/kinemor/ValueArray.h"

#include <cstdint>

class AnimationClip;

namespace kinemor
{
// The clips a controller's leaves name by clip ID; an entry may be null.
struct ClipTable
{
    AnimationClip* const* clips = nullptr;
    uint32_t count = 0;

    AnimationClip* Get(uint32_t clipID) const { return clipID < count ? clips[clipID] : nullptr; }
};

// The parameters a tree reads: the controller's value-array constant and values.
struct BlendTreeContext
{
    const ValueArrayConstant* constant = nullptr;
    const ValueArray* values = nullptr;
};

struct BlendTreeLeaf
{
    float weight = 0.0f;
    int32_t clipID = 0; // -1 ends the list
    float speedFactor = 1.0f;
    bool mirror = false;
    float cycleOffset = 0.0f;
    int32_t leafIndex = 0; // the leaf's place among all leaves of the tree, and its state-mixer input
};

struct BlendTreeOutput
{
    BlendTreeLeaf* leaves = nullptr;
    uint32_t leafCount = 0;
    float duration = 0.0f;
};

struct BlendTreeWorkspace
{
    float* nodeWeights = nullptr;
    float* childWeights = nullptr;
    int32_t* limitingNeighbours = nullptr;
    Vector2f* childPolar = nullptr;
    uint32_t count = 0;
};

// Fills `output` with the weighted leaves of `tree` (the list ends at the first clip ID -1). Leaves beyond
// the output's capacity and nodes beyond the workspace's count are not evaluated.
void ComputeBlendTreeWeights(const BlendTreeConstant* tree, const BlendTreeContext& values,
                             BlendTreeOutput* output, BlendTreeWorkspace* workspace, const ClipTable& clips);
// The child weights of one inner node of blend type 0 to 3 for the parameter point (x, y).
void ComputeBlendNodeWeights(const BlendTreeNodeConstant* node, float* childWeights, float x, float y);

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t count, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCount, memory::Allocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
} // namespace kinemor
