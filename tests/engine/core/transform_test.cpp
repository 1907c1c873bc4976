// World poses and versions stay right however joint writes and reads interleave: a
// skeleton's writes stop at transforms already dirty, so any write that fails to reach a
// descendant shows up here as a stale pose or an unchanged version.
#include <gtest/gtest.h>

#include <random>

#include "engine/core/object.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

Mat4 localOf(const GameObject& o) {
  const Transform& t = o.transform();
  return glm::translate(Mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
         glm::scale(Mat4(1), t.localScale());
}

// From the locals up the parent chain, touching no cache.
Mat4 expectedWorld(const GameObject& o) {
  return o.parent() ? expectedWorld(*o.parent()) * localOf(o) : localOf(o);
}

bool isAncestorOrSelf(const GameObject* a, const GameObject* o) {
  for (; o; o = o->parent())
    if (o == a) return true;
  return false;
}

TEST(TransformDirty, InterleavedWritesReadsAndReparentsGiveTruePosesAndVersions) {
  World world;
  // A body: root, spine of four, two arms of three off the third spine joint, a head.
  std::vector<GameObject*> joints;
  joints.push_back(world.createObject("root"));
  for (int i = 0; i < 4; ++i) joints.push_back(world.createObject("spine", joints.back()));
  GameObject* chest = joints[3];
  for (int arm = 0; arm < 2; ++arm) {
    GameObject* p = chest;
    for (int i = 0; i < 3; ++i) joints.push_back(p = world.createObject("arm", p));
  }
  joints.push_back(world.createObject("head", joints[4]));
  GameObject* other = world.createObject("other");

  std::mt19937 rng(7);
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  auto rnd = [&]() { return float(int(rng() % 2001) - 1000) / 500.f; };
  // The version each joint showed when last read, and whether it has been written since.
  std::vector<uint32_t> seen(joints.size());
  std::vector<bool> written(joints.size(), false);
  for (size_t i = 0; i < joints.size(); ++i) seen[i] = joints[i]->transform().version();

  for (int step = 0; step < 4000; ++step) {
    int op = int(pick(10));
    GameObject* j = joints[pick(joints.size())];
    if (op < 5) {
      // A joint write, as an animator makes them (some through world-space setters).
      if (op == 0) j->transform().setLocalRotation(quatFromEuler({rnd() * 90, rnd() * 90, rnd() * 90}));
      else if (op == 1) j->transform().setLocalPosition({rnd(), rnd(), rnd()});
      else if (op == 2) j->transform().setPosition({rnd(), rnd(), rnd()});
      else if (op == 3) j->transform().setLocalScale(Vec3(1 + std::abs(rnd()) * 0.2f));
      else other->transform().setPosition({rnd(), rnd(), rnd()});
      GameObject* moved = op == 4 ? other : j;
      for (size_t i = 0; i < joints.size(); ++i)
        if (isAncestorOrSelf(moved, joints[i])) written[i] = true;
    } else if (op < 8) {
      // A read of a pose in the middle of the writes (a foot placed, a hand's collider).
      Mat4 got = j->transform().localToWorld(), want = expectedWorld(*j);
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) ASSERT_NEAR(got[c][r], want[c][r], 1e-3f) << "step " << step;
    } else if (op == 8) {
      // Versions: a write to the joint or above it since the last read must show.
      size_t i = size_t(std::find(joints.begin(), joints.end(), j) - joints.begin());
      uint32_t v = j->transform().version();
      if (written[i]) ASSERT_NE(v, seen[i]) << "step " << step << ": a write above did not bump the version";
      else ASSERT_EQ(v, seen[i]) << "step " << step;
      seen[i] = v;
      written[i] = false;
    } else if (j != joints[0] && !isAncestorOrSelf(j, chest)) {
      // Something held changes hands: an arm joint moves between the body and another object.
      GameObject* to = j->parent() == other ? chest : other;
      j->setParent(to, false);
      for (size_t i = 0; i < joints.size(); ++i)
        if (isAncestorOrSelf(j, joints[i])) written[i] = true;
    }
  }
  for (GameObject* j : joints) {
    Mat4 got = j->transform().localToWorld(), want = expectedWorld(*j);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_NEAR(got[c][r], want[c][r], 1e-3f);
  }
}

}  // namespace
