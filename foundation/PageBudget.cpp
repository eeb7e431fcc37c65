/*
 * Measures the calling thread's CPU time from construction.
 */
#include "foundation/PageBudget.h"

#include "platform/Clock.h"

namespace kestrune {

PageBudget::PageBudget(double seconds) : seconds_(seconds), start_(platform::ThreadCpuSeconds()) {}

// For example, with 0.5 seconds and a share of 1/3, this is true once about 0.167 seconds have
// been used.
bool PageBudget::Spent(double share) const { return Used() >= seconds_ * share; }

double PageBudget::Used() const { return platform::ThreadCpuSeconds() - start_; }

}  // namespace kestrune
