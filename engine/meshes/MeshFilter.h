#pragma once
// MeshFilter: the component that names the mesh its game object shows, and pushes it into the game
// object's MeshRenderer whenever it changes, when the filter is loaded or made, and whenever a component is
// added to the game object.
#include "engine/objects/Component.h"
#include "engine/objects/PPtr.h"

class Mesh;

class MeshFilter : public Torvo::Component
{
    TORVO_DECLARE_CLASS(MeshFilter, Torvo::Component, 33)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    MeshFilter(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}

    int32_t GetSharedMeshInstanceID() const { return m_Mesh.GetInstanceID(); }
    // Resolves m_Mesh (loading on demand); null for none or a destroyed mesh.
    Mesh* GetSharedMesh() const;
    // Stores the mesh and hands it to the game object's MeshRenderer at once, unchanged or not.
    void SetSharedMesh(int32_t meshInstanceID);
    void SetInstantiatedMesh(Mesh* mesh);
    // This filter's own mesh (MeshFilter.mesh): the mesh already made for it, else a copy of the shared
    // mesh named "<name> Instance", or the shared mesh itself adopted when its vertex data was dropped
    // (a new empty one when there is none), which then becomes the filter's mesh. Outside play mode
    // the leak this causes is reported.
    Mesh* GetInstantiatedMesh(bool worldPlaying);
    // Hands m_Mesh to the game object's MeshRenderer when the renderer holds another mesh.
    void AssignMeshToRenderer();

    void AfterLoad(int32_t awakeMode) override;

    // The old field name and the "OnDidAddComponent" handler.
    static void InitializeClass();
    static void PostInitializeClass();

private:
    PPtr<Mesh> m_Mesh;
};
