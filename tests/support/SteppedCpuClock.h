#pragma once
// The window thread's CPU clock (platform::ThreadCpuSeconds) moved on by a fixed step at every
// reading, for the lifetime of the scope: a test knows where a page's budget is spent, whatever
// the machine's speed. The programs that use it link the platform library.

#include "platform/Clock.h"

namespace testsupport {

class SteppedCpuClock {
public:
    explicit SteppedCpuClock(double step) {
        platform::SetThreadCpuSecondsForTesting([this, step] { return now_ += step; });
    }
    ~SteppedCpuClock() { platform::SetThreadCpuSecondsForTesting({}); }
    SteppedCpuClock(const SteppedCpuClock&) = delete;
    SteppedCpuClock& operator=(const SteppedCpuClock&) = delete;

private:
    double now_ = 0;
};

}  // namespace testsupport
