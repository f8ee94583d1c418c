#pragma once
// The renderer components of meshes and sprites as registered engine classes, with their class IDs and bases,
// so the add, remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include <vector>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/RenderNode.h"
#include "engine/meshes/LineRenderer.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/Renderer.h"
#include "engine/meshes/SkinnedMeshRenderer.h"
#include "engine/meshes/SpriteRenderer.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PPtr.h"

class Transform;

class Mesh;

// Draws the mesh its game object's MeshFilter names, one sub-mesh per material. It sits in the user
// lists of its mesh and of its additional-streams mesh, so their changes reach it as messages.
class MeshRenderer : public Renderer
{
    TORVO_DECLARE_CLASS(MeshRenderer, Renderer, 23)

public:
    MeshRenderer(MemoryLabel label, CreationRegistration mode);
    ~MeshRenderer() override;

    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;

    // The mesh the renderer draws, as its MeshFilter hands it over (an instance ID; 0 for none).
    int32_t GetSharedMeshID() const { return m_MeshID; }
    void SetSharedMeshID(int32_t meshInstanceID);
    // A second mesh whose streams are bound after the mesh's own (0 for none).
    void SetAdditionalVertexStreams(int32_t meshInstanceID);
    int32_t GetAdditionalVertexStreamsID() const { return m_AdditionalVertexStreams.GetInstanceID(); }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalMesh() const { return m_CachedAdditionalMesh; }

    // Re-resolves both meshes; a new mesh leaves any static batch and dirties the bounds.
    void UpdateCachedMeshes();

    void UpdateLocalAABB() override;
    int32_t GetStaticBatchMeshID() const override;
    // Uploads a dirty mesh first; -1 without a mesh.
    int32_t AddAsRenderNode(RenderNode* nodes, const RenderNodeArguments& arguments) override;

    // Message handlers of the meshes' user lists.
    void OnDidModifyMesh(MessageData&);
    void OnDidModifyMeshBounds(MessageData&);
    void OnDidModifyMeshDelete(MessageData&);

    // The node fill for the renderer-type table: main thread (uploads and refreshes as needed) and job
    // worker (hands back renderers whose meshes, transform or materials are not ready).
    static int32_t PrepareRenderNode(BaseRenderer& renderer, float lodFade, RenderNode* nodes, int32_t nodeIndex,
                                     RenderNodePageBlock& pages, void* typeData);
    static int32_t PrepareRenderNodeJob(struct RenderNodeJobContext& context, BaseRenderer& renderer,
                                        float lodFade, RenderNode* nodes, int32_t nodeIndex,
                                        RenderNodePageBlock& pages, void* typeData);
    // The draw-many callback mesh nodes carry (the batched mesh draw, installed by the graphics layer
    // that owns it; null draws the nodes one by one).
    static void SetBatchDrawFunc(RenderNodeDrawManyFunc func);

private:
    // Writes the mesh part of a node whose common part and materials are filled.
    void FillMeshNode(RenderNode& node, RenderNodePageBlock& pages);

    int32_t m_MeshID = 0;
    PPtr<Mesh> m_AdditionalVertexStreams;
    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalMesh = nullptr;
    MeshUserNode m_MeshNode;
    MeshUserNode m_AdditionalMeshNode;
};

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterMeshesClassCallbacks();
