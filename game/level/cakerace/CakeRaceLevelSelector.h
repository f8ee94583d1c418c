// The cake race's level book: only the levels of the current season's tracks, in season order, each
// with its companion entry, opened at the pair of the race being played; the book turns forward only as
// far as the first track not yet won. Without season tracks the book is not built and stays hidden.
#pragma once

#include "game/ui/LevelBook.h"

struct CakeRaceLevelSelector : LevelBook
{
    void Ctor() { LevelBook::Ctor(); }
    void Start();
    void Update();
    // Rebuilds the book's list from the season's tracks (the book's own preparation otherwise).
    void PrepareFromSeason();
    static void RegisterClass(rt::Image* image);
};
