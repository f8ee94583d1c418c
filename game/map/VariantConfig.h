// The test variant of a build: one of five variants (0 to 4) and a pair of test values, each kept in
// the progress store. The developer overlay cycles the variant (through all five only in a build with
// the variant option, option 12; else it stays at 0) and draws the pair at random.
#pragma once

#include "game/core/Singleton.h"

struct VariantConfig : Singleton<VariantConfig>
{
    static constexpr const char* kVariantKey = "TestVariant";
    static constexpr const char* kPairKeys[2] = {"TestVariantPairA", "TestVariantPairB"};
    static constexpr int32_t kVariantCount = 5;
    static constexpr const char* kVariantNames[kVariantCount] = {"A", "B", "C", "D", "E"};

    static inline int32_t s_current = 0;
    // Set when the variant changed since the instance was made (its users read their parameters again).
    bool m_changed;

    void Ctor() { Singleton<VariantConfig>::Ctor(); }
    // Becomes the persistent instance and reads the stored variant.
    void Awake();
    static int32_t get_Current() { return s_current; }
    // The name of a variant, null outside 0 to 4.
    static const char* VariantName(int32_t variant);
    // The next variant (after 4 back to 0) in a build with the variant option, else 0; stored, and the
    // instance marked changed.
    void CycleCurrent();
    // Stores the two test values.
    static void SetPair(int32_t a, int32_t b);

    static void RegisterClass(rt::Image* image);
};
