/*
 * Each clock answers from the function a test has installed, if there is one, and otherwise from
 * clock_gettime or the C library's local time. The installed functions live in function-local
 * statics, so they exist before their first use, and an empty function means the system clock.
 */
#include "platform/Clock.h"

#include <time.h>

namespace platform {
namespace {
std::function<std::uint32_t()>& TickSource() {
    static std::function<std::uint32_t()> source;
    return source;
}
std::function<std::tm()>& LocalTimeSource() {
    static std::function<std::tm()> source;
    return source;
}
std::function<double()>& CpuSource() {
    static std::function<double()> source;
    return source;
}
}  // namespace

std::uint32_t TickCount() {
    if (TickSource()) return TickSource()();
    timespec ts{};
    // CLOCK_BOOTTIME, unlike CLOCK_MONOTONIC, keeps counting while the machine is suspended.
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const std::uint64_t ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // Only the low 32 bits survive the cast, so the count wraps to zero after 4294967296 ms, about
    // 49.7 days.
    return static_cast<std::uint32_t>(ms);  // wraps as the Windows count does
}

std::tm LocalTimeNow() {
    if (LocalTimeSource()) return LocalTimeSource()();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

double ThreadCpuSeconds() {
    if (CpuSource()) return CpuSource()();
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void SetTickCountForTesting(std::function<std::uint32_t()> source) { TickSource() = std::move(source); }
void SetLocalTimeForTesting(std::function<std::tm()> source) { LocalTimeSource() = std::move(source); }
void SetThreadCpuSecondsForTesting(std::function<double()> source) { CpuSource() = std::move(source); }

}  // namespace platform
