#pragma once
// A named POSIX shared-memory segment mapped into this process.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vn::platform {

class SharedSegment {
public:
    // Creates the segment of the current session with the given purpose and size, or opens
    // the existing one (resizing it when its size differs). Null when the system refuses.
    static std::unique_ptr<SharedSegment> createOrOpen(std::string_view purpose, std::size_t size);
    // Opens an existing segment; null when none exists or its size differs.
    static std::unique_ptr<SharedSegment> open(std::string_view purpose, std::size_t size);
    // Removes the name; mappings stay valid until unmapped.
    static void unlink(std::string_view purpose);

    ~SharedSegment();
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    void* data() const { return data_; }
    std::size_t size() const { return size_; }
    // True when this call created the segment (its bytes are all zero).
    bool created() const { return created_; }

private:
    SharedSegment(void* data, std::size_t size, bool created)
        : data_(data), size_(size), created_(created) {}
    void* data_;
    std::size_t size_;
    bool created_;
};

}  // namespace vn::platform
