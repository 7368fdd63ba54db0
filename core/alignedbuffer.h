#pragma once
// Page-aligned memory for large reads: some processors copy into a destination just past a page
// start several times slower, and malloc's large blocks start 16 bytes past one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>
#include <utility>

namespace vt {

inline constexpr std::size_t kPageBytes = 4096; // alignment of every large read buffer

// A fixed-size byte buffer starting on a page boundary; contents are not initialised. Throws
// std::bad_alloc when the memory cannot be had (callers that may ask for much catch it).
class AlignedBuffer {
  public:
    AlignedBuffer() = default;
    explicit AlignedBuffer(std::size_t size) : size_(size) {
        if (size == 0)
            return;
        void* p = nullptr;
        if (::posix_memalign(&p, kPageBytes, size) != 0)
            throw std::bad_alloc();
        data_ = static_cast<std::uint8_t*>(p);
    }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    AlignedBuffer(AlignedBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    ~AlignedBuffer() { std::free(data_); }

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::span<std::uint8_t> span() { return {data_, size_}; }
    std::span<const std::uint8_t> span() const { return {data_, size_}; }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace vt
