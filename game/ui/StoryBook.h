// A book of illustrated pages, two per spread. It opens on the spread of the level the player came
// from, remembers in the progress store the lowest and highest spread ever opened and lets the player
// leaf only between them. The cover's opening and every page turn are animated: a copy of the page sits
// on an animated hinge, and the book watches the hinge's angle to swap page faces at the right moments.
// SetUp, TurnForward and TurnBack are virtual for screens that extend the book.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Vector3.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

struct StoryBook : GameBehaviour
{
    static constexpr const char* kCoverName = "Cover";
    static constexpr const char* kCoverFrontName = "CoverFront";
    static constexpr const char* kCoverBackName = "CoverBack";
    static constexpr const char* kHingeName = "Hinge";
    static constexpr const char* kHingeSlotName = "Slot";
    static constexpr const char* kFaceName = "Face";
    static constexpr const char* kButtonsName = "Buttons";
    static constexpr const char* kNextName = "Next";
    static constexpr const char* kPreviousName = "Previous";
    static constexpr const char* kBackClip = "TurnBack";
    static constexpr float kPageWidth = 4.4f;
    static constexpr float kFaceShift = -0.53f;
    static constexpr int32_t kSortingRaise = 100;
    // The book-end opening: the stored range takes spread 119, the book shows spread 110.
    static constexpr int32_t kEndRangeSpread = 119;
    static constexpr int32_t kEndOpenSpread = 110;

    rt::List<TorvoEngine::GameObject*>* m_pages;
    int32_t m_spread;
    TorvoEngine::GameObject* m_hinge;
    TorvoEngine::Vector3 m_rightPagePosition;
    TorvoEngine::Vector3 m_leftPagePosition;
    TorvoEngine::GameObject* m_leftPage;
    TorvoEngine::GameObject* m_rightPage;
    TorvoEngine::GameObject* m_turningPage;
    TorvoEngine::Vector3 m_hingeSlotPosition;
    bool m_opening;
    bool m_turningForward;
    bool m_turningBack;
    TorvoEngine::GameObject* m_coverFront;
    TorvoEngine::GameObject* m_coverBack;
    TorvoEngine::GameObject* m_cover;
    bool m_halfDone;
    TorvoEngine::GameObject* m_buttons;
    TorvoEngine::GameObject* m_nextButton;
    TorvoEngine::GameObject* m_previousButton;
    int32_t m_highestSpread;
    int32_t m_lowestSpread;

    void Ctor();
    // Page n counted from 1; null outside the list.
    TorvoEngine::GameObject* GetPage(int32_t n);
    void Start();
    // The spread Start opens on (and the stored range it updates), from the level manager's book-end
    // flag, its pending page or its mode page, in that order.
    void ChooseSpread();
    void SetUp() { rt::Virtual<&StoryBook::SetUpBody>(this); }
    void TurnForward() { rt::Virtual<&StoryBook::TurnForwardBody>(this); }
    void TurnBack() { rt::Virtual<&StoryBook::TurnBackBody>(this); }
    void SetUpBody();
    void TurnForwardBody();
    void TurnBackBody();
    void SpawnRightPage();
    void SpawnLeftPage();
    void Update();
    bool get_IsAnimating() { return m_opening || m_turningForward || m_turningBack; }
    static void AddSortingOrderRecursive(TorvoEngine::GameObject* object, int32_t amount);

    static void RegisterClass(rt::Image* image);

private:
    TorvoEngine::GameObject* SpawnPage(TorvoEngine::GameObject* prefab, TorvoEngine::Vector3 position);
    // The page prefab at the index as a copy on the hinge's slot (identity rotation, sorting raised).
    TorvoEngine::GameObject* PageOnHinge(int32_t index, bool mirrored);
    void PlayPageSound();
    void UpdateOpening();
    void UpdateTurningForward();
    void UpdateTurningBack();
};

void RegisterStoryBookClasses(rt::Image* image);
