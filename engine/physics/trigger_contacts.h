#pragma once
// Inside the physics module only: the narrow phase of pairs where one side is a trigger.
//
// A trigger's pairs only have to say whether the two touch (no response is solved), but
// Bullet's general convex test runs a penetration-depth search whenever two shapes sink
// into each other, which for a limb inside a zone or a fist inside a hit box is every
// step. Spheres and capsules are measured exactly (segment to segment, point to box);
// other convex pairs take a plain distance search, and shapes sunk deeper than their
// rounded margins count as touching without working out how deep. A pair nobody on
// either side listens to is not measured at all.
#include <btBulletCollisionCommon.h>

namespace engine {

// Closest points of two convex shapes, margins included. `normalOnB` points from b
// toward a; `distance` is negative while they overlap.
struct ConvexTouch {
  btVector3 normalOnB{0, 1, 0};
  btVector3 pointOnB{0, 0, 0};
  btScalar distance = 0;
};
ConvexTouch convexTouch(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb);

// Bullet's dispatcher, with the test above for trigger pairs of spheres, capsules,
// boxes and hulls (on their own or as parts of a compound body).
class OwnDispatcher : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                      btPersistentManifold* sharedManifold, ebtDispatcherQueryType queryType) override;
};

}  // namespace engine
