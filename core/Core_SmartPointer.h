#pragma once
// Core::SmartPointer<T>: one pointer wide, null or a counted Core::Object.
//
// - From a raw pointer or by copy: a non-null pointer's count is incremented.
// - Assignment: when the new pointer differs from the held one, the new
//   object's count is incremented, the new pointer is stored and then the old
//   one is released (self-assignment changes nothing).
// - Release (destruction or Reset): the slot is cleared first, then the count
//   is decremented; at 0 the object is destroyed through its deleting
//   destructor. A slot that kept its pointer would release it a second time
//   on the next assignment or destruction.
// - Moves transfer the reference without touching the count.
//
// T may be const-qualified. T must be complete where the pointer is copied,
// assigned or destroyed.

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace Core {

template <typename T>
class SmartPointer {
public:
    using element_type = T;

    SmartPointer() noexcept = default;
    SmartPointer(std::nullptr_t) noexcept {}
    SmartPointer(T* pointer) noexcept : pointer_(pointer) { Acquire(pointer_); }
    SmartPointer(const SmartPointer& other) noexcept : pointer_(other.pointer_) { Acquire(pointer_); }
    SmartPointer(SmartPointer&& other) noexcept : pointer_(other.pointer_) { other.pointer_ = nullptr; }

    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SmartPointer(const SmartPointer<U>& other) noexcept : pointer_(other.Get()) {
        Acquire(pointer_);
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SmartPointer(SmartPointer<U>&& other) noexcept : pointer_(other.Detach()) {}

    ~SmartPointer() { Reset(); }

    SmartPointer& operator=(T* pointer) noexcept {
        if (pointer != pointer_) {
            Acquire(pointer);
            T* old = pointer_;
            pointer_ = pointer;
            Drop(old);
        }
        return *this;
    }
    SmartPointer& operator=(const SmartPointer& other) noexcept { return *this = other.pointer_; }
    SmartPointer& operator=(SmartPointer&& other) noexcept {
        if (this != &other) {
            T* old = pointer_;
            pointer_ = other.pointer_;
            other.pointer_ = nullptr;
            Drop(old);
        }
        return *this;
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SmartPointer& operator=(const SmartPointer<U>& other) noexcept {
        return *this = static_cast<T*>(other.Get());
    }
    SmartPointer& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }

    // Releases the held object (if any) and leaves the slot null.
    void Reset() noexcept {
        T* old = pointer_;
        pointer_ = nullptr;
        Drop(old);
    }
    void Reset(T* pointer) noexcept { *this = pointer; }

    // Gives up the reference without releasing it: the caller now holds one
    // count of the returned object.
    [[nodiscard]] T* Detach() noexcept {
        T* pointer = pointer_;
        pointer_ = nullptr;
        return pointer;
    }

    T* Get() const noexcept { return pointer_; }
    T* operator->() const noexcept { return pointer_; }
    T& operator*() const noexcept { return *pointer_; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

    void Swap(SmartPointer& other) noexcept { std::swap(pointer_, other.pointer_); }

private:
    using Mutable = std::remove_const_t<T>;
    static void Acquire(T* pointer) noexcept {
        if (pointer) const_cast<Mutable*>(pointer)->AddRef();
    }
    static void Drop(T* pointer) noexcept {
        if (pointer) const_cast<Mutable*>(pointer)->Release();
    }

    T* pointer_ = nullptr;
};

template <typename T, typename U>
bool operator==(const SmartPointer<T>& a, const SmartPointer<U>& b) noexcept {
    return a.Get() == b.Get();
}
template <typename T, typename U>
bool operator==(const SmartPointer<T>& a, U* b) noexcept {
    return a.Get() == b;
}
template <typename T>
bool operator==(const SmartPointer<T>& a, std::nullptr_t) noexcept {
    return a.Get() == nullptr;
}
template <typename T, typename U>
bool operator<(const SmartPointer<T>& a, const SmartPointer<U>& b) noexcept {
    return std::less<const void*>()(a.Get(), b.Get());
}

// Checked and unchecked conversions between smart pointers.
template <typename T, typename U>
SmartPointer<T> DynamicPointerCast(const SmartPointer<U>& pointer) noexcept {
    return SmartPointer<T>(dynamic_cast<T*>(pointer.Get()));
}
template <typename T, typename U>
SmartPointer<T> StaticPointerCast(const SmartPointer<U>& pointer) noexcept {
    return SmartPointer<T>(static_cast<T*>(pointer.Get()));
}

}  // namespace Core

template <typename T>
struct std::hash<Core::SmartPointer<T>> {
    std::size_t operator()(const Core::SmartPointer<T>& pointer) const noexcept {
        return std::hash<T*>()(pointer.Get());
    }
};
