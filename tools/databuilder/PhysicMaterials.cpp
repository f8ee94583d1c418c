/*
 * Turns the numbered physic material rows of a sample into asset objects and a lookup by name.
 * Each row is split at the bars, its name is checked against those already made, and its options
 * are then applied one by one to a new object. The first problem found stops the work, so later
 * rows are not read. WritePhysicsComponent resolves a collider's "material" word through such a
 * map, which must therefore be filled first.
 */
#include "tools/databuilder/PhysicMaterials.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/physics/PhysicsManager.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleObjectLines.h"

int WritePhysicMaterials(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                         std::map<std::string, PhysicMaterial*>& out)
{
    // Rows count from 1, and an absent or empty row is skipped, so gaps in the numbering are
    // allowed.
    for (int i = 1; i <= kPhysicMaterialCount; ++i)
    {
        const std::string key = "physicmaterial." + std::to_string(i);
        const std::string text = Get(sample, key.c_str());
        if (text.empty())
            continue;
        const std::vector<std::string> f = SplitFields(text, '|');
        std::string problem;
        if (f[0].empty())
            problem = "expected \"name | option | option ...\"";
        else if (out.count(f[0]) != 0)
            problem = "a physic material \"" + f[0] + "\" is listed twice";
        // A row with a bad name makes no object. The pointer is then null, and the option loop
        // tests the problem first so that it is never followed.
        PhysicMaterial* material = problem.empty() ? AddFileObject<PhysicMaterial>(to) : nullptr;
        for (size_t k = 1; problem.empty() && k < f.size(); ++k)
        {
            const auto [name, rest] = SplitOption(f[k]);
            float number = 0;
            // Infinity and NaN parse as floats, so they are refused here for every numeric option.
            const bool isNumber = ParseFloats(rest, &number, 1) && std::isfinite(number);
            const int32_t combine = ParseCombineMode(rest);
            if ((name == "dynamicFriction" || name == "staticFriction" || name == "friction") && isNumber &&
                number >= 0)
            {
                // The two tests let "friction 0.4" set both values to 0.4, while "staticFriction
                // 0.4" fails this one and sets the static value alone.
                if (name != "staticFriction")
                    material->m_DynamicFriction = number;
                if (name != "dynamicFriction")
                    material->m_StaticFriction = number;
            }
            else if (name == "bounciness" && isNumber && number >= 0 && number <= 1)
                material->m_Bounciness = number;
            else if (name == "frictionCombine" && combine >= 0)
                material->m_FrictionCombine = combine;
            else if (name == "bounceCombine" && combine >= 0)
                material->m_BounceCombine = combine;
            else
                problem =
                    "\"" + f[k] +
                    "\" is not one of \"dynamicFriction F\", \"staticFriction F\", \"friction F\" (0 or "
                    "more), \"bounciness B\" (0 to 1), \"frictionCombine C\", \"bounceCombine C\" (average, "
                    "minimum, multiply or maximum)";
        }
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key).c_str(), problem.c_str());
            return 2;
        }
        material->SetName(f[0].c_str());
        // Entered only once all options have passed; the duplicate check of later rows reads this
        // map.
        out[f[0]] = material;
    }
    return 0;
}
