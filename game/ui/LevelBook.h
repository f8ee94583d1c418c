// The page-turning level book: a list of entries in pairs (a level's entry and its companion), the
// current index, the forward limit the book does not turn past and the built flag. Start prepares the
// list (all of it, up to its end; the current pair read back from the progress store when the book has
// a progress key) and builds the pages. The page build lays the pairs around the current one out under
// the "Pages" child, one spread per pair (the entry on the left page, its companion on the right), the
// current spread in the middle and its neighbours one spread width to either side; the entries further
// away are hidden. A page turn slides the pages one spread over the turn's time (real time), then its
// completion step loads the next pair unless the current index has reached the forward limit (a turn
// back goes to the previous pair), stores the pair and builds the pages again. Variants (the cake race's
// selector) prepare their own list before the pages are built.
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

struct LevelBook : GameBehaviour
{
    // The child the pages are laid out under.
    static constexpr const char* kPagesChild = "Pages";

    rt::List<TorvoEngine::Object*>* m_entries;
    int32_t m_currentIndex;
    int32_t m_forwardLimit;
    bool m_built;
    // Scene settings: the distance between spreads, each page's distance from the spread's middle, the
    // time of a page turn, and the progress key of the current pair (none: the book opens at its start).
    float m_spreadWidth;
    float m_pageOffset;
    float m_turnSeconds;
    rt::String* m_progressKey;
    // The pairs laid out by the last page build.
    int32_t m_pageCount;
    // The turn under way: 1 forward, -1 back, 0 none; and its time so far.
    int32_t m_turning;
    float m_turnTime;

    void Ctor();
    void Start();
    // The book's own preparation: the whole list, the forward limit at its end, the stored pair.
    void Prepare();
    // Finds the pages child, lays out the pairs around the current one and shows them.
    void BuildPages();
    // Starts a page turn; false (nothing starts) while one runs, at the last pair, at the forward limit
    // (forward) or at the first pair (back).
    bool TurnForward();
    bool TurnBack();
    // The per-frame step: moves the pages of a turn under way and ends it.
    void Update();
    // The page-turn completion step: the next pair unless the current index reached the forward limit.
    void OnPageTurned();
    bool get_IsTurning() { return m_turning != 0; }
    // The entry's game object (the entry itself or its component's object), or null.
    static TorvoEngine::GameObject* EntryObject(TorvoEngine::Object* entry);
    static void RegisterClass(rt::Image* image);

private:
    int32_t FirstOfCurrentPair() { return m_currentIndex - m_currentIndex % 2; }
};
