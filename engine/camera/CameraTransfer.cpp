// The stored form of Camera in every transfer kind: the view, clear and target fields after the
// behaviour's own, at transfer version 2.
#include "engine/camera/Camera.h"
#include "engine/camera/StoredFields.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"

namespace
{
// The target texture is kept as an instance ID; it is stored as a reference to a render texture.
struct StoredTargetTexture
{
    PPtr<Object>& ref;
    static const char* GetTypeString() { return "PPtr<RenderTexture>"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { ref.Transfer(transfer); }
};
} // namespace

template <class TransferFunction> void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    StoredColor background{m_BackGroundColor};
    transfer.Transfer(background, "m_BackGroundColor");
    StoredRect viewport{m_NormalizedViewPortRect};
    transfer.Transfer(viewport, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kMetaFlagSetting);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    StoredBitField mask{m_CullingMask};
    transfer.Transfer(mask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    PPtr<Object> target = PPtr<Object>::FromInstanceID(m_TargetTexture);
    StoredTargetTexture stored{target};
    transfer.Transfer(stored, "m_TargetTexture");
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        m_TargetTexture = target.GetInstanceID();
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
    transfer.Align();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Camera)
