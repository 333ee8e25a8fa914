#pragma once
// Core::Base: the empty base whose allocation operators take storage from the
// size-class pool. Engine code allocates with ENGINE_NEW, which passes the
// source file and line to the operators (they accept them and ignore them).

#include <cstddef>

namespace Core {

class Base {
public:
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const char* file, int line);
    static void operator delete(void* block, std::size_t size) noexcept;
    // Pairs with the tracked form when a constructor throws. The size is not
    // known here, so the block is not returned.
    static void operator delete(void* block, const char* file, int line) noexcept;

    // Placement forms stay available to containers and tests.
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};

}  // namespace Core

// Tracked allocation of the global operators, for classes outside Core::Base.
void* operator new(std::size_t size, const char* file, int line);
void* operator new[](std::size_t size, const char* file, int line);
void operator delete(void* block, const char* file, int line) noexcept;
void operator delete[](void* block, const char* file, int line) noexcept;

#define ENGINE_NEW new (__FILE__, __LINE__)
