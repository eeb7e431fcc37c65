/*
 * Judges and formats the agent's new-version description without Qt. CheckDescriptionFile reads
 * the file and rejects it unless it has four lines, a non-blank version and a size ParseKilobytes
 * accepts. It then orders the version against CallingProgramVersion through VersionIsNewer.
 * MegabyteText turns a size into the text the window shows.
 */
#include "checks/NewVersionDescription.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "checks/AgentResults.h"
#include "foundation/UnitVAR.h"
#include "foundation/core/VersionTags.h"
#include "platform/AsciiText.h"

namespace kestrune {
namespace {

std::string Trimmed(const std::string& text) {
    return std::string(platform::AsciiTrimmed(text, platform::kLineBlanks));
}

}  // namespace

bool ParseKilobytes(const std::string& line, int& kilobytes) {
    const std::string_view text = platform::AsciiTrimmed(line, platform::kLineBlanks);
    if (text.empty()) return false;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // std::from_chars takes no leading "+", so it is stepped over here; "+-5" is still refused
    // below.
    if (*begin == '+') ++begin;
    // A size below zero is no size: its text would read "-5 KB (-0.00 MB)".
    if (begin != end && *begin == '-') return false;
    const auto [ptr, error] = std::from_chars(begin, end, kilobytes);
    // The whole trimmed text must be the number: "12 KB" fails, and a value beyond int fails with
    // result_out_of_range.
    return error == std::errc() && ptr == end;
}

std::string MegabyteText(int kilobytes) {
    const long long kb = kilobytes;
    const long long mb = kb / 1024;
    // Integer division truncates: 1536 gives 1 and 512*100/1024 = 50, so "1.50"; 100 gives 0 and
    // 9, padded to "0.09".
    const long long hundredths = ((kb - mb * 1024) * 100) / 1024;
    std::string fraction = std::to_string(hundredths < 0 ? -hundredths : hundredths);
    if (fraction.size() < 2) fraction.insert(0, 2 - fraction.size(), '0');
    // For negatives mb carries the sign unless it is 0: -512 gives "-0.50", -1536 gives "-1.50".
    return (kb < 0 && mb == 0 ? "-" : "") + std::to_string(mb) + "." + fraction;
}

bool VersionIsNewer(const std::string& candidate, const std::string& current, bool& comparable) {
    comparable = IsOrderableVersionTag(candidate) && IsOrderableVersionTag(current);
    return comparable && CompareVersionTags(candidate, current) > 0;
}

DescriptionCheck CheckDescriptionFile(const std::string& path, std::string* version) {
    const AgentResultText description = ReadAgentResult(path);
    // Missing is told apart from every other failure to read.
    if (description.state == ResultState::Missing) return DescriptionCheck::Missing;
    if (!description.read()) return DescriptionCheck::Unusable;
    const std::vector<std::string> lines = ResultLines(description.text);
    int kilobytes = 0;
    if (lines.size() < 4 || lines[0].find_first_not_of(" \t") == std::string::npos ||
        !ParseKilobytes(lines[3], kilobytes))
        return DescriptionCheck::Unusable;
    // A version that cannot be ordered against the running one is announced to nobody and, removed
    // as an unusable answer, holds no later check back.
    bool comparable = false;
    const std::string named = Trimmed(lines[0]);
    const bool newer = VersionIsNewer(named, CallingProgramVersion, comparable);
    if (!comparable) return DescriptionCheck::Unusable;
    if (version) *version = named;
    return newer ? DescriptionCheck::Newer : DescriptionCheck::NotNewer;
}

}  // namespace kestrune
