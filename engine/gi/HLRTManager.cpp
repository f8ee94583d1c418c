/*
 * Ties the kit's update manager to the engine's atlas textures. The manager hands the kit an
 * AtlasedSystem for each system it asks for, and that system's output step writes finished output
 * and then flags the textures of its atlas record. The manager is made with GeoNew and must
 * therefore end in Release, which pairs it with GeoDelete.
 */
#include "engine/gi/HLRTManager.h"

namespace gi
{
AtlasedSystem::~AtlasedSystem()
{
    // A system that was never given a record has no references to take back.
    if (AtlasTextureRecord* record = GetAtlasTextureRecord())
    {
        record->references.fetch_add(-1);
        record->references.fetch_add(-1);
    }
}

void AtlasedSystem::UpdateOutput()
{
    Enlighten::SolutionSpace* space = GetSolutionSpace();
    if (!space || !space->IsOutputPending())
        return;
    space->WriteOutput();
    if (AtlasTextureRecord* record = GetAtlasTextureRecord())
    {
        // Flagged only after WriteOutput, so a flag is never raised for output that is still
        // unwritten.
        record->changed[0].store(1);
        record->changed[1].store(1);
    }
}

void HLRTManager::Release()
{
    Geo::GeoDelete(this);
}

Enlighten::CpuSystem* HLRTManager::CreateSystem(const Geo::GeoGuid& guid)
{
    return Geo::GeoNew<AtlasedSystem>(guid);
}

Enlighten::UpdateManagerProperties MakeUpdateManagerProperties(Enlighten::IThreadGroup* threadGroup)
{
    Enlighten::UpdateManagerProperties properties;
    properties.m_TextureAllocator = nullptr;
    properties.m_Reserved0 = nullptr;
    properties.m_IrradianceOutputFormat = 6;
    properties.m_CubemapOutputFormat = 6;
    properties.m_OutputFormatByteOrder = 1;
    properties.m_SolveType = 1;
    properties.m_Reserved1 = 4;
    properties.m_Reserved2 = 0;
    properties.m_StatsProfile = nullptr;
    properties.m_ThreadGroup = threadGroup;
    properties.m_Limiter = nullptr;
    properties.m_ThreadCreationCommand = nullptr;
    properties.m_WorkerThreadAffinity = -1;
    properties.m_InputLightingPrecisionHint = 0;
    properties.m_UseEntireProbeSetSolver = 0;
    return properties;
}

HLRTManager* CreateHLRTManager(const Enlighten::UpdateManagerProperties& properties)
{
    return Geo::GeoNew<HLRTManager>(properties);
}
} // namespace gi
