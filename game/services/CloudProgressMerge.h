// The progress store against its cloud copy: what a copy read from the cloud brings to this device's
// progress, entry by entry, against the copy the two last agreed on (the base: the last copy this device
// stored in the cloud or took from it). An entry only the cloud changed since the base comes down; one only
// this device changed stays; one both changed (or any difference without a base) is merged so that no
// progress is lost: the larger of two numbers (counters, stars, unlocks and balances only grow while a
// player plays; the larger balance is never the sum, so no coin is doubled), true over false, and this
// device's text or decimal number. An entry the cloud copy lacks is never removed here.
#pragma once

#include <cstdint>
#include <string>

struct SecureKeyValueStore;

namespace services_sdk
{
struct ProgressMerge
{
    int32_t taken = 0;  // entries the cloud brought (new here, or changed only there)
    int32_t merged = 0; // entries both sides changed, merged by the rule above
    int32_t kept = 0;   // entries this device changed, kept over the cloud's older value
    bool Changed() const { return taken + merged > 0; }
    std::string Described() const;
};

// Merges `cloud` into `local` (which takes every change through its setters); `base` may be null.
ProgressMerge MergeProgress(SecureKeyValueStore* local, SecureKeyValueStore* cloud, SecureKeyValueStore* base);
} // namespace services_sdk
