# The physics kit's cooked-mesh reader fed outside bytes as a convex and as a triangle mesh; a mesh that
# reads is put on a shape and hit by a ray. Its starting corpus (corpus/physics_cooked/) is the kit's own
# cooking of a hull, a terrain grid and a mirrored (flipped) mesh.
torvo_fuzz(NAME fuzz_physics_cooked SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics_cooked_fuzz.cpp DEPS platform_physics3d)
