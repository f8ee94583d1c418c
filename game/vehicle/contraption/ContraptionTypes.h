// The vehicle's small records: part groups, joint records, connected components, the working state
// of the component computation and of the rope search, and the saved layout.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

struct BasePart;

// A vehicle's averaged position per (type key, facing).
struct PartGroup : rt::Object
{
    int32_t m_typeKey;
    int32_t m_facing;
    TorvoEngine::Vector3 m_position;
    int32_t m_count;

    static PartGroup* Make(int32_t typeKey, int32_t facing, int32_t count, TorvoEngine::Vector3 position);
};

// One joint the vehicle made between two parts; the joint tests null once the engine broke it.
struct JointConnectionStruct : rt::Object
{
    BasePart* partA;
    BasePart* partB;
    TorvoEngine::Component* joint;

    static JointConnectionStruct* Make(BasePart* a, BasePart* b, TorvoEngine::Component* joint);
};

struct ConnectedComponent : rt::Object
{
    bool hasEngine;
    bool hasGearbox;
    BasePart* gearbox;
    float enginePower;
    float powerDemand;
    rt::List<BasePart*>* partsOfType23;
    rt::List<BasePart*>* partsOfType35;
    int32_t partCount;
    float lastContactTime;
    // The group's power record: whether any part of the component is switched on (recounted on demand).
    bool groupEnabled;
};

struct ComponentBuilder : rt::Object
{
    rt::Queue<BasePart*>* m_unassigned;
    rt::Queue<BasePart*>* m_frontier;
    int32_t m_currentIndex;
    ConnectedComponent* m_current;
    rt::List<ConnectedComponent*>* m_components;
    int32_t m_stepCount;
    bool m_isDone;

    void Ctor();
};

struct ComponentSearch : rt::Object
{
    rt::Queue<int32_t>* m_queue;
    rt::HashSet<int32_t>* m_visited;

    void Ctor();
};

struct Contraption;

// The detach clean-up as the engine's coroutine: with waitFrame it yields a boxed 0 once (resumed on
// the next frame, after the engine destroyed the broken joint), then runs the clean-up and ends.
struct RemoveBrokenConnectionsRoutine : rt::Object
{
    Contraption* m_vehicle;
    bool m_waitFrame;
    int32_t m_state; // 0 not started, 1 waiting, -1 finished
    rt::Object* m_current;

    bool MoveNext();
    rt::Object* get_Current() { return m_current; }
    void Reset();
    void Dispose() { m_state = -1; }
};

struct ContraptionDatasetUnit : rt::Object
{
    int32_t x;
    int32_t y;
    int32_t partType;
    int32_t customPartIndex;
    int32_t rot;
    bool flipped;
};

// The saved layout of a vehicle: one unit per part, in the order added.
struct ContraptionDataset : rt::Object
{
    rt::List<ContraptionDatasetUnit*>* m_units;

    void Ctor();
    void AddUnit(int32_t x, int32_t y, int32_t partType, int32_t customPartIndex, int32_t rot, bool flipped);
    rt::List<ContraptionDatasetUnit*>* get_Units() { return m_units; }
    // The XML text: root "ContraptionDataset", list "ContraptionDatasetList", one empty
    // "ContraptionDatasetUnit" per unit with x, y, partType, customPartIndex, rot, flipped.
    rt::String* ToXml();
    // Reads outside bytes tolerantly: unknown elements and attributes are ignored, a missing
    // attribute keeps its default, a unit with an unknown or missing part type is skipped, a rotation
    // outside 0..7 becomes 0; each skipped or defaulted unit logs a line. Malformed XML gives an
    // empty dataset with a log line.
    static ContraptionDataset* FromXml(rt::String* xml);
};

void RegisterContraptionTypeClasses(rt::Image* image);
