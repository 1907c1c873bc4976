// The trigger pairs' touch test against Bullet's own general convex test (GJK with
// penetration depth), over many random poses of each pair of shape kinds.
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <memory>
#include <random>
#include <string>

#include "engine/physics/trigger_contacts.h"

using namespace engine;

namespace {

// Puts random poses of shape pairs through convexTouch and holds the results against a reference
// distance from Bullet's GJK detector. That reference, from bulletDistance, is positive for a gap
// and negative for a penetration depth; a missing result becomes BT_LARGE_FLOAT, so the pose
// counts as apart. Shapes are built once per pair from one-letter kinds, then posed 400 times, and
// the reference's sign decides how strictly each pose is checked.
btScalar bulletDistance(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb) {
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver depth;
  btGjkPairDetector gjk(&a, &b, &simplex, &depth);
  btGjkPairDetector::ClosestPointInput in;
  in.m_transformA = ta;
  in.m_transformB = tb;
  btPointCollector out;
  gjk.getClosestPoints(in, out, nullptr);
  return out.m_hasResult ? out.m_distance : BT_LARGE_FLOAT;
}

std::unique_ptr<btConvexShape> make(char kind) {
  switch (kind) {
    case 's': return std::make_unique<btSphereShape>(0.3f);
    case 'c': return std::make_unique<btCapsuleShapeZ>(0.15f, 0.6f);
    case 'b': {
      auto box = std::make_unique<btBoxShape>(btVector3(0.5f, 0.2f, 0.8f));
      // A box takes its margin out of its core, so the outer half extents stay 0.5, 0.2 and 0.8.
      box->setMargin(0.04f);
      return box;
    }
    default: {
      auto hull = std::make_unique<btConvexHullShape>();
      // The hull's margin is added outside these four corners, unlike the box's.
      for (btVector3 p : {btVector3(0, 0.6f, 0), btVector3(0.4f, 0, 0), btVector3(-0.3f, 0, 0.3f), btVector3(0, -0.2f, -0.4f)})
        hull->addPoint(p);
      return hull;
    }
  }
}

}  // namespace

TEST(TriggerContacts, TouchAgreesWithBulletsGeneralTestForEveryPairOfShapes) {
  // A box with a ball or capsule runs in both orders, because the normal must stay on b whichever
  // shape comes first.
  const char* pairs[] = {"ss", "sc", "cc", "sb", "bs", "cb", "bc", "bb", "hs", "hb"};
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> pos(-0.7f, 0.7f), unit(-1, 1);
  for (const char* pair : pairs) {
    SCOPED_TRACE(pair);
    auto a = make(pair[0]), b = make(pair[1]);
    std::string kinds = pair;
    // True for ss, sc, cc, sb and bs; cb, bc, bb and the hull pairs get only the sign check when
    // sunk in.
    bool exact = kinds.find('h') == std::string::npos && (kinds.find('b') == std::string::npos || kinds.find('s') != std::string::npos);
    int touching = 0, apart = 0;
    for (int i = 0; i < 400; ++i) {
      // The 0.01 keeps an all-zero draw from handing normalized() a zero-length axis.
      btQuaternion qa(btVector3(unit(rng), unit(rng), unit(rng) + 0.01f).normalized(), 3 * unit(rng));
      btQuaternion qb(btVector3(unit(rng), unit(rng) + 0.01f, unit(rng)).normalized(), 3 * unit(rng));
      btTransform ta(qa, btVector3(pos(rng), pos(rng), pos(rng))), tb(qb, btVector3(pos(rng), pos(rng), pos(rng)));
      btScalar expected = bulletDistance(*a, ta, *b, tb);
      ConvexTouch t = convexTouch(*a, ta, *b, tb);
      // Poses within 0.005 of contact are neither checked nor counted, since rounding could put
      // the two methods on opposite sides of zero.
      if (expected > 0.005f) {
        ++apart;
        EXPECT_NEAR(t.distance, expected, 2e-3f) << "pose " << i;
        // The reported point lies on b's surface, the normal leads back toward a.
        btScalar again = bulletDistance(*a, ta, *b, btTransform(tb.getBasis(), tb.getOrigin() + t.normalOnB * 0.05f));
        // Moving b 0.05 along the normal must close the gap by that much: 0.20 becomes about 0.15,
        // while a reversed normal would give about 0.25.
        EXPECT_NEAR(again, expected - 0.05f, 0.02f) << "pose " << i;
      } else if (expected < -0.005f) {
        ++touching;
        EXPECT_LT(t.distance, 0) << "pose " << i;
        // Balls and capsules are measured exactly even when sunk in; other shapes only
        // need to say that they touch.
        if (exact) {
          EXPECT_NEAR(t.distance, expected, 5e-3f) << "pose " << i;
        }
      }
    }
    // Guards against a pair passing because its poses hardly ever reached one of the branches.
    EXPECT_GT(touching, 20);
    EXPECT_GT(apart, 20);
  }
}
