// Bytes waiting to go on, taken from the front: taking moves an offset rather than the bytes behind,
// and the room in front is given back once it is as large as what is still held, so each byte is moved
// at most about once however the queue is filled and emptied.
#pragma once

#include <cstddef>
#include <string>

namespace vlmr {

class ByteQueue {
public:
    size_t size() const { return bytes_.size() - head_; }
    bool empty() const { return head_ == bytes_.size(); }
    const char* data() const { return bytes_.data() + head_; }
    void append(const char* p, size_t n) { bytes_.append(p, n); }
    void push_back(char c) { bytes_.push_back(c); }
    void clear() {
        bytes_.clear();
        head_ = 0;
    }
    // Drops the first n bytes (n <= size()).
    void consume(size_t n) {
        head_ += n;
        if (head_ == bytes_.size()) {
            clear();
        } else if (head_ >= bytes_.size() - head_) {
            bytes_.erase(0, head_);
            head_ = 0;
        }
    }

private:
    std::string bytes_;
    size_t head_ = 0;
};

}  // namespace vlmr
