#pragma once
// A named shared-memory segment of the session (a file in the session's folder) mapped into
// this process. A segment is built apart, backed by memory and only then given its name, so a
// process that finds it finds it whole, and no page of it is ever missing when touched: a full
// file system is an error at creation, never a SIGBUS later. Every process that maps a segment
// holds a shared lock on it, so a segment in use is never resized or replaced.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vn::platform {

class SharedSegment {
  public:
    struct Range {
        std::size_t offset;
        std::size_t length;
    };

    // Creates the segment of the current session with the given purpose and size, or opens the
    // existing one. Null, with the reason reported (platform/core/problem_report.h), when the
    // session cannot be used, the object is not a private file of this user, no memory is left
    // for it, or it has another size while in use: then "session X is in use by another build".
    // An unused segment of another size, left by another build, is made anew.
    static std::unique_ptr<SharedSegment> createOrOpen(std::string_view purpose, std::size_t size);
    // As above, but only the given ranges are backed at creation; the rest must be backed with
    // back() before it is first touched.
    static std::unique_ptr<SharedSegment> createOrOpen(std::string_view purpose, std::size_t size,
                                                       std::span<const Range> backedAtCreation);
    // Opens an existing segment; null when none exists or its size differs (reported when it
    // is in use, as above).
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
    // Backs a range with memory now; false, with the reason reported, when none is left.
    bool back(std::size_t offset, std::size_t length) const;
    // From now on the destructor leaves the memory mapped: for a mapping that threads may still
    // use while the process ends.
    void leaveMapped() { leaveMapped_ = true; }

  private:
    static std::unique_ptr<SharedSegment> attach(std::string_view purpose, std::size_t size,
                                                 std::span<const Range> backed, bool create);
    SharedSegment(int fd, std::string path, void* data, std::size_t size, bool created)
        : fd_(fd), path_(std::move(path)), data_(data), size_(size), created_(created) {}
    int fd_;  // holds the shared lock for as long as the segment is mapped
    std::string path_;
    void* data_;
    std::size_t size_;
    bool created_;
    bool leaveMapped_ = false;
};

}  // namespace vn::platform
