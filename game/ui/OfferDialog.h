// The modal dialog in which live-event screens offer a bundle of rewards for the spendable balance: the
// price on its labels, the bundle's icon, the offer's figure in the offer's skin, one item per reward
// under its row layout; accept (when the balance covers the price, else the shop is offered and the
// dialog stays), decline, or acknowledge the hint; the choice goes to analytics when it is on, and the
// dialog destroys itself. Until the player has acknowledged it once, opening points the hint hand at the
// hint target.
// HintHand is the pointing hand: pointed at a target it shows itself and plays its pointing over and
// over (glides in to the target, presses, lifts), beginning again wherever the target moves; hiding stops it.
// OfferCatalogue is the least table of offers: an offer id's rewards (kind and sub-kind) and the icon
// material of an icon kind, filled by whoever defines the offers (a scene or a test).
#pragma once

#include "game/ui/DialogWindow.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct Material;
}
struct RowLayout;
struct SkeletonAnimation;
struct TutorialPointer;
struct ActionSequence;

struct HintHand : TorvoEngine::MonoBehaviour
{
    // The glide starts this far from the target (right and down) and takes kGlideSeconds; the press
    // holds kPressSeconds and the lifted hand waits kRestSeconds before the next round.
    static constexpr float kGlideOffset = 0.6f;
    static constexpr float kGlideSeconds = 0.5f;
    static constexpr float kPressSeconds = 0.25f;
    static constexpr float kRestSeconds = 0.5f;

    TorvoEngine::Transform* m_target;
    // Scene settings: the hand figure (this object when none) and its press effect (optional).
    TorvoEngine::GameObject* m_handObject;
    TorvoEngine::GameObject* m_pressEffect;
    TutorialPointer* m_pointer;
    ActionSequence* m_sequence;
    TorvoEngine::Vector3 m_pointedAt; // the target's position when the pointing began

    void Ctor() { MonoBehaviour::Ctor(); }
    void PointAt(TorvoEngine::Transform* target);
    void Hide();
    // Plays the pointing: a finished round starts again, a moved target begins it anew.
    void Update();
    TorvoEngine::Transform* get_Target() { return m_target; }
    bool get_IsPointing() { return m_sequence != nullptr; }

    static void RegisterClass(rt::Image* image);
};

struct OfferReward : rt::Object
{
    int32_t m_kind;
    int32_t m_subKind;
    void Ctor(int32_t kind, int32_t subKind)
    {
        m_kind = kind;
        m_subKind = subKind;
    }
    static void RegisterClass(rt::Image* image);
};

struct OfferCatalogue : rt::Object
{
    static inline rt::Dictionary<int32_t, rt::List<OfferReward*>*>* s_rewards = nullptr;
    static inline rt::Dictionary<int32_t, TorvoEngine::Material*>* s_icons = nullptr;

    // The offer's rewards in order; an empty list for an unknown offer.
    static rt::List<OfferReward*>* GetRewards(int32_t offerId);
    static void SetRewards(int32_t offerId, rt::List<OfferReward*>* rewards);
    // The icon material of the kind; null for an unknown kind.
    static TorvoEngine::Material* GetIcon(int32_t iconKind);
    static void SetIcon(int32_t iconKind, TorvoEngine::Material* icon);
    static void Clear();

    static void RegisterClass(rt::Image* image);
};

struct OfferDialog : DialogWindow
{
    static constexpr const char* kHintSeenKey = "OfferDialogHintSeen";
    static constexpr const char* kHintHandName = "OfferHintHand";
    static constexpr const char* kIconChildName = "Icon";
    static constexpr const char* kPriceFormat = "0";
    static constexpr const char* kSortingLayer = "Popup";
    static constexpr const char* kSkeletonAnimation = "idle";
    static constexpr const char* kAnalyticsEvent = "offer_dialog";
    static constexpr const char* kChoiceKey = "choice";
    static constexpr const char* kIdKey = "offer_id";
    static constexpr const char* kAccepted = "accepted";
    static constexpr const char* kDeclined = "declined";

    TorvoEngine::Component* m_priceLabelRoot;
    TorvoEngine::Renderer* m_iconRenderer;
    TorvoEngine::Transform* m_itemRoot;
    rt::Array<TorvoEngine::GameObject*>* m_pageObjects;
    RowLayout* m_itemLayout;
    TorvoEngine::GameObject* m_itemPrefabA; // kind 1, a sub-kind other than 1 and 2
    TorvoEngine::GameObject* m_itemPrefabB; // kind 1, sub-kind 2
    TorvoEngine::GameObject* m_itemPrefabC; // kind 1, sub-kind 1
    TorvoEngine::GameObject* m_itemPrefabD; // any other kind
    SkeletonAnimation* m_offerSkeleton;
    TorvoEngine::GameObject* m_firstPageExtra;
    TorvoEngine::GameObject* m_hintTarget;
    HintHand* m_hintHand;
    int32_t m_offerId;
    int32_t m_price;

    void Ctor();
    int32_t get_Price() { return m_price; }
    void set_Price(int32_t price) { m_price = price; }
    static bool IsHintSeen();
    static void SetHintSeen(bool seen);
    void Awake();
    void OpenModalBody();
    void CloseModalBody();
    void Setup(int32_t price, int32_t iconKind, rt::Object* unused, int32_t offerId);
    TorvoEngine::GameObject* PrefabFor(OfferReward* reward);
    void SpawnItems(int32_t offerId);
    void SetPage(int32_t page);
    void Accept();
    void Decline();
    void AcknowledgeHint();
    void CloseAndDestroy();

    static void RegisterClass(rt::Image* image);

private:
    void ReportChoice(const char* choice);
};

void RegisterOfferDialogClasses(rt::Image* image);
