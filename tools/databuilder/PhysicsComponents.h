#pragma once
// The physics components of a sample's scripted and prefab objects: "rigidbody = ..." (a rigid body),
// "collider = SHAPE | ..." (a box, sphere or mesh collider, or a 2D box or circle) and "joint = fixed|hinge
// | @Other | ..." (a joint to the other object's rigid body, or to the world). A joint names a rigid body
// the other lines may add, so the stage writes the joints in its second pass.
#include <optional>
#include <string>

#include "tools/databuilder/ObjectComponents.h"

// Answers the line's problem, empty when added; sets `physics3D` or `physics2D` when the component needs
// that physics manager.
std::string WritePhysicsComponent(const ComponentLine& sampleLine, const ObjectComponentSources& from,
                                  bool& physics3D, bool& physics2D);
