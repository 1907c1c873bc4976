#pragma once
// Heap allocations, counted where the program asks the C library for memory (malloc,
// calloc, realloc, aligned allocations; operator new goes through malloc), so the
// stats overlay and the benchmarks can show what a frame allocates.
//
// Counting needs the counting allocator linked into the executable (the ih_heap_counter
// object library: the game and the benchmarks link it). Without it, or in a sanitizer
// build (the sanitizer owns malloc), the counts are -1.
//
// What it sees: every allocation through the C library's malloc family by any code in
// the process: ours, the C++ library's operator new, Bullet, Detour, SQLite, SDL, and
// Mesa's own CPU-side memory. What it cannot see: memory a library maps directly with
// mmap (Mesa's software rasteriser maps its compiled shaders and large buffers that
// way; so does the C library for thread stacks and for very large blocks, though the
// malloc that asked for those is counted) and reallocarray, which the C library serves
// without its public realloc.
//
// Allocations can also be told apart by who asked: code in chosen shared libraries (the
// graphics driver, see heapCountApart) or the rest (the executable: ours, and what is
// linked into it; and every other library, the C++ library's own code among them, so a
// std::string growing in our code counts as ours). The caller is the code that called
// malloc or operator new directly (the counting allocator replaces operator new too).
#include <cstdint>
#include <initializer_list>

namespace engine {

// Allocations made on the calling thread since it started.
int64_t heapAllocationsThisThread();
// Allocations on every thread since the process started.
int64_t heapAllocationsTotal();

// Counts allocations asked by code in every shared library loaded now whose file name
// contains one of `names` apart from now on (a later call replaces the set). Returns how
// many libraries matched; -1 without the counting allocator.
int heapCountApart(std::initializer_list<const char*> names);
// Of heapAllocationsThisThread(), those asked by the libraries set apart.
int64_t heapAllocationsApartThisThread();

}  // namespace engine
