// The one vehicle part chosen for the whole player base from a seed in the online title data: every
// device that reads the same seed chooses the same part. A cake race pays a bonus when the vehicle holds
// that part. The two draws (category, then index) run on the engine generator seeded with the seed, and
// the generator's state is put back afterwards on every path, so nobody else sees the draws.
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/lib/Collections.h"

struct BasePart;
struct GameAction;

struct BonusPartSelector : Singleton<BonusPartSelector>
{
    static constexpr const char* kSeedKey = "bonus_part_seed";
    static constexpr int32_t kCategoryCount = 4;

    GameAction* m_onPartChosen;
    bool m_isFetching;
    int32_t m_seed;
    BasePart* m_selectedPart;

    void Ctor() { Singleton<BonusPartSelector>::Ctor(); }
    void Start();
    void OnLoggedIn() { FetchSeed(); }
    void FetchSeed();
    // The title data's answer: the seed is applied when it reads as a decimal 32-bit int.
    void OnSeedReceived(rt::String* seedText);
    void OnFetchFailed() { m_isFetching = false; }
    // The backend's title data: the seed's text, or a failed fetch without one.
    void OnTitleData(rt::Dictionary<rt::String*, rt::String*>* values);
    void OnTitleDataFailed(int32_t) { OnFetchFailed(); }
    void ApplySeed(int32_t seed);
    void Refresh();

    static BasePart* get_SelectedPart();
    static void set_SelectedPart(BasePart* part);
    // The category drawn first for a seed (0..3); the choice's first draw.
    static int32_t CategoryOfSeed(int32_t seed);

    static void RegisterClass(rt::Image* image);
};
