/*
 * Holds a reference to one mesh and mirrors its instance ID into the MeshRenderer on the same game
 * object. Setting a mesh pushes the ID straight through; loading, and the message sent when a
 * component is added, go through AssignMeshToRenderer, which compares first. GetInstantiatedMesh
 * marks a mesh as this filter's own through m_InstancedForID, and that mark is what makes a
 * repeated call return the same mesh instead of another copy.
 */
#include "engine/meshes/MeshFilter.h"

#include "engine/meshes/Mesh.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/CloneObject.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/serialize/SafeBinaryReader.h"

TORVO_IMPLEMENT_CLASS(MeshFilter, "MeshFilter")

template <class TransferFunction> void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kMetaFlagSetting);
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

namespace
{
MeshRenderer* FindMeshRenderer(const MeshFilter& filter)
{
    GameObject* gameObject = filter.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    // The query asks for exactly the MeshRenderer class, so the static cast holds and a renderer
    // of another class is not found.
    return static_cast<MeshRenderer*>(gameObject->QueryComponentExactClass(MeshRenderer::kClassID));
}

// Covers a renderer that is added after the filter already has its mesh: without this handler it
// would not receive that mesh until the next set or load.
void OnDidAddComponent(Object* receiver, int32_t, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}
} // namespace

Mesh* MeshFilter::GetSharedMesh() const
{
    return m_Mesh.Dereference();
}

void MeshFilter::SetSharedMesh(int32_t meshInstanceID)
{
    m_Mesh.SetInstanceID(meshInstanceID);
    if (MeshRenderer* renderer = FindMeshRenderer(*this))
        renderer->SetSharedMeshID(meshInstanceID);
}

// Null turns into instance ID 0, which clears the reference here and in the renderer.
void MeshFilter::SetInstantiatedMesh(Mesh* mesh)
{
    SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
}

Mesh* MeshFilter::GetInstantiatedMesh(bool worldPlaying)
{
    Mesh* current = GetSharedMesh();
    // The mark has to match this filter's ID. A mesh instanced for another filter fails the test
    // and is copied, so two filters do not end up editing one instance.
    if (current != nullptr && current->m_InstancedForID == GetInstanceID())
        return current;
    if (!worldPlaying)
        TORVO_ERROR_OBJ("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak "
                        "meshes. Please use MeshFilter.sharedMesh instead.",
                        GetInstanceID());
    Mesh* own = nullptr;
    if (current != nullptr && current->GetSharedData().vertexData.m_Data != nullptr)
    {
        own = dynamic_instanceID_cast<Mesh>(CloneObject(*current));
        if (own == nullptr)
            return nullptr;
        own->SetName((std::string(current->GetName()) + " Instance").c_str());
    }
    else
    {
        // A mesh whose vertex data was dropped after upload cannot be copied: it is taken over.
        own = current;
        if (own == nullptr)
        {
            own = CreateObjectOfClass<Mesh>();
            if (own == nullptr)
                return nullptr;
            own->Reset();
        }
        // Reached by an adopted mesh as well as a new one, so an adopted mesh also loses its old
        // name and takes the filter's.
        own->SetName(GetName());
        own->m_InstancedForID = GetInstanceID();
        own->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    }
    own->m_InstancedForID = GetInstanceID();
    // An adopted mesh is already the one m_Mesh names, so nothing needs pushing. A copy or a new
    // mesh has a different ID and must reach both the reference and the renderer.
    if (own != current)
        SetInstantiatedMesh(own);
    return own;
}

void MeshFilter::AssignMeshToRenderer()
{
    MeshRenderer* renderer = FindMeshRenderer(*this);
    if (renderer != nullptr && renderer->GetSharedMeshID() != m_Mesh.GetInstanceID())
        renderer->SetSharedMeshID(m_Mesh.GetInstanceID());
}

void MeshFilter::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    AssignMeshToRenderer();
}

void MeshFilter::InitializeClass()
{
    // Files of older versions store the mesh as "m_LodMesh".
    RegisterRenamedField("MeshFilter", "m_LodMesh", "m_Mesh");
}

// Message IDs exist once the message registry is created, after the class initialisers.
void MeshFilter::PostInitializeClass()
{
    RegisterMessageCallback(kClassID, kOnDidAddComponent, &OnDidAddComponent, Torvo::Component::kClassID);
}
