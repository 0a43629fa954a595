// State as bytes, for checkpoints: fixed-width little-endian numbers and
// length-prefixed blocks, read back with every read bounded by what is left.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quorl {

class ByteWriter {
  public:
    void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) { put(v, 2); }
    void u32(uint32_t v) { put(v, 4); }
    void u64(uint64_t v) { put(v, 8); }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
    void flag(bool v) { u8(v ? 1 : 0); }
    void bytes(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
    // A text with its length in front.
    void text(std::string_view s) {
        u32(static_cast<uint32_t>(s.size()));
        out_.append(s);
    }
    template <typename T, size_t N>
    void i16s(const T (&a)[N]) {
        for (T v : a) i16(static_cast<int16_t>(v));
    }
    const std::string& str() const { return out_; }
    std::string take() { return std::move(out_); }

  private:
    void put(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out_.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    }
    std::string out_;
};

// Reads what a ByteWriter wrote. A read past the end gives zeros and marks
// the reader failed, so a caller checks once at the end.
class ByteReader {
  public:
    explicit ByteReader(std::string_view in) : in_(in) {}
    uint8_t u8() { return static_cast<uint8_t>(get(1)); }
    uint16_t u16() { return static_cast<uint16_t>(get(2)); }
    uint32_t u32() { return static_cast<uint32_t>(get(4)); }
    uint64_t u64() { return get(8); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    int64_t i64() { return static_cast<int64_t>(u64()); }
    // Anything but 0 or 1 fails the reader.
    bool flag() {
        uint8_t v = u8();
        if (v > 1) failed_ = true;
        return v == 1;
    }
    void bytes(void* p, size_t n) {
        if (!take(n)) {
            std::memset(p, 0, n);
            return;
        }
        std::memcpy(p, in_.data() + at_ - n, n);
    }
    // A text of at most limit bytes; a longer one fails the reader.
    std::string text(size_t limit) {
        uint32_t n = u32();
        if (n > limit || !take(n)) {
            failed_ = true;
            return {};
        }
        return std::string(in_.substr(at_ - n, n));
    }
    template <typename T, size_t N>
    void i16s(T (&a)[N]) {
        for (T& v : a) v = static_cast<T>(i16());
    }
    void fail() { failed_ = true; }
    bool failed() const { return failed_; }
    // Everything read, and nothing failed.
    bool done() const { return !failed_ && at_ == in_.size(); }
    size_t left() const { return in_.size() - at_; }

  private:
    bool take(size_t n) {
        if (failed_ || n > in_.size() - at_) {
            failed_ = true;
            return false;
        }
        at_ += n;
        return true;
    }
    uint64_t get(int n) {
        if (!take(static_cast<size_t>(n))) return 0;
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint64_t{static_cast<uint8_t>(in_[at_ - n + i])} << (8 * i);
        return v;
    }
    std::string_view in_;
    size_t at_ = 0;
    bool failed_ = false;
};

// 64-bit FNV-1a, the checksum of a checkpoint.
inline uint64_t fnv1a64(std::string_view data, uint64_t h = 0xcbf29ce484222325ull) {
    for (unsigned char c : data) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

}  // namespace quorl
