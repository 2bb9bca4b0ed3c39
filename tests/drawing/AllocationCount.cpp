// Counts every allocation of the test process, so a test can show that painting allocates nothing.
// In a file of its own: where the compiler sees these beside other code it mistakes them for a mismatch.
#include <cstdlib>
#include <new>

int AllocationCount = 0;

void* operator new(std::size_t Size) {
  ++AllocationCount;
  if (void* P = std::malloc(Size ? Size : 1)) return P;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
