// The level-selection screen's buttons: one per level of the episode, open (number, stars, the press
// that starts the level) or locked (the lock look; the first level of a reachable row offers the row for
// its cost; a special level shows the stars its row still needs). Also the daily-challenge markers, the
// covers over later pages, the three scene buttons and the purchase or reward of a row.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/BundleLoader.h"
#include "game/flow/GameSession.h"
#include "game/flow/LevelGrid.h"
#include "game/flow/PressButton.h"
#include "game/flow/RemoteIntTable.h"
#include "game/level/MethodReference.h"
#include "game/liveops/DailyChallenge.h"
#include "game/render/level/LevelReference.h"
#include "game/render/level/LevelUnlocks.h"
#include "game/services/AnalyticsEvents.h"
#include "game/ui/GameData.h"
#include "game/vehicle/screens/LevelSelectScreen.h"
#include "game/vehicle/screens/VideoOfferDialog.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// The labels of the special levels 5, 10, ... 45.
constexpr const char* kSpecialLabels[9] = {"B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9"};

rt::String* ButtonsStr(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

void ButtonsLog(const std::string& line)
{
    TE::Debug::Log(ButtonsStr("LevelSelectScreen: " + line));
}

// Finds a child by name and gives null when the owner or the child is missing. The show and text
// helpers build on this, so a prefab may lack any of the named children without breaking the
// setup.
TE::GameObject* ButtonsChild(TE::Component* owner, const std::string& name)
{
    if (!TE::Object::op_Implicit(owner))
        return nullptr;
    TE::Transform* child = owner->get_transform()->Find(ButtonsStr(name));
    return TE::Object::op_Implicit(child) ? child->get_gameObject() : nullptr;
}

void ButtonsShow(TE::Component* owner, const std::string& name, bool on)
{
    if (TE::GameObject* child = ButtonsChild(owner, name); TE::Object::op_Implicit(child))
        child->SetActive(on);
}

void ButtonsSetText(TE::Component* owner, const std::string& name, rt::String* text)
{
    TE::GameObject* child = ButtonsChild(owner, name);
    TE::TextMesh* mesh = TE::Object::op_Implicit(child) ? child->GetComponent<TE::TextMesh>() : nullptr;
    if (TE::Object::op_Implicit(mesh))
        mesh->set_text(text);
}

// A missing config, or one without data, counts as no match, and the stars then keep the look
// their quality gives them.
bool ButtonsText3Matches()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    return !TE::Object::RtIsNull(config) && config->m_data != nullptr && config->IsText3Matching();
}

bool ButtonsAnalyticsOn()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    return !TE::Object::RtIsNull(config) && config->m_data != nullptr && config->get_IsAnalyticsEnabled();
}

// The screen stores no scene names of its own: a scene button carries the name as the first
// argument of its binding, and it is read from there.
rt::String* ButtonsSceneNameOf(PressButton* button)
{
    // A button bound to nothing (no target object, or no component of the named class on it) names no
    // scene.
    if (!TE::Object::op_Implicit(button) || button->get_Target() == nullptr)
        return nullptr;
    MethodReference* binding = button->get_Target();
    rt::Class* klass = MethodReference::ComponentClass(binding->get_ComponentName());
    if (!TE::Object::op_Implicit(binding->get_Target()) || klass == nullptr ||
        !TE::Object::op_Implicit(binding->get_Target()->GetComponent(rt::ClassGetTypeObject(klass))))
        return nullptr;
    // A binding can be valid and still have no arguments, so the list is checked before its first
    // entry is taken.
    rt::List<MethodArgument*>* entries = button->get_Target()->get_Parameters();
    if (entries == nullptr || entries->get_Count() == 0)
        return nullptr;
    return button->get_Target()->GetArgument<rt::String*>(0);
}

bool ButtonsNonEmpty(rt::String* text)
{
    return text != nullptr && rt::StringLength(text) > 0;
}

void ButtonsShowButton(PressButton* button, bool on)
{
    if (TE::Object::op_Implicit(button))
        button->get_gameObject()->SetActive(on);
}

// Points the button at a member of the screen with one text argument.
void ButtonsPoint(PressButton* button, LevelSelectScreen* screen, const char* member, rt::String* argument)
{
    // An existing binding is rewritten in place; only a button without one gets a new object.
    if (button->m_action == nullptr)
        button->m_action = rt::NewObject<MethodReference>();
    // Whatever its name suggests, this call serves here to write the binding: the target screen,
    // the member to call and its text argument.
    LabelWidget::SetTextAndStyle(button->m_action, screen, rt::StringNew(member), argument);
}

rt::String* ButtonsIndexText(int32_t index)
{
    return ButtonsStr(std::to_string(index));
}
} // namespace

rt::String* LevelSelectScreen::GetLevelLabel(int32_t index)
{
    // Ordinary levels are numbered as if the special ones were not there. Index 5 gives n = 6 and
    // the text 6 - 6 / 5 = 5, because index 4 is a special level.
    const int32_t n = index + 1;
    if (n % 5 != 0)
        return ButtonsIndexText(n - n / 5);
    // Keeps the table index within its nine entries. Index 44 is the last with a label of its own
    // (45 / 5 - 1 = 8), while index 49 gets the common label. Index -1 gives n = 0, passes the
    // test for a multiple of five and is caught here as well.
    if (index > 48 || n < 5)
        return rt::StringNew(kSpecialLabelBeyond);
    // Index 14 gives n = 15 and entry 15 / 5 - 1 = 2, the label B3.
    return rt::StringNew(kSpecialLabels[n / 5 - 1]);
}

int32_t LevelSelectScreen::RowCost(int32_t row)
{
    char key[64];
    std::snprintf(key, sizeof key, kRowCostKeyFormat, row);
    // A configured cost wins only when it is above zero. Otherwise the cost grows by 5 a row from
    // 20: row 0 costs 20, row 3 costs 35.
    const int32_t configured = RemoteIntTable::Get(rt::StringNew(key));
    return configured > 0 ? configured : row * 5 + 20;
}

// An empty or null name counts as not seen. Callers that want to play an unseen scene must
// therefore test for a name as well, as BuildLevelButtons does.
bool LevelSelectScreen::SceneSeen(rt::String* scene)
{
    if (!ButtonsNonEmpty(scene))
        return false;
    return GameProgress::GetInt(rt::StringConcat(scene, rt::StringNew(kSceneSeenSuffix)), 0,
                                GameProgress::kLocal, nullptr) == 1;
}

rt::String* LevelSelectScreen::GetStartSceneName()
{
    return ButtonsSceneNameOf(m_startSceneButton);
}

rt::String* LevelSelectScreen::GetMidSceneName()
{
    return TE::Object::op_Implicit(m_midSceneButton) ? ButtonsSceneNameOf(m_midSceneButton) : nullptr;
}

rt::String* LevelSelectScreen::GetEndSceneName()
{
    return ButtonsSceneNameOf(m_endSceneButton);
}

// Rebuilds the whole strip from the stored progress: first a button for each level, then the
// covers over later pages, then the scene buttons. The later steps need the earlier ones, as the
// covers are hung on the finished buttons and the middle scene button depends on how far the open
// levels reach.
void LevelSelectScreen::BuildLevelButtons()
{
    if (!TE::Object::op_Implicit(m_grid))
        return;
    m_grid->Clear();
    // The offers are renewed together with the grid and before the prefab check, so a press cannot
    // find an offer whose button has been cleared away.
    m_rowOffers = rt::NewObject<rt::List<RowUnlockOffer*>>();
    if (!TE::Object::op_Implicit(m_levelButtonPrefab) || !TE::Object::op_Implicit(m_specialLevelButtonPrefab))
    {
        ButtonsLog("no level button prefabs, no buttons");
        return;
    }
    const int32_t e = m_episodeIndex;
    const int32_t count = m_levels->get_Count();
    // Index of the last level that came out open; the middle scene button is tested against it
    // after the loop.
    int32_t last = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t r = i / kRowLength, c = i % kRowLength;
        const bool special = (i + 1) % kRowLength == 0;
        const bool rowOpen = LevelUnlocks::IsRowOpen(e, i);
        const bool unlocked = LevelUnlocks::IsLevelUnlocked(e, i);
        const bool offerFlag = LevelUnlocks::GetRowOfferFlag(e, i);
        // For the first level of a row the index just before is the previous row's special level,
        // which need not be done. The test therefore looks two back: with rows of five, level 5
        // asks for level 3, not 4. Level 0 has nothing before it and counts as ready.
        const bool previousDone = i == 0 || LevelUnlocks::IsLevelCompleted(e, c == 0 ? i - 2 : i - 1);
        // A bought row opens its ordinary levels; its special level still needs its stars.
        const bool bought = LevelUnlocks::IsRowBought(e, i);
        const bool justUnlocked = GameProgress::IsRowJustUnlocked(e, r);

        auto* made = rt::As<TE::GameObject>(
            TE::Object::Instantiate(special ? m_specialLevelButtonPrefab : m_levelButtonPrefab));
        PressButton* button = TE::Object::op_Implicit(made) ? made->GetComponent<PressButton>() : nullptr;
        if (!TE::Object::op_Implicit(button))
        {
            ButtonsLog("the level button prefab has no button");
            // The copy has not joined the grid yet, so clearing the grid would not remove it; it
            // is destroyed here instead.
            if (TE::Object::op_Implicit(made))
                TE::Object::Destroy(made);
            continue;
        }
        made->set_name(rt::StringNew(kButtonName));
        ButtonsSetText(button, kRequirementChild, rt::StringNew("")); // only a locked button fills it
        made->get_transform()->set_parent(m_grid->get_transform());
        m_grid->Add(made);

        // An ordinary level opens when the one before it is done, when its row was bought, or when
        // it is unlocked itself. A special level opens only through its own unlock, so in a bought
        // row the ordinary levels are playable while the special one still shows its star count.
        if ((!special && (previousDone || bought)) || unlocked)
        {
            SetupOpenButton(button, i, special);
            last = i;
        }
        else if (special)
            SetupLockedButton(button, i, true, false, true);
        else if (rowOpen)
        {
            // Only the first button of a row can carry the offer, so a row is offered once.
            // Reaching this branch also means that the level is still locked and the row not yet
            // bought.
            const bool offer = c == 0 && offerFlag;
            if (offer)
                AttachRowUnlockOffer(button, r, i / m_levelsPerPage, e, previousDone);
            SetupLockedButton(button, i, false, offer, true);
        }
        else
            SetupLockedButton(button, i, false, false, false);

        // The flag is cleared with the first button made for the row. The row's other buttons read
        // it afterwards and find it unset, so the effect plays once per row and not once per
        // button.
        if (justUnlocked)
        {
            PlayRowUnlockEffect();
            GameProgress::SetRowJustUnlocked(e, r, false);
        }
        // Only a button that still calls the ordinary level press is diverted to the start scene;
        // one that is bound to something else keeps its binding. After the scene has been seen,
        // the next build leaves the ordinary press in place.
        if (i == 0 && ButtonsNonEmpty(GetStartSceneName()) && !SceneSeen(GetStartSceneName()) &&
            button->m_action != nullptr && button->m_action->get_MethodName() != nullptr &&
            rt::StringEquals(button->m_action->get_MethodName(), rt::StringNew(kLevelPressMember)))
            ButtonsPoint(button, this, kFirstLevelMember, ButtonsIndexText(i));
        // Index 15 is the sixteenth level, the first beyond fifteen. The level must itself be
        // unlocked here; being open because the previous one is done is not enough.
        if (i == 15 && TE::Object::op_Implicit(m_midSceneButton) && unlocked &&
            ButtonsNonEmpty(GetMidSceneName()) && !SceneSeen(GetMidSceneName()))
            ButtonsPoint(button, this, kMidLevelMember, ButtonsIndexText(i));

        if (DailyChallenge::IsInstantiated())
        {
            DailyChallenge* daily = DailyChallenge::get_Instance();
            int32_t slot = -1;
            // The order of the tests matters: FindByLevel fills in the slot that the revealed and
            // completed tests use. A challenge gets its marker only between being revealed and
            // being completed.
            if (daily->HasSet() && daily->FindByLevel(e, i, &slot) && daily->IsRevealed(slot) &&
                !daily->IsCompleted(slot) && m_challengeMarkerPrefabs != nullptr &&
                m_challengeMarkerPrefabs->Length() > 0)
            {
                const int32_t t = daily->GetChallengeType(slot);
                // Types 1 to 6 pick the prefab at their own index if the array reaches that far,
                // and everything else falls back to prefab 0. With four prefabs, type 3 takes
                // prefab 3 and type 5 takes prefab 0.
                const int32_t at = t >= 1 && t <= 6 && t < m_challengeMarkerPrefabs->Length() ? t : 0;
                auto* marker =
                    rt::As<TE::GameObject>(TE::Object::Instantiate((*m_challengeMarkerPrefabs)[at]));
                if (TE::Object::op_Implicit(marker))
                {
                    // The marker takes over its button's layer, so that cameras which select by
                    // layer treat the two alike. Its position is set after the parent because it
                    // is measured from the button.
                    marker->set_layer(made->get_layer());
                    marker->get_transform()->set_parent(made->get_transform());
                    marker->get_transform()->set_localPosition(TE::Vector3{1.25f, 1.25f, -1.0f});
                }
            }
        }
    }

    // Covers over the later pages: one on the middle button of the second page (with a copy one and a
    // half screens on, unless a third-page cover follows), one on that of the third page. A page that is
    // not full has no middle button: its cover goes on the last button.
    auto cover = [&](int32_t childIndex, bool withCopy)
    {
        TE::Transform* strip = m_grid->get_transform();
        if (!TE::Object::op_Implicit(m_pageCoverPrefab) || strip->get_childCount() == 0)
            return;
        // With 20 buttons in the strip, a wish for child 22 becomes child 19. The strip was found
        // not to be empty just before, so the result cannot fall below zero.
        childIndex = std::min(childIndex, strip->get_childCount() - 1);
        auto* made = rt::As<TE::GameObject>(TE::Object::Instantiate(m_pageCoverPrefab));
        if (!TE::Object::op_Implicit(made))
            return;
        made->get_transform()->set_parent(strip->GetChild(childIndex));
        made->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, -4.0f});
        if (!withCopy || made->get_transform()->get_childCount() == 0)
            return;
        // Only the cover's first child is copied, not the whole cover, and the copy becomes its
        // sibling. Both are then placed in the same local space.
        TE::Transform* first = made->get_transform()->GetChild(0);
        auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(first->get_gameObject()));
        if (!TE::Object::op_Implicit(copy))
            return;
        copy->get_transform()->set_parent(made->get_transform());
        TE::Camera* camera = get_MainCamera();
        const float w = static_cast<float>(TE::Screen::get_width());
        // On a screen 1000 pixels wide this asks for the world x of pixel 1500. Without a main
        // camera there is nothing to convert with, and the pixel value itself is used.
        const float x = TE::Object::op_Implicit(camera)
                            ? camera->ScreenToWorldPoint(TE::Vector3{w * 1.5f, 0.0f, 0.0f}).x
                            : w * 1.5f;
        // The height is taken from the child that was copied, so the two stay level and differ
        // only sideways.
        copy->get_transform()->set_localPosition(TE::Vector3{x, first->get_localPosition().y, 0.0f});
        m_pageCover = copy;
    };
    // The numbers count in pages of fifteen levels: sixteen levels reach a second page and
    // thirty-one a third, and 22 and 37 are 15 + 7 and 30 + 7, the middles of those pages. The
    // third page is decided first because the second cover makes its copy only without it, which
    // leaves one copy at most for m_pageCover.
    const bool third = m_coverThirdPage && count >= 31;
    if (m_coverSecondPage && count >= 16)
        cover(22, !third);
    if (third)
        cover(37, true);

    // The scene buttons show once their scene has been seen.
    ButtonsShowButton(m_startSceneButton, SceneSeen(GetStartSceneName()));
    // Having seen the scene is not enough: the open levels must also reach the scene's page. With
    // page 1 and fifteen levels per page, the last open level must have index 15 or more.
    ButtonsShowButton(m_midSceneButton, last >= m_midScenePage * m_levelsPerPage && count >= 16 &&
                                            ButtonsNonEmpty(GetMidSceneName()) &&
                                            SceneSeen(GetMidSceneName()));
    ButtonsShowButton(m_endSceneButton,
                      count >= 16 && ButtonsNonEmpty(GetEndSceneName()) && SceneSeen(GetEndSceneName()));
}

void LevelSelectScreen::SetupOpenButton(PressButton* button, int32_t index, bool special)
{
    ButtonsSetText(button, kNumberChild, GetLevelLabel(index));
    ButtonsShow(button, kLockChild, false);
    // The index travels as text, because a button's binding carries a text argument; the pressed
    // member parses it back and checks its range.
    ButtonsPoint(button, this, special ? kLevelEntryPressMember : kLevelPressMember, ButtonsIndexText(index));
    // A button that carries its level's bundle request starts it now, ahead of the press.
    auto* loader = button->get_gameObject()->GetComponent<BundleLoader>();
    if (TE::Object::op_Implicit(loader))
        loader->StartPendingLoad();
    // A null entry in the level list leaves the name null, and the button then shows no stars
    // instead of failing.
    rt::String* name =
        m_levels->get_Item(index) != nullptr ? m_levels->get_Item(index)->get_LevelName() : nullptr;
    const int32_t stars = name != nullptr ? GameSession::StarsOf(name) : 0;
    int32_t quality = 0;
    // Counts how many of the three indexed counts are above one, without keeping which. If the
    // first and the third are, quality is 2 and the first two stars take the second look.
    for (int32_t q = 0; q < 3; ++q)
        if (name != nullptr && GameProgress::IsIndexedCountAboveOne(name, q))
            ++quality;
    const bool text3 = ButtonsText3Matches();
    for (int32_t q = 0; q < 3; ++q)
    {
        // A star that was earned shows one of its two looks, and one that was not shows neither.
        // With 2 stars and quality 1, star 0 gets look B, star 1 look A and star 2 stays hidden; a
        // matching text3 gives look B to every earned star.
        const bool second = q < quality || text3;
        ButtonsShow(button, kStarChildA + std::to_string(q), q < stars && !second);
        ButtonsShow(button, kStarChildB + std::to_string(q), q < stars && second);
    }
    if (special)
        ButtonsShow(button, kExtraChild, false);
}

// Takes away everything that belongs to an open level, then decides what a press does: ask for the
// row, or nothing at all. The offer must already be attached by then, since the press looks it up
// by row.
void LevelSelectScreen::SetupLockedButton(PressButton* button, int32_t index, bool special, bool offer,
                                          bool showRequirement)
{
    ButtonsShow(button, kNumberChild, false);
    ButtonsShow(button, kOpenChild, false);
    ButtonsShow(button, kSecondOpenChild, false);
    for (int32_t q = 0; q < 3; ++q)
    {
        ButtonsShow(button, kStarChildA + std::to_string(q), false);
        ButtonsShow(button, kStarChildB + std::to_string(q), false);
    }
    // The argument is the row, not the level: with rows of five, index 10 is sent as 2, which
    // OnRowOfferPressed compares with the offers' row.
    if (offer)
        // The press offers the row; it stays pressable.
        ButtonsPoint(button, this, kOfferMember, ButtonsIndexText(index / kRowLength));
    else
    {
        // A locked button refuses presses; it calls nothing.
        if (button->m_action != nullptr)
            button->m_action->Clear();
        // The lock needs the button it guards, so the reference is set right after adding it. Each
        // build makes new buttons, so a button does not collect several locks.
        auto* lock = button->get_gameObject()->AddComponent<ButtonLock>();
        if (TE::Object::op_Implicit(lock))
            lock->m_button = button;
    }
    if (special)
        SetupRowRequirementText(button, index, showRequirement);
}

void LevelSelectScreen::SetupRowRequirementText(PressButton* button, int32_t index, bool show)
{
    if (!show)
    {
        ButtonsShow(button, kOpenChild, false);
        ButtonsShow(button, kExtraChild, false);
        return;
    }
    int32_t collected = 0, required = 0;
    // Both counts start at zero and are filled in by this call; 7 stars collected of 12 required
    // are shown as 7, the separator and 12.
    LevelUnlocks::GetRowStars(m_episodeIndex, index, &collected, &required);
    ButtonsSetText(button, kRequirementChild,
                   ButtonsStr(std::to_string(collected) + kRequirementSeparator + std::to_string(required)));
}

// The steps build on each other: the cost is needed for the look, and ConnectDialog reads both the
// widget and the cost, so it has to come after them.
RowUnlockOffer* LevelSelectScreen::AttachRowUnlockOffer(PressButton* button, int32_t row, int32_t page,
                                                        int32_t episode, bool previousDone)
{
    auto* offer = rt::NewObject<RowUnlockOffer>();
    offer->m_episode = episode;
    offer->m_row = row;
    offer->m_screen = this;
    rt::List<rt::String*>* names = LevelUnlocks::GetLevelNames(episode);
    offer->m_levelNames = rt::NewArray<rt::String*>(kRowLength);
    // Takes the names of the row's levels; with rows of five, row 2 covers indices 10 to 14. If
    // the episode has only 13 names, the last two entries are null, and Grant skips them.
    for (int32_t k = 0; k < kRowLength; ++k)
    {
        const int32_t at = row * kRowLength + k;
        (*offer->m_levelNames)[k] = at < names->get_Count() ? names->get_Item(at) : nullptr;
    }
    offer->m_cost = RowCost(row);
    offer->m_widget = AttachRowOfferLook(button, page, previousDone, offer->m_cost);
    offer->ConnectDialog();
    // OnRowOfferPressed searches this list, so an offer that is not added here cannot be reached
    // from its button.
    m_rowOffers->Add(offer);
    ButtonsSetText(button, kRequirementChild, ButtonsStr(std::to_string(offer->m_cost)));
    return offer;
}

// A null result means the offer has no look of its own. The row can still be bought by pressing
// the button, because ConnectDialog accepts a missing widget and UnlockRow does not use it.
RowUnlockOfferWidget* LevelSelectScreen::AttachRowOfferLook(PressButton* button, int32_t page,
                                                            bool previousDone, int32_t cost)
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    if (!TE::Object::op_Implicit(data) || !TE::Object::op_Implicit(data->m_rowOfferPrefab) ||
        !TE::Object::op_Implicit(button))
        return nullptr;
    auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(data->m_rowOfferPrefab));
    auto* widget = TE::Object::op_Implicit(copy) ? copy->GetComponent<RowUnlockOfferWidget>() : nullptr;
    if (!TE::Object::op_Implicit(widget))
        return nullptr;
    TE::Transform* at = copy->get_transform();
    at->set_parent(button->get_transform());
    // The offer spans the row: four columns beyond the button's own width.
    TE::Transform* grid = get_transform();
    // The column width in world units, as the distance between two transformed points. The
    // screen's own position cancels out and its scale stays in; the absolute value covers a
    // mirrored axis.
    const float column = std::fabs(grid->TransformPoint(TE::Vector3{}).x -
                                   grid->TransformPoint(TE::Vector3{GetItemSize(), 0.0f, 0.0f}).x);
    auto* box = button->GetComponent<TE::BoxCollider>();
    const float width = TE::Object::op_Implicit(box) ? box->get_size().x : 0.0f;
    // With a column of 30 and a button width of 20 this gives (120 + 20) / 36.67, a scale of about
    // 3.82. A button without a box collider counts as width 0.
    widget->SetHorizontalSize((4.0f * column + width) / (width + 16.666666f));
    // The test keeps a base size of 0 from being divided by. For a frame width of 10 and a base
    // size of 100 the shift is 0.5 * 10 / 100 * 75 = 3.75.
    const float frameShift = widget->m_baseSize != 0.0f ? 0.5f * widget->m_frameWidth / widget->m_baseSize *
                                                              (widget->m_baseSize - 25.0f)
                                                        : 0.0f;
    // The look covers five columns starting at the button, so its middle lies two columns on. With
    // columns of 30 and a shift of 3.75, x is 56.25.
    at->set_localPosition(TE::Vector3{2.0f * column - frameShift, 0.0f, 1.0f});
    if (previousDone)
        widget->Play();
    widget->m_page = page;
    widget->ShowCost(cost);
    return widget;
}

// Stretches both parts sideways only: the height scale is set to 1 and the depth scale is kept. A
// part that is missing is passed over.
void RowUnlockOfferWidget::SetHorizontalSize(float size)
{
    for (TE::Transform* part : {m_partA, m_partB})
        if (TE::Object::op_Implicit(part))
            part->set_localScale(TE::Vector3{size, 1.0f, part->get_localScale().z});
}

// Keeps the number as well as showing it, so the field and the text change together.
void RowUnlockOfferWidget::ShowCost(int32_t cost)
{
    m_cost = cost;
    ButtonsSetText(this, kCostChild, ButtonsStr(std::to_string(cost)));
}

void RowUnlockOfferWidget::Play()
{
    if (auto* animation = GetComponent<TE::Animation>(); TE::Object::op_Implicit(animation))
        animation->Play();
}

// Passes the dialog's purchase press on to the delegate that ConnectDialog stored; until then a
// press does nothing.
void RowUnlockOfferWidget::OnPurchase()
{
    if (GameAction* purchase = m_onPurchase)
        purchase->Invoke();
}

// Gives the dialog its ways back to this offer: the reward grants the row without payment, the
// purchase button goes through Purchase, and opening and closing hold and release the screen.
// Without a widget or a dialog nothing is connected.
void RowUnlockOffer::ConnectDialog()
{
    VideoOfferDialog* dialog = m_widget != nullptr ? m_widget->m_dialog : nullptr;
    if (!TE::Object::op_Implicit(dialog))
        return;
    dialog->m_onRewarded = rt::NewDelegate<GameAction, &RowUnlockOffer::MarkRowUnlocked>(this);
    if (TE::Transform* child = dialog->get_transform()->Find(rt::StringNew(RowUnlockOfferWidget::kPurchaseChild));
        TE::Object::op_Implicit(child))
        if (auto* purchase = child->GetComponent<PressButton>(); TE::Object::op_Implicit(purchase))
        {
            // Judged once, when the offer is built; a balance equal to the cost is enough.
            // UnlockRow tests the balance again when it spends.
            purchase->m_buttonEnabled = GameProgress::GetBalance() >= m_cost;
            m_widget->m_onPurchase = rt::NewDelegate<GameAction, &RowUnlockOffer::Purchase>(this);
            // The button's binding targets a component by method name, and the offer is a plain
            // object. The press therefore goes to the widget first, whose delegate leads back to
            // the offer.
            auto* binding = rt::NewObject<MethodReference>();
            binding->Bind(m_widget, rt::StringNew(RowUnlockOfferWidget::kPurchaseMethod));
            purchase->m_action = binding;
        }
    dialog->add_Opened(rt::NewDelegate<DialogNotification, &RowUnlockOffer::BlockForDialog>(this));
    dialog->add_Closed(rt::NewDelegate<DialogNotification, &RowUnlockOffer::UnblockForDialog>(this));
}

void RowUnlockOfferWidget::RegisterClass(rt::Image* image)
{
    using W = RowUnlockOfferWidget;
    // The layout fields and the dialog are public so that the prefab can supply them. The purchase
    // delegate is kept out of serialization because ConnectDialog creates it at run time.
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<W, TE::MonoBehaviour>(image, game::kGameNamespace, "RowUnlockOfferWidget",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(W, m_partA, Pub)
        .TORVO_RT_FIELD(W, m_partB, Pub)
        .TORVO_RT_FIELD(W, m_frameWidth, Pub)
        .TORVO_RT_FIELD(W, m_baseSize, Pub)
        .TORVO_RT_FIELD(W, m_page, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(W, m_cost, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(W, m_dialog, Pub)
        .TORVO_RT_FIELD(W, m_onPurchase, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&W::Ctor>()
        .TORVO_RT_METHOD(W, SetHorizontalSize)
        .TORVO_RT_METHOD(W, ShowCost)
        .TORVO_RT_METHOD(W, Play)
        .TORVO_RT_METHOD(W, OnPurchase);
}

// Finds the offer by its row number and stops at the first match. A text that is no number, or a
// row without an offer, is ignored.
void LevelSelectScreen::OnRowOfferPressed(rt::String* row)
{
    int32_t r = -1;
    if (row == nullptr || !RemoteIntTable::ParseInt(rt::StringToUtf8(row).c_str(), &r))
        return;
    for (int32_t k = 0; m_rowOffers != nullptr && k < m_rowOffers->get_Count(); ++k)
        if (RowUnlockOffer* offer = m_rowOffers->get_Item(k); offer->m_row == r)
        {
            // The result is not used: when the purchase is refused, the screen simply stays as it
            // is.
            offer->UnlockRow();
            return;
        }
}

void LevelSelectScreen::PlayRowUnlockEffect()
{
    ButtonsLog("row unlock effect");
    // The sound is started before the prefab check, so a screen without an effect prefab still
    // plays it.
    StartCoroutine(PlayRowUnlockSound());
    if (!TE::Object::op_Implicit(m_rowUnlockEffectPrefab))
        return;
    auto* effect = rt::As<TE::GameObject>(TE::Object::Instantiate(
        m_rowUnlockEffectPrefab, TE::Vector3{0.0f, 0.0f, -90.0f}, TE::Quaternion{0.0f, 0.0f, 0.0f, 1.0f}));
    if (!TE::Object::op_Implicit(effect))
        return;
    if (auto* particles = effect->GetComponent<TE::ParticleSystem>(); TE::Object::op_Implicit(particles))
        particles->Play();
}

rt::Iterator LevelSelectScreen::PlayRowUnlockSound()
{
    // Gives way once before playing, so the sound is looked up after the button build that started
    // this coroutine has gone on.
    co_yield nullptr;
    auto* data = rt::As<GameData>(GameBehaviour::s_gameData);
    GameAudioManager* audio = GameAudioManager::IsInstantiated() ? GameAudioManager::get_Instance() : nullptr;
    if (TE::Object::op_Implicit(data) && TE::Object::op_Implicit(audio) &&
        TE::Object::op_Implicit(data->m_rowUnlockSound))
        audio->Play(rt::Cast<TE::AudioClip>(data->m_rowUnlockSound));
}

void LevelSelectScreen::OnRowUnlocked(RowUnlockEvent)
{
    // The listener serves one purchase: UnlockRow adds it for each row bought, so it takes itself
    // off here, or a later purchase would play the sound more than once. The removal must name the
    // same method and object as the registration.
    EventManager::RemoveListener<RowUnlockEvent>(
        EventManager::Handler<RowUnlockEvent, &LevelSelectScreen::OnRowUnlocked>(this));
    // The bought row's sound: a one-shot of the game data's unlock sound.
    auto* data = rt::As<GameData>(GameBehaviour::s_gameData);
    GameAudioManager* audio = GameAudioManager::IsInstantiated() ? GameAudioManager::get_Instance() : nullptr;
    if (TE::Object::op_Implicit(data) && TE::Object::op_Implicit(audio) &&
        TE::Object::op_Implicit(data->m_unlockSound))
        audio->SpawnOneShot(data->m_unlockSound);
}

// The first level's flag stands for the whole row, since Grant sets the flags of all its named
// levels together. A row without a first name counts as not bought.
bool RowUnlockOffer::IsBought()
{
    rt::String* first = m_levelNames != nullptr && m_levelNames->Length() > 0 ? (*m_levelNames)[0] : nullptr;
    return first != nullptr && GameProgress::IsLevelFlagSet(first);
}

// The common end of both ways to get a row, paid and rewarded. Everything is stored before the
// scene is reloaded, because the rebuilt screen learns of the purchase only from the progress.
void RowUnlockOffer::Grant()
{
    for (int32_t k = 0; m_levelNames != nullptr && k < m_levelNames->Length(); ++k)
        if ((*m_levelNames)[k] != nullptr)
            GameProgress::SetLevelFlag((*m_levelNames)[k], true);
    // The next button build reads this mark, plays the unlock effect and clears it.
    GameProgress::SetRowJustUnlocked(m_episode, m_row, true);
    ButtonsLog("row " + std::to_string(m_row) + " unlocked, balance " +
               std::to_string(GameProgress::GetBalance()));
    if (GameSession* session = GameSession::get_Instance(); TE::Object::op_Implicit(session))
        session->ReloadActiveScene(true);
}

// Returns true only when the row was paid for in this call. The bought test comes before the
// spending, so pressing again for a row already owned costs nothing.
bool RowUnlockOffer::UnlockRow()
{
    if (IsBought())
        return false;
    // Payment comes before the grant: with a balance of 30 and a cost of 35 the method ends here,
    // and no level flag is set.
    if (!GameProgress::TrySpendBalance(m_cost))
    {
        ButtonsLog("row " + std::to_string(m_row) + " costs " + std::to_string(m_cost) + ", balance " +
                   std::to_string(GameProgress::GetBalance()) + ": not bought");
        return false;
    }
    Grant();
    // Only the paid way reports this event; a row that came as a reward goes through
    // MarkRowUnlocked and is not logged as spending.
    if (ButtonsAnalyticsOn())
    {
        auto* parameters = rt::NewObject<AnalyticsParameters>();
        parameters->set_Item(rt::StringNew("kind"), rt::StringNew("row"));
        parameters->set_Item(rt::StringNew("currency"), rt::StringNew("balance"));
        parameters->set_Item(rt::StringNew("cost"), ButtonsIndexText(m_cost));
        parameters->set_Item(rt::StringNew("row"), ButtonsIndexText(m_row));
        parameters->set_Item(rt::StringNew("episode"), ButtonsIndexText(m_episode));
        parameters->set_Item(rt::StringNew("source"), rt::StringNew("level_select"));
        AnalyticsEvents::LogEvent(rt::StringNew(LevelSelectScreen::kRowUnlockEvent), parameters);
    }
    // The listener calls a method of the screen, so it is registered only while that screen
    // exists. OnRowUnlocked takes it off again.
    if (TE::Object::op_Implicit(m_screen))
        EventManager::AddListener<RowUnlockEvent>(
            EventManager::Handler<RowUnlockEvent, &LevelSelectScreen::OnRowUnlocked>(m_screen));
    return true;
}

// The reward's way in: it grants the row without touching the balance and without asking whether
// the row is already owned.
void RowUnlockOffer::MarkRowUnlocked()
{
    Grant();
}

// Sets the screen's dialog flag, and UnblockForDialog is its counterpart. Both must stay connected
// to the same dialog, or the flag would remain set after it closes.
void RowUnlockOffer::BlockForDialog()
{
    if (TE::Object::op_Implicit(m_screen))
        m_screen->m_dialogOpen = true;
}

void RowUnlockOffer::UnblockForDialog()
{
    if (TE::Object::op_Implicit(m_screen))
        m_screen->m_dialogOpen = false;
}

// Registered without a component base: an offer is created with NewObject and kept in the screen's
// list, not attached to a game object.
void RowUnlockOffer::RegisterClass(rt::Image* image)
{
    using O = RowUnlockOffer;
    rt::ClassBuilder<O>(image, game::kGameNamespace, "RowUnlockOffer", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(O, m_widget)
        .TORVO_RT_FIELD(O, m_episode)
        .TORVO_RT_FIELD(O, m_row)
        .TORVO_RT_FIELD(O, m_screen)
        .TORVO_RT_FIELD(O, m_levelNames)
        .TORVO_RT_FIELD(O, m_cost)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, UnlockRow)
        .TORVO_RT_METHOD(O, Purchase)
        .TORVO_RT_METHOD(O, ConnectDialog)
        .TORVO_RT_METHOD(O, MarkRowUnlocked)
        .TORVO_RT_METHOD(O, BlockForDialog)
        .TORVO_RT_METHOD(O, UnblockForDialog);
}
