#pragma once
// The physic materials of a sample ("physicmaterial.N = name | option | option ..."), which the colliders
// may name ("material name").
#include <map>
#include <string>

#include "tools/databuilder/ObjectFileBuild.h"

class PhysicMaterial;

// Makes each listed physic material in `to` and names it in `out`. Answers 0, or 2 once the line's
// problem is printed.
int WritePhysicMaterials(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                         std::map<std::string, PhysicMaterial*>& out);
