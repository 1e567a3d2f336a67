#pragma once
// Counts heap allocations of the whole process, for benchmarks that must show
// none. Include in exactly one source file of a benchmark binary: it replaces
// the global operator new.

#include <atomic>
#include <cstdlib>
#include <new>

namespace benchsupport {
inline std::atomic<long long> allocations{0};
}

void* operator new(std::size_t size) {
  ++benchsupport::allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// The replacement pair is malloc and free; GCC cannot see that new and delete
// were replaced together and warns about the match.
#if defined(__GNUC__) && !defined(__clang__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#  pragma GCC diagnostic pop
#endif
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
