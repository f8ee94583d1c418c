// The page-turning level book: a list of entries in pairs (a level's entry and its companion), the
// current index, the forward limit the book does not turn past and the built flag. Start prepares the
// list (all of it, up to its end) and builds the pages; a finished page turn loads the next pair unless
// the current index has reached the forward limit. Variants (the cake race's selector) prepare their own
// list before the pages are built.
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
    // The pairs laid out by the last page build.
    int32_t m_pageCount;

    void Ctor();
    void Start();
    // The book's own preparation: the whole list, the forward limit at its end.
    void Prepare();
    // Finds the pages child, lays out one page per pair from the current index and shows them.
    void BuildPages();
    // The page-turn completion step: the next pair unless the current index reached the forward limit.
    void OnPageTurned();
    static void RegisterClass(rt::Image* image);
};
