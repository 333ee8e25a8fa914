# The physics world against Box2D 2.4.1 on the same resting scene (Box2D is
# used here only, as the yardstick).
find_path(BOX2D_INCLUDE_DIR box2d/box2d.h)
find_library(BOX2D_LIBRARY box2d)
if(BOX2D_INCLUDE_DIR AND BOX2D_LIBRARY)
  engine_benchmark(PhysicsBenchmark DEPS physics LIBS ${BOX2D_LIBRARY})
  target_include_directories(bench_PhysicsBenchmark PRIVATE ${BOX2D_INCLUDE_DIR})
else()
  message(STATUS "Box2D not found: bench_PhysicsBenchmark is not built (install libbox2d-dev)")
endif()
