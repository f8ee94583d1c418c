// The internal calls that the game's code reaches through the script-side engine classes. The
// engine must have a body for each (game/tests/InternalCallCoverageTests.cpp checks it against the
// player's registration); a new engine call in game code joins this list.
#pragma once

#include "engine/scripting/api/core/InternalCalls.h"

namespace game
{
// Gathers, at compile time, the engine call ids that game code depends on, in one constant array
// that other code can walk to compare the game's needs with what the engine registers. The entries
// are grouped by the game class or feature that brought them in, and a comment above each group
// names that caller. Nothing here calls the engine or runs at startup: the array is plain data,
// and its length follows from the initialiser list. The ids are values of the engine's own
// enumeration, which is why the header includes the engine's declaration of them.
inline constexpr TorvoEngine::icall::Id kGameInternalCalls[] = {
    // Singleton<T>, GameBehaviour, GameTime
    TorvoEngine::icall::Id::Object_FindObjectsOfType,
    TorvoEngine::icall::Id::Object_DontDestroyOnLoad,
    TorvoEngine::icall::Id::Component_get_gameObject,
    TorvoEngine::icall::Id::Component_get_transform,
    TorvoEngine::icall::Id::Component_GetComponentFastPath,
    TorvoEngine::icall::Id::GameObject_GetComponent,
    TorvoEngine::icall::Id::GameObject_GetComponentFastPath,
    TorvoEngine::icall::Id::GameObject_GetComponentsInternal,
    TorvoEngine::icall::Id::GameObject_Internal_AddComponentWithType,
    TorvoEngine::icall::Id::GameObject_get_activeSelf,
    TorvoEngine::icall::Id::GameObject_Find,
    TorvoEngine::icall::Id::GameObject_FindGameObjectWithTag,
    TorvoEngine::icall::Id::Transform_get_childCount,
    TorvoEngine::icall::Id::Transform_GetChild,
    // GameBehaviour's cameras and conversions
    TorvoEngine::icall::Id::Camera_get_main,
    TorvoEngine::icall::Id::Camera_get_farClipPlane,
    TorvoEngine::icall::Id::Camera_INTERNAL_CALL_ScreenToWorldPoint,
    TorvoEngine::icall::Id::Camera_INTERNAL_CALL_ViewportToWorldPoint,
    TorvoEngine::icall::Id::Camera_INTERNAL_CALL_WorldToViewportPoint,
    TorvoEngine::icall::Id::Transform_INTERNAL_get_position,
    TorvoEngine::icall::Id::Screen_get_height,
    // SortingOrderSetter
    TorvoEngine::icall::Id::Renderer_set_sortingLayerName,
    TorvoEngine::icall::Id::Renderer_set_sortingOrder,
    // EventManager::SendNextFrame
    TorvoEngine::icall::Id::MonoBehaviour_StartCoroutine_Auto,
    // GameTime
    TorvoEngine::icall::Id::Time_get_realtimeSinceStartup,
    TorvoEngine::icall::Id::Time_get_deltaTime,
    TorvoEngine::icall::Id::Time_set_timeScale,
    // InputLockRegistry
    TorvoEngine::icall::Id::Input_get_touchCount,
    TorvoEngine::icall::Id::Input_INTERNAL_CALL_GetTouch,
    TorvoEngine::icall::Id::Input_INTERNAL_get_mousePosition,
    TorvoEngine::icall::Id::Input_GetMouseButton,
    TorvoEngine::icall::Id::Input_GetMouseButtonDown,
    TorvoEngine::icall::Id::Input_GetMouseButtonUp,
    // AssetBundleManager, BundleEntry, BundleAssetReference
    TorvoEngine::icall::Id::Application_get_streamingAssetsPath,
    TorvoEngine::icall::Id::Application_get_persistentDataPath,
    TorvoEngine::icall::Id::Application_get_isEditor,
    TorvoEngine::icall::Id::Application_get_internetReachability,
    TorvoEngine::icall::Id::SceneManager_INTERNAL_CALL_GetActiveScene,
    TorvoEngine::icall::Id::Scene_GetNameInternal,
    TorvoEngine::icall::Id::Object_Destroy,
    TorvoEngine::icall::Id::Object_set_name,
    TorvoEngine::icall::Id::Object_Internal_CloneSingle,
    TorvoEngine::icall::Id::Resources_Load,
    TorvoEngine::icall::Id::WWW_InitWWW,
    TorvoEngine::icall::Id::WWW_DestroyWWW,
    TorvoEngine::icall::Id::WWW_get_isDone,
    TorvoEngine::icall::Id::WWW_get_error,
    TorvoEngine::icall::Id::WWW_get_assetBundle,
    TorvoEngine::icall::Id::AssetBundle_LoadAsset_Internal,
    TorvoEngine::icall::Id::AssetBundle_Unload,
    TorvoEngine::icall::Id::DebugLogHandler_Internal_Log,
    // GameSession, SceneLoader
    TorvoEngine::icall::Id::GameObject_Internal_CreateGameObject,
    TorvoEngine::icall::Id::SceneManager_LoadSceneAsyncNameIndexInternal,
    TorvoEngine::icall::Id::AsyncOperation_get_isDone,
    TorvoEngine::icall::Id::Screen_set_sleepTimeout,
    TorvoEngine::icall::Id::Application_Quit,
    // EffectManager, EffectPool
    TorvoEngine::icall::Id::ParticleSystem_Internal_Play,
    TorvoEngine::icall::Id::ParticleSystem_Internal_Stop,
    TorvoEngine::icall::Id::ParticleSystem_get_isPlaying,
    TorvoEngine::icall::Id::ParticleSystem_get_time,
    TorvoEngine::icall::Id::ParticleSystem_set_time,
    TorvoEngine::icall::Id::Object_INTERNAL_CALL_Internal_InstantiateSingle,
    TorvoEngine::icall::Id::Transform_set_parentInternal,
    TorvoEngine::icall::Id::Transform_INTERNAL_set_position,
    TorvoEngine::icall::Id::GameObject_get_transform,
    // The one-time prompt
    TorvoEngine::icall::Id::GameObject_get_activeInHierarchy,
    TorvoEngine::icall::Id::Transform_INTERNAL_get_position,
    // The vehicle's part bodies and its physics seam (game/vehicle/VehiclePhysics)
    TorvoEngine::icall::Id::LayerMask_NameToLayer,
    TorvoEngine::icall::Id::Rigidbody_set_constraints,
    TorvoEngine::icall::Id::Rigidbody_set_mass,
    TorvoEngine::icall::Id::Rigidbody_set_drag,
    TorvoEngine::icall::Id::Rigidbody_set_angularDrag,
    TorvoEngine::icall::Id::Rigidbody_set_useGravity,
    TorvoEngine::icall::Id::Rigidbody_set_isKinematic,
    TorvoEngine::icall::Id::Rigidbody_set_interpolation,
    TorvoEngine::icall::Id::Joint_set_connectedBody,
    TorvoEngine::icall::Id::Joint_set_breakForce,
    TorvoEngine::icall::Id::Joint_set_enablePreprocessing,
    TorvoEngine::icall::Id::Joint_set_autoConfigureConnectedAnchor,
    TorvoEngine::icall::Id::Joint_INTERNAL_set_anchor,
    TorvoEngine::icall::Id::Joint_INTERNAL_set_connectedAnchor,
    TorvoEngine::icall::Id::Joint_INTERNAL_set_axis,
    TorvoEngine::icall::Id::HingeJoint_INTERNAL_get_limits,
    TorvoEngine::icall::Id::HingeJoint_INTERNAL_set_limits,
    TorvoEngine::icall::Id::HingeJoint_set_useLimits,
    TorvoEngine::icall::Id::BoxCollider_INTERNAL_set_size,
    TorvoEngine::icall::Id::SphereCollider_set_radius,
    TorvoEngine::icall::Id::Physics_IgnoreCollision,
    // TouchCameraInput
    TorvoEngine::icall::Id::Camera_get_orthographicSize,
    TorvoEngine::icall::Id::Camera_set_orthographicSize,
    TorvoEngine::icall::Id::Camera_set_orthographic,
    TorvoEngine::icall::Id::Screen_get_width,
    TorvoEngine::icall::Id::Time_get_time,
    TorvoEngine::icall::Id::Input_GetAxis,
    TorvoEngine::icall::Id::GameObject_SetActive,
    TorvoEngine::icall::Id::GameObject_FindGameObjectsWithTag,
    TorvoEngine::icall::Id::GameObject_GetComponentByName,
    TorvoEngine::icall::Id::Rigidbody_INTERNAL_get_velocity,
    // ForceZone
    TorvoEngine::icall::Id::Transform_INTERNAL_get_rotation,
    TorvoEngine::icall::Id::Rigidbody_INTERNAL_set_velocity,
    TorvoEngine::icall::Id::Rigidbody_INTERNAL_CALL_AddForce,
    TorvoEngine::icall::Id::ContactPoint_ColliderFromInstanceId,
};
} // namespace game
