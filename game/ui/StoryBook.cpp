/*
 * Runs an animated picture book: it picks the opening spread, swings the cover open and turns
 * pages by putting page copies on moving parts and watching their angle. The shown spread is an
 * even index counted from 0, so spread 4 has page 5 on the left and page 6 on the right. Start
 * chooses the spread before the set-up builds pages from it. Update then drives the opening or a
 * turn in two halves: halfway the moving page is swapped for its other side, and at the end a flat
 * page replaces it. No turn starts while another animation runs.
 */
#include "game/ui/StoryBook.h"

#include <cmath>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/level/LevelManager.h"
#include "game/ui/GameData.h"
#include "game/ui/TransformUtil.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace story_book
{
bool Alive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

// A missing root gives null, so lookups can be chained: without a hinge the search for its slot
// also ends in null.
TE::GameObject* Child(TE::GameObject* root, const char* name)
{
    if (!Alive(root))
        return nullptr;
    TE::Transform* found = TransformUtil::FindChildRecursive(root->get_transform(), rt::StringNew(name));
    return Alive(found) ? found->get_gameObject() : nullptr;
}

void SetActive(TE::GameObject* object, bool on)
{
    if (Alive(object))
        object->SetActive(on);
}

// A destroyed renderer comes back as plain null, so callers can test the pointer alone.
TE::Renderer* RendererOf(TE::GameObject* object)
{
    TE::Renderer* renderer = Alive(object) ? object->GetComponent<TE::Renderer>() : nullptr;
    return Alive(renderer) ? renderer : nullptr;
}

void SetRendererEnabled(TE::GameObject* object, bool on)
{
    if (TE::Renderer* renderer = RendererOf(object))
        renderer->set_enabled(on);
}

// Takes the field by reference and clears it, so a second call on the same field does nothing.
void Destroy(TE::GameObject*& object)
{
    if (Alive(object))
        TE::Object::Destroy(object);
    object = nullptr;
}

// The angle of a transform about the up axis in degrees, in [0, 360). Taken from the rotation itself, so
// a turn past 90 degrees reads as such (an Euler decomposition may flip the other two axes instead).
float UpAngle(TE::GameObject* object)
{
    if (!Alive(object))
        return 0.0f;
    const TE::Quaternion q = object->get_transform()->get_localRotation();
    // For a turn about the up axis y is the sine and w the cosine of half the angle. At 270
    // degrees they are 0.707 and -0.707, which gives 2 * 135 = 270. The same rotation with both
    // signs flipped gives 2 * -45 = -90, and the correction below brings that to 270 as well.
    float degrees = 2.0f * std::atan2(q.y, q.w) * 57.29578f;
    degrees = std::fmod(degrees, 360.0f);
    if (degrees < 0.0f)
        degrees += 360.0f;
    return degrees;
}

// The cover's closing angle counts as reached within a hundredth of a degree of a full turn.
bool AtZero(float degrees)
{
    // Both ends are tested because the angle wraps: a cover just short of a full turn reads
    // 359.995, one just past it 0.005.
    return degrees <= 0.01f || degrees >= 359.99f;
}

// The page's face child mirrored on x and moved to the other side of its page.
void MirrorFace(TE::GameObject* page)
{
    TE::GameObject* face = Child(page, StoryBook::kFaceName);
    if (!Alive(face))
        return;
    TE::Transform* t = face->get_transform();
    TE::Vector3 scale = t->get_localScale();
    // A page seen from behind shows its face reversed, and the negative x scale turns it the right
    // way round again. Call this once per fresh copy: a second call would undo the flip but move
    // the face a second time.
    scale.x = -scale.x;
    t->set_localScale(scale);
    t->set_localPosition(t->get_localPosition() + TE::Vector3{StoryBook::kFaceShift, 0.0f, 0.0f});
}

// Compares pointers, so the page must be the very object held in the list. A page that is not in
// the list gives 0, and the book then opens on its first spread.
int32_t IndexIn(rt::List<TE::GameObject*>* pages, TE::GameObject* page)
{
    for (int32_t i = 0; pages != nullptr && i < pages->get_Count(); ++i)
        if (pages->get_Item(i) == page)
            return i;
    return 0;
}

// Rounds an index down to the left page of its spread and keeps it inside the list. Index 7 of 8
// pages gives 6; index 9 of 5 pages is first cut to 4 and stays 4. With no pages the index becomes
// -1, then -2, and the last line returns 0.
int32_t EvenSpreadWithin(int32_t index, int32_t count)
{
    if (index >= count)
        index = count - 1;
    if (index % 2 != 0)
        --index;
    return index < 0 ? 0 : index;
}
} // namespace story_book


void StoryBook::Ctor()
{
    GameBehaviour::Ctor();
    m_pages = rt::NewObject<rt::List<TE::GameObject*>>();
}

TE::GameObject* StoryBook::GetPage(int32_t n)
{
    if (m_pages == nullptr || n < 1 || n > m_pages->get_Count())
        return nullptr;
    return m_pages->get_Item(n - 1);
}

void StoryBook::ChooseSpread()
{
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    // Without a live level manager none of the branches below applies, and m_spread keeps the
    // value it already has.
    const bool haveLevel = level != nullptr && story_book::Alive(level);
    const int32_t count = m_pages != nullptr ? m_pages->get_Count() : 0;
    const bool bookEnd = haveLevel && level->m_storyBookEnd;
    if (bookEnd)
    {
        // Only a stand for the range update below; the spread really shown is set at the end of
        // the method.
        m_spread = kEndRangeSpread;
    }
    else if (haveLevel && story_book::Alive(level->m_pendingStoryPage))
    {
        m_spread = story_book::EvenSpreadWithin(story_book::IndexIn(m_pages, level->m_pendingStoryPage), count);
        // The pending page is used up by one opening, so a later one falls through to the mode
        // page.
        level->m_pendingStoryPage = nullptr;
    }
    else if (haveLevel && story_book::Alive(level->GetModePage()))
    {
        m_spread = story_book::EvenSpreadWithin(story_book::IndexIn(m_pages, level->GetModePage()), count);
    }
    // The stored range only ever widens here. With 4 to 10 stored, opening on 14 stores 14 as the
    // highest and leaves 4; opening on 2 stores 2 as the lowest and leaves 10.
    m_highestSpread = GameProgress::GetStoryHighest();
    if (m_highestSpread < m_spread)
    {
        m_highestSpread = m_spread;
        GameProgress::SetStoryHighest(m_spread);
    }
    m_lowestSpread = GameProgress::GetStoryLowest();
    if (m_spread < m_lowestSpread)
    {
        m_lowestSpread = m_spread;
        GameProgress::SetStoryLowest(m_spread);
    }
    // Must stay after both range checks: done earlier, 110 instead of 119 would be stored as the
    // highest spread.
    if (bookEnd)
        m_spread = kEndOpenSpread;
}

void StoryBook::Start()
{
    ChooseSpread();
    SetUp();
}

void StoryBook::SetUpBody()
{
    TE::GameObject* book = get_gameObject();
    m_cover = story_book::Child(book, kCoverName);
    m_coverFront = story_book::Child(book, kCoverFrontName);
    m_coverBack = story_book::Child(book, kCoverBackName);
    m_hinge = story_book::Child(book, kHingeName);
    TE::GameObject* slot = story_book::Child(m_hinge, kHingeSlotName);
    m_buttons = story_book::Child(book, kButtonsName);
    m_nextButton = story_book::Child(m_buttons, kNextName);
    m_previousButton = story_book::Child(m_buttons, kPreviousName);
    // The slot on the hinge marks where the right page lies; without a slot the pages are placed
    // around the origin.
    m_hingeSlotPosition = story_book::Alive(slot) ? slot->get_transform()->get_localPosition() : TE::Vector3{};
    m_rightPagePosition = m_hingeSlotPosition;
    // The left page lies one page width further left: a slot at x = 2.2 puts it at x = -2.2.
    m_leftPagePosition = m_hingeSlotPosition - TE::Vector3{kPageWidth, 0.0f, 0.0f};
    // Lifts the cover's back above the pages while the cover is closed; UpdateOpening takes the
    // same amount off again at the halfway point.
    if (TE::Renderer* back = story_book::RendererOf(m_coverBack))
        back->set_sortingOrder(back->get_sortingOrder() + kSortingRaise);
    // Only the right page is laid down now. The left one is spawned when the opening ends, as
    // until then its copy travels on the cover.
    SpawnRightPage();
    story_book::SetRendererEnabled(m_coverFront, false);
    m_opening = true;
    m_halfDone = false;
    story_book::SetActive(m_buttons, false);
}

void StoryBook::SpawnRightPage()
{
    story_book::Destroy(m_rightPage);
    m_rightPage = SpawnPage(GetPage(m_spread + 2), m_rightPagePosition);
}

void StoryBook::SpawnLeftPage()
{
    story_book::Destroy(m_leftPage);
    m_leftPage = SpawnPage(GetPage(m_spread + 1), m_leftPagePosition);
}

// A book of an odd number of pages ends on a spread without a right page: that side stays empty. Pages
// keep their own local pose in the book's space (a book drawn at another scale scales its pages).
TE::GameObject* StoryBook::SpawnPage(TE::GameObject* prefab, TE::Vector3 position)
{
    if (!story_book::Alive(prefab))
        return nullptr;
    auto* page = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
    page->get_transform()->SetParent(get_transform(), false);
    page->get_transform()->set_localPosition(position);
    // Hides the renderer on the page's own object only; renderers on its children, such as the
    // face, stay as they are.
    story_book::SetRendererEnabled(page, false);
    return page;
}

TE::GameObject* StoryBook::PageOnHinge(int32_t index, bool mirrored)
{
    // The index counts from 0 while GetPage counts from 1, hence the added one.
    TE::GameObject* prefab = GetPage(index + 1);
    if (!story_book::Alive(prefab) || !story_book::Alive(m_hinge))
        return nullptr;
    auto* page = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
    TE::Transform* t = page->get_transform();
    t->SetParent(m_hinge->get_transform(), false);
    t->set_localPosition(m_hingeSlotPosition);
    t->set_localRotation(TE::Quaternion::get_identity());
    if (mirrored)
        story_book::MirrorFace(page);
    // Raises the moving page above the flat pages that it passes over.
    AddSortingOrderRecursive(page, kSortingRaise);
    return page;
}

void StoryBook::PlayPageSound()
{
    auto* data = rt::As<GameData>(GameBehaviour::s_gameData);
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (data != nullptr && story_book::Alive(data) && story_book::Alive(data->m_pageTurnSound) && !TE::Object::RtIsNull(audio))
        audio->Play(rt::As<TE::AudioClip>(data->m_pageTurnSound));
}

void StoryBook::TurnForwardBody()
{
    if (get_IsAnimating())
        return;
    // Works for an even or an odd upper end. With 6 as the highest, spread 4 may still turn and 6
    // may not; with 119, spread 116 may still turn and 118 may not.
    if (m_spread >= m_highestSpread - 1)
    {
        TE::Resources::UnloadUnusedAssets();
        return;
    }
    story_book::Destroy(m_turningPage);
    // The old right page goes onto the hinge before m_spread changes. From spread 4 that is index
    // 5, page 6; then the spread becomes 6 and page 8 is laid underneath. Page 5 stays on the left
    // until the turn ends.
    m_turningPage = PageOnHinge(m_spread + 1, false);
    if (TE::Animation* animation = story_book::Alive(m_hinge) ? m_hinge->GetComponent<TE::Animation>() : nullptr; story_book::Alive(animation))
    {
        animation->Play();
        // Poses the hinge at once. The previous turn may have left it at 180 degrees, and reading
        // that old angle would trigger the halfway swap right away.
        animation->Sample();
    }
    m_halfDone = false;
    m_turningForward = true;
    m_spread += 2;
    SpawnRightPage();
    PlayPageSound();
    TE::Resources::UnloadUnusedAssets();
}

void StoryBook::TurnBackBody()
{
    if (get_IsAnimating())
        return;
    if (m_spread >= m_lowestSpread + 2)
    {
        story_book::Destroy(m_turningPage);
        // The reverse of a forward turn: the old left page is lifted, mirrored because its back
        // faces the hinge's zero pose. From spread 6 page 7 goes onto the hinge, then the spread
        // becomes 4 and page 5 is laid on the left.
        m_turningPage = PageOnHinge(m_spread, true);
        if (TE::Animation* animation = story_book::Alive(m_hinge) ? m_hinge->GetComponent<TE::Animation>() : nullptr;
            story_book::Alive(animation))
        {
            animation->Play(rt::StringNew(kBackClip));
            animation->Sample();
        }
        m_halfDone = false;
        m_turningBack = true;
        m_spread -= 2;
        SpawnLeftPage();
        PlayPageSound();
    }
    TE::Resources::UnloadUnusedAssets();
}

void StoryBook::UpdateOpening()
{
    const float angle = story_book::UpAngle(m_cover);
    if (!m_halfDone)
    {
        // Until the cover has passed 270 degrees its back is what shows; from there on its front
        // and the first left page do.
        if (angle <= 270.0f)
            return;
        story_book::SetRendererEnabled(m_coverFront, true);
        story_book::SetRendererEnabled(m_coverBack, false);
        story_book::Destroy(m_turningPage);
        if (TE::GameObject* prefab = GetPage(m_spread + 1); story_book::Alive(prefab) && story_book::Alive(m_cover))
        {
            // Built by hand instead of through PageOnHinge, since this copy rides on the cover: it
            // is placed relative to the cover's front, turned by half a turn and mirrored to be
            // readable when the cover lies open.
            m_turningPage = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
            TE::Transform* t = m_turningPage->get_transform();
            t->SetParent(m_cover->get_transform(), false);
            const TE::Vector3 front =
                story_book::Alive(m_coverFront) ? m_coverFront->get_transform()->get_localPosition() : TE::Vector3{};
            t->set_localPosition(front + TE::Vector3{0.43f, -0.045f, 0.0f});
            t->set_localRotation(TE::Quaternion::Euler(TE::Vector3{0.0f, 180.0f, 0.0f}));
            story_book::MirrorFace(m_turningPage);
            AddSortingOrderRecursive(m_turningPage, kSortingRaise);
        }
        if (TE::Renderer* back = story_book::RendererOf(m_coverBack))
            back->set_sortingOrder(back->get_sortingOrder() - kSortingRaise);
        m_halfDone = true;
        return;
    }
    if (!story_book::AtZero(angle))
        return;
    // The copy on the cover gives way to a flat left page at the resting position.
    story_book::Destroy(m_turningPage);
    SpawnLeftPage();
    m_opening = false;
    story_book::SetActive(m_buttons, true);
    // The whole button group has just been switched on, so a button that leads outside the allowed
    // range is hidden again afterwards.
    if (m_spread >= m_highestSpread - 1)
        story_book::SetActive(m_nextButton, false);
    if (m_spread < m_lowestSpread + 2)
        story_book::SetActive(m_previousButton, false);
}

void StoryBook::UpdateTurningForward()
{
    const float angle = story_book::UpAngle(m_hinge);
    if (!m_halfDone)
    {
        if (angle <= 90.0f)
            return;
        story_book::Destroy(m_turningPage);
        // Past the upright position the page's other side shows. m_spread was already advanced, so
        // its own index is the new left page: page 7 after turning from spread 4 to 6.
        m_turningPage = PageOnHinge(m_spread, true);
        m_halfDone = true;
        return;
    }
    // A hinge posed at 180 may read a hair below it.
    if (angle < 179.99f)
        return;
    // The left page is replaced only now, because the old one stays visible until the turning page
    // covers it.
    SpawnLeftPage();
    story_book::Destroy(m_turningPage);
    m_turningForward = false;
    // A finished forward turn leaves a spread behind it, so going back is possible again.
    story_book::SetActive(m_previousButton, true);
    if (m_spread >= m_highestSpread - 1)
        story_book::SetActive(m_nextButton, false);
}

void StoryBook::UpdateTurningBack()
{
    const float angle = story_book::UpAngle(m_hinge);
    if (!m_halfDone)
    {
        if (angle >= 90.0f)
            return;
        story_book::Destroy(m_turningPage);
        // The spread was already lowered, so the page after its left one is the new right page:
        // page 6 when turning from spread 6 to 4. It faces the reader at the zero pose and needs
        // no mirroring.
        m_turningPage = PageOnHinge(m_spread + 1, false);
        m_halfDone = true;
        return;
    }
    // Back at the closed end: 0, or just below it (read as close to a full turn).
    if (angle > 0.01f && angle < 270.0f)
        return;
    SpawnRightPage();
    story_book::Destroy(m_turningPage);
    m_turningBack = false;
    story_book::SetActive(m_nextButton, true);
    // With 4 as the lowest spread, the button stays at 6 and disappears at 4.
    if (m_spread < m_lowestSpread + 2)
        story_book::SetActive(m_previousButton, false);
}

void StoryBook::Update()
{
    // Checked each frame because the stored range can reach past the list: with 8 pages, spread 6
    // hides the button even if the highest is 119.
    if (m_pages != nullptr && m_spread + 2 == m_pages->get_Count())
        story_book::SetActive(m_nextButton, false);
    if (m_opening)
        UpdateOpening();
    else if (m_turningForward)
        UpdateTurningForward();
    else if (m_turningBack)
        UpdateTurningBack();
}

// Each level down gets one more than its parent: an amount of 100 adds 100 to the object, 101 to
// its children and 102 to theirs, which keeps children above their parents. Calling it again with
// -100 does not restore the old orders, since a child would lose only 99.
void StoryBook::AddSortingOrderRecursive(TE::GameObject* object, int32_t amount)
{
    if (!story_book::Alive(object))
        return;
    if (TE::Renderer* renderer = story_book::RendererOf(object))
        renderer->set_sortingOrder(renderer->get_sortingOrder() + amount);
    TE::Transform* transform = object->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        AddSortingOrderRecursive(transform->GetChild(i)->get_gameObject(), amount + 1);
}

void StoryBook::RegisterClass(rt::Image* image)
{
    using B = StoryBook;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    // SetUp, TurnForward and TurnBack are registered under their public names but bound to the
    // Body methods, the same ones that the wrappers in the class dispatch through. Renaming a Body
    // method therefore means changing both places.
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "StoryBook",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_pages, Pub)
        .TORVO_RT_FIELD(B, m_spread, P)
        .TORVO_RT_FIELD(B, m_hinge, P)
        .TORVO_RT_FIELD(B, m_rightPagePosition, P)
        .TORVO_RT_FIELD(B, m_leftPagePosition, P)
        .TORVO_RT_FIELD(B, m_leftPage, P)
        .TORVO_RT_FIELD(B, m_rightPage, P)
        .TORVO_RT_FIELD(B, m_turningPage, P)
        .TORVO_RT_FIELD(B, m_hingeSlotPosition, P)
        .TORVO_RT_FIELD(B, m_opening, P)
        .TORVO_RT_FIELD(B, m_turningForward, P)
        .TORVO_RT_FIELD(B, m_turningBack, P)
        .TORVO_RT_FIELD(B, m_coverFront, P)
        .TORVO_RT_FIELD(B, m_coverBack, P)
        .TORVO_RT_FIELD(B, m_cover, P)
        .TORVO_RT_FIELD(B, m_halfDone, P)
        .TORVO_RT_FIELD(B, m_buttons, P)
        .TORVO_RT_FIELD(B, m_nextButton, P)
        .TORVO_RT_FIELD(B, m_previousButton, P)
        .TORVO_RT_FIELD(B, m_highestSpread, P)
        .TORVO_RT_FIELD(B, m_lowestSpread, P)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, GetPage)
        .TORVO_RT_METHOD(B, Start)
        .method<&B::SetUpBody>("SetUp", V)
        .method<&B::TurnForwardBody>("TurnForward", V)
        .method<&B::TurnBackBody>("TurnBack", V)
        .TORVO_RT_METHOD(B, SpawnRightPage)
        .TORVO_RT_METHOD(B, SpawnLeftPage)
        .TORVO_RT_METHOD(B, Update)
        .TORVO_RT_METHOD(B, AddSortingOrderRecursive,
                                              rt::MethodAttr::Public | rt::MethodAttr::Static);
}

void RegisterStoryBookClasses(rt::Image* image)
{
    StoryBook::RegisterClass(image);
}
