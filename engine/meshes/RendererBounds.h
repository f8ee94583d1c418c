#pragma once
// The bounds of the renderer a game object carries, for components that fit themselves to the
// visible mesh (colliders and joints set their defaults from them).
class AABB;
class GameObject;

// The world bounds of the game object's first renderer; false and a zero box when it has none or
// the bounds have no extent.
bool GetRendererWorldBounds(const GameObject& gameObject, AABB& out);
// The same renderer's local bounds carried into the space of its transform (world-to-local of the
// renderer's transform after the renderer's world matrix); false and a zero box as above.
bool GetRendererLocalBounds(const GameObject& gameObject, AABB& out);
