#include "foundation/TextLines.h"

namespace kestrune {

std::vector<std::string> TextFileLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;  // a line has begun that no line end has closed yet
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
            open = true;
        }
    }
    if (open) lines.push_back(line);
    return lines;
}

}  // namespace kestrune
