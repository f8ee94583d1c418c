// A ghost replay: the positions of a recorded run, in order. Its XML form: root "GhostPlayer", the
// list "Coords" with one empty "Coord" element per position, whose floats are the attributes x, y
// and z.
#pragma once

#include "platform/runtime/List.h"

struct Coord : rt::Object
{
    float x;
    float y;
    float z;
};

struct GhostPlayer : rt::Object
{
    rt::List<Coord*>* Coords;

    void Ctor();
    void Add(float x, float y, float z);
    rt::String* ToXml();
    // Reads outside text tolerantly: a position with a missing or unreadable float is skipped with a
    // log line; text that is no ghost replay gives an empty one with a log line.
    static GhostPlayer* FromXml(rt::String* xml);

    static void RegisterClass(rt::Image* image);
};
