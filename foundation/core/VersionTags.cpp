#include "foundation/core/VersionTags.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/AsciiText.h"

namespace kestrune {
namespace {

std::string WithoutLeadingV(const std::string& text) {
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) return text.substr(1);
    return text;
}

std::vector<std::string> Parts(const std::string& text) {
    std::vector<std::string> list;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find_first_of("._", start);
        list.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return list;
        start = dot + 1;
    }
}

// Without leading zeros, the longer number is the larger one.
int CompareNumbers(const std::string& x, const std::string& y) {
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    if (x != y) return x < y ? -1 : 1;
    return 0;
}

std::string WithoutLeadingZeros(std::string number) {
    number.erase(0, std::min(number.find_first_not_of('0'), number.size()));
    return number;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number that opens a part, without its leading zeros, and the rest of the part.
std::pair<std::string, std::string> NumberAndRest(const std::string& part) {
    std::size_t n = 0;
    while (n < part.size() && IsDigit(part[n])) ++n;
    return {WithoutLeadingZeros(part.substr(0, n)), part.substr(n)};
}

// The rest of a part after its number, in runs of digits and of other characters: a run of digits
// by value (1.0a2 < 1.0a10), any other run as text in any letter case. Where a run of digits meets
// one of other characters, or a text ends before the other, they order as their characters do as
// text, as the whole rest did before numbers in it counted by value.
int CompareRests(const std::string& x, const std::string& y) {
    std::size_t i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        const bool xDigits = IsDigit(x[i]), yDigits = IsDigit(y[j]);
        if (xDigits != yDigits) return x[i] < y[j] ? -1 : 1;
        std::size_t xEnd = i, yEnd = j;
        while (xEnd < x.size() && IsDigit(x[xEnd]) == xDigits) ++xEnd;
        while (yEnd < y.size() && IsDigit(y[yEnd]) == yDigits) ++yEnd;
        const std::string xRun = x.substr(i, xEnd - i), yRun = y.substr(j, yEnd - j);
        if (xDigits) {
            if (const int order = CompareNumbers(WithoutLeadingZeros(xRun), WithoutLeadingZeros(yRun)); order != 0)
                return order;
        } else if (const std::string xText = platform::AsciiLower(xRun), yText = platform::AsciiLower(yRun);
                   xText != yText) {
            // One run that opens the other ("a" and "ab") orders by what follows it, as text would.
            const std::size_t common = std::min(xText.size(), yText.size());
            if (xText.compare(0, common, yText, 0, common) != 0) return xText < yText ? -1 : 1;
            const std::string xNext = xText.size() > common ? xText.substr(common, 1) : x.substr(xEnd, 1);
            const std::string yNext = yText.size() > common ? yText.substr(common, 1) : y.substr(yEnd, 1);
            if (xNext != yNext) return xNext < yNext ? -1 : 1;
        }
        i = xEnd;
        j = yEnd;
    }
    if (i < x.size() || j < y.size()) return i < x.size() ? 1 : -1;
    return 0;
}

}  // namespace

int CompareVersionTags(const std::string& a, const std::string& b) {
    if (a == b) return 0;
    const auto left = Parts(WithoutLeadingV(a)), right = Parts(WithoutLeadingV(b));
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const auto [xNumber, xRest] = NumberAndRest(i < left.size() ? left[i] : std::string());
        const auto [yNumber, yRest] = NumberAndRest(i < right.size() ? right[i] : std::string());
        if (const int order = CompareNumbers(xNumber, yNumber); order != 0) return order;
        if (const int order = CompareRests(xRest, yRest); order != 0) return order;
    }
    return 0;
}

bool IsOrderableVersionTag(const std::string& text) {
    // A version becomes part of file names (the file prefix) and is kept in the update settings:
    // a longer text is no version, and never reaches a settings file it would make unreadable.
    if (text.size() > kLongestVersionTag) return false;
    const std::string tag = WithoutLeadingV(text);
    if (tag.empty() || tag.front() < '0' || tag.front() > '9') return false;
    return std::none_of(tag.begin(), tag.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; });
}

}  // namespace kestrune
