/*
 * Manages the links between a motion and its dependents: linking goes both ways, messages travel
 * along the links, and cleanup dissolves them before the base class cleanup runs.
 */
#include "engine/animation/clips/Motion.h"

#include "engine/objects/ClassRegistry.h"
#include "engine/objects/MessageRegistry.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(Motion, "Motion")

void Motion::CleanupBeforeDestroy()
{
    m_DependencyLinks.Clear();
    Super::CleanupBeforeDestroy();
}

void Motion::AddDependent(DependentList& dependent)
{
    DependentList::LinkBothWays(m_DependencyLinks, dependent);
}

void Motion::SendToDependents(const EngineMessage& message)
{
    MessageData data;
    m_DependencyLinks.SendToAll(message, data);
}
