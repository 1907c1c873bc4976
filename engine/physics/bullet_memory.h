#pragma once
// Bullet's memory, recycled: every block Bullet frees goes back to a list of blocks of
// its size class and serves the next request of that class, so the physics step stops
// asking the heap for memory once a scene has run a while (new contact pairs between
// compound shapes used to allocate each time). Blocks over 64 KiB, and blocks Bullet
// took before this was installed, go to and from the heap as before. The slabs come in
// order from one reserved address range, so where Bullet's blocks lie (which orders its
// broadphase tree, and through it the simulation) follows only what Bullet did.
namespace engine::physics {

// Routes Bullet's allocations here; once per process (later calls do nothing). Every
// physics world calls it before it makes any Bullet object.
void recycleBulletMemory();

}  // namespace engine::physics
