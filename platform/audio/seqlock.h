#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace orvelle::platform::detail {

// A small value written by one thread at a time and read by any: readers retry instead of ever
// blocking the writer, which may be the real-time render callback.
template <typename T> class SeqLock {
    static_assert(std::is_trivially_copyable_v<T>);
    static constexpr std::size_t words = (sizeof(T) + 7) / 8;

public:
    SeqLock() { write(T{}); }

    void write(const T &value) {
        std::array<std::uint64_t, words> raw{};
        std::memcpy(raw.data(), &value, sizeof(T));
        const std::uint32_t seq = _seq.load(std::memory_order_relaxed);
        _seq.store(seq + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (std::size_t i = 0; i < words; ++i)
            _words[i].store(raw[i], std::memory_order_relaxed);
        _seq.store(seq + 2, std::memory_order_release);
    }

    [[nodiscard]] T read() const {
        std::array<std::uint64_t, words> raw{};
        for (;;) {
            const std::uint32_t before = _seq.load(std::memory_order_acquire);
            for (std::size_t i = 0; i < words; ++i)
                raw[i] = _words[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if ((before & 1) == 0 && _seq.load(std::memory_order_relaxed) == before)
                break;
        }
        T value;
        std::memcpy(static_cast<void *>(&value), raw.data(), sizeof(T));
        return value;
    }

private:
    std::atomic<std::uint32_t> _seq{0};
    std::array<std::atomic<std::uint64_t>, words> _words{};
};

} // namespace orvelle::platform::detail
