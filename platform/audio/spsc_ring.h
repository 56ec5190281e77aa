#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

namespace orvelle::platform::detail {

// Bounded single-producer single-consumer queue. Neither side ever blocks or allocates, which is
// what the real-time render callback needs. Capacity must be a power of two.
template <typename T, std::size_t Capacity> class SpscRing {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    // Producer side. False when full; the value is not taken then.
    bool push(const T &value) {
        const std::size_t head = _head.load(std::memory_order_relaxed);
        if (head - _tail.load(std::memory_order_acquire) == Capacity)
            return false;
        _slots[head & (Capacity - 1)] = value;
        _head.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer side.
    std::optional<T> pop() {
        const std::size_t tail = _tail.load(std::memory_order_relaxed);
        if (tail == _head.load(std::memory_order_acquire))
            return std::nullopt;
        T value = _slots[tail & (Capacity - 1)];
        _tail.store(tail + 1, std::memory_order_release);
        return value;
    }

    [[nodiscard]] bool empty() const {
        return _tail.load(std::memory_order_acquire) == _head.load(std::memory_order_acquire);
    }

private:
    std::array<T, Capacity> _slots{};
    alignas(64) std::atomic<std::size_t> _head{0};
    alignas(64) std::atomic<std::size_t> _tail{0};
};

} // namespace orvelle::platform::detail
