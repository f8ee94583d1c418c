// Names of the built-in memory labels, indexed by label.
#include "engine/core/memory/MemoryLabels.h"

namespace
{
const char* const kMemoryLabelNames[] = {
#define MEMORY_LABEL(identifier, value, text) text,
#include "engine/core/memory/MemoryLabels.def"
#undef MEMORY_LABEL
};
static_assert(sizeof(kMemoryLabelNames) / sizeof(kMemoryLabelNames[0]) == kMemLabelCount,
              "one name per built-in label");

// The table lists the labels in value order, so that a label indexes its name.
constexpr MemoryLabel kMemoryLabelValues[] = {
#define MEMORY_LABEL(identifier, value, text) value,
#include "engine/core/memory/MemoryLabels.def"
#undef MEMORY_LABEL
};
constexpr bool LabelsAreInValueOrder()
{
    for (MemoryLabel i = 0; i < kMemLabelCount; ++i)
        if (kMemoryLabelValues[i] != i)
            return false;
    return true;
}
static_assert(LabelsAreInValueOrder(), "MemoryLabels.def lists the labels in value order");
} // namespace

const char* GetMemoryLabelName(MemoryLabel label)
{
    if (label < 0 || label >= kMemLabelCount)
        return "Custom";
    return kMemoryLabelNames[label];
}
