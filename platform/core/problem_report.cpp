/*
 * Keeps one record of problem texts for the whole process, guarded by a mutex, which reportProblem
 * writes and lastProblem reads.
 */
#include "platform/core/problem_report.h"

#include <errno.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

#include "platform/core/immortal.h"

namespace vn::platform {
namespace {

struct Reports {
    std::mutex mutex;
    std::set<std::string> told;
    std::string last;
};

Reports& reports() {
    static Immortal<Reports> instance;
    return *instance;
}

}  // namespace

void reportProblem(const std::string& text) {
    Reports& r = reports();
    std::lock_guard<std::mutex> guard(r.mutex);
    // Set before the duplicate check, so a repeat becomes the last problem without being printed:
    // A, B, A leaves A.
    r.last = text;
    if (!r.told.insert(text).second) return;
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
    std::fflush(stderr);
}

std::string lastProblem() {
    Reports& r = reports();
    std::lock_guard<std::mutex> guard(r.mutex);
    return r.last;
}

}  // namespace vn::platform
