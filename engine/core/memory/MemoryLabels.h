#pragma once
// The built-in memory labels: what every engine allocation is for.
#include <cstdint>

using MemoryLabel = int32_t;

enum : MemoryLabel
{
#define MEMORY_LABEL(identifier, value, text) kMem##identifier = value,
#include "engine/core/memory/MemoryLabels.def"
#undef MEMORY_LABEL

    // Number of built-in labels; labels from here on are custom labels.
    kMemLabelCount = 126,
    kMemFirstCustomLabel = 126,
    kMemCustomLabelSlots = 512,
};

// The name of a label as error texts print it ("Custom" for any label above 125).
const char* GetMemoryLabelName(MemoryLabel label);
