#pragma once
// What showing one text from outside the program (a message page, an add-on's description) may
// cost before its first paint: one budget of CPU time on the window thread, read while the work
// goes. Reading, building and laying out stop where their share of it is spent; what was built by
// then is shown with a last line saying that the rest is not.

namespace kestrune {

// About half a second on this kind of machine: what one step past it may still take (a tag, a
// block, a table, each bounded by the writer's caps) keeps the first paint within about a second.
constexpr double kPageBudgetSeconds = 0.5;
// The reading stops at a third of the budget and the building at two thirds, so that what was read
// can still be built, and what was built laid out.
constexpr double kPageReadShare = 1.0 / 3;
constexpr double kPageBuildShare = 2.0 / 3;

class PageBudget {
public:
    // The whole budget, from now.
    explicit PageBudget(double seconds = kPageBudgetSeconds);
    // True once this share of the budget (1: all of it) has been used.
    bool Spent(double share = 1.0) const;
    // The CPU seconds used since the start.
    double Used() const;

private:
    double seconds_;
    double start_;
};

}  // namespace kestrune
