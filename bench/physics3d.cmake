# 400 unit boxes piled on a ground box, 500 steps of 0.02: the kit of platform/physics3d (filter
# shader and contact reports on) against the same scene on a bare btDiscreteDynamicsWorld.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_BULLET REQUIRED IMPORTED_TARGET bullet)
torvo_bench(NAME physics3d_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics3d_bench.cpp
  DEPS platform_physics3d PkgConfig::BENCH_BULLET)

# The physics manager's queries and the particles' batched sphere casts against Bullet's own queries on
# the same world (the engine started as far as the object model and the physics classes).
torvo_bench(NAME physics3d_queries_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics3d_queries_bench.cpp
  DEPS engine_physics engine_player PkgConfig::BENCH_BULLET)

# The kit's joints and cooking against Bullet alone: convex cooking of a 10,000-point sphere, and 20
# four-wheel vehicles on motor-driven revolute joints.
torvo_bench(NAME physics3d_joints_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics3d_joints_bench.cpp
  DEPS platform_physics3d PkgConfig::BENCH_BULLET)

# Rigidbody.AddForce from script code through its binding against btRigidBody::applyCentralForce.
torvo_bench(NAME physics3d_script_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics3d_script_bench.cpp
  DEPS engine_physics engine_player engine_scripting_api platform_runtime_lib PkgConfig::BENCH_BULLET)
