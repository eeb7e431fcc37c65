#include "foundation/PageParser.h"

#include <limits>
#include <mutex>

#include "foundation/PageBudget.h"

namespace kestrune {

namespace {

constexpr const char* kParserLibrary = "libxml2.so.2";
constexpr int kParseOptions =
    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC;

std::mutex g_lock;
std::string g_libraryForTesting;

std::string LibraryFile() {
    const std::lock_guard<std::mutex> lock(g_lock);
    return g_libraryForTesting.empty() ? kParserLibrary : g_libraryForTesting;
}

// What the reader keeps beside one parser: the parser's own handler of start tags, which builds
// the tree, and where the element that the parser stopped at (past its depth limit) ended.
struct Reading {
    startElementSAXFunc startElement = nullptr;
    long long stoppedAt = -1;
};

// The bytes of the part that the parser has taken in.
long long Offset(const htmlParserCtxtPtr parser) {
    return static_cast<long long>(parser->input->consumed) + (parser->input->cur - parser->input->base);
}

// The tree builder stops the parser, from inside this handler, at an element past its depth limit;
// the parser stands at the end of that element's start tag then.
void StartElement(void* context, const xmlChar* name, const xmlChar** attributes) {
    auto* parser = static_cast<htmlParserCtxtPtr>(context);
    auto* reading = static_cast<Reading*>(parser->_private);
    const long long at = Offset(parser);
    reading->startElement(context, name, attributes);
    if (parser->instate == XML_PARSER_EOF && reading->stoppedAt < 0) reading->stoppedAt = at;
}

bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c == '.';
}
bool IsNameCharacter(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-'; }

// The work of the start tag the parser waits at, as far as the next piece reaches: every place
// where a name may start (the parser's names are ASCII) times the bytes. Counted on from where it
// was last counted while the parser waits at the same tag.
class TagWork {
public:
    long long Through(std::string_view page, std::size_t tagStart, std::size_t end) {
        if (tagStart != start_) {
            start_ = tagStart;
            counted_ = tagStart;
            names_ = 0;
        }
        for (; counted_ < end; ++counted_)
            if (IsNameStart(page[counted_]) && (counted_ == 0 || !IsNameCharacter(page[counted_ - 1]))) ++names_;
        return names_ * static_cast<long long>(end - start_);
    }

private:
    std::size_t start_ = std::string_view::npos;
    std::size_t counted_ = 0;
    long long names_ = 0;
};

// The page without the characters the parser reports as not allowed: U+FFFE and U+FFFF, and the
// control characters but tab and line ends (a form feed and a vertical tab, blanks to a page,
// become spaces).
std::string AllowedCharacters(std::string_view page) {
    std::string allowed;
    allowed.reserve(page.size());
    for (std::size_t i = 0; i < page.size(); ++i) {
        const auto c = static_cast<unsigned char>(page[i]);
        if (c == 0xEF && i + 2 < page.size() && static_cast<unsigned char>(page[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(page[i + 2]) & 0xFE) == 0xBE) {
            i += 2;
            continue;
        }
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            if (c == '\f' || c == '\v') allowed += ' ';
            continue;
        }
        allowed += static_cast<char>(c);
    }
    return allowed;
}

// Where the piece from `from` ends (see kPagePieceBytes).
std::size_t PieceEnd(std::string_view page, std::size_t from, bool atStartTag) {
    const std::size_t last = std::min(page.size(), from + kPagePieceBytes);
    const std::string_view window = page.substr(from + 1, last - from - 1);
    if (atStartTag) {
        if (const auto close = page.substr(from, last - from).find('>'); close != std::string_view::npos)
            return from + close + 1;
        return last;
    }
    if (last == page.size()) return last;
    if (const auto open = window.rfind('<'); open != std::string_view::npos) return from + 1 + open;
    return last;
}

struct Part {
    xmlDoc* tree = nullptr;
    long long stoppedAt = -1;  // the element past the depth limit ended here
    bool cut = false;
};

Part ReadPart(const PageParserFunctions& parser, std::string_view page, const PageBudget& budget) {
    Part part;
    htmlParserCtxtPtr context = parser.createPushParser(nullptr, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    if (!context) return part;
    parser.useOptions(context, kParseOptions);
    Reading reading;
    reading.startElement = context->sax->startElement;
    context->sax->startElement = StartElement;
    context->_private = &reading;
    TagWork tag;
    // True when the parser may be handed what follows `fed`: the tag it waits at stays within bounds.
    auto mayTake = [&](std::size_t fed, std::size_t end) {
        if (context->instate != XML_PARSER_START_TAG) return true;
        const auto waiting = static_cast<std::size_t>(context->input->end - context->input->cur);
        return tag.Through(page, fed - waiting, end) <= kMaxPageTagWork;
    };
    std::size_t fed = 0;
    // Past its depth limit the parser builds no more of the tree, yet goes on through whatever it
    // is handed: the reading of this part ends there.
    auto readsOn = [&] { return context->instate != XML_PARSER_EOF && reading.stoppedAt < 0; };
    while (fed < page.size() && readsOn()) {
        const std::size_t end = PieceEnd(page, fed, context->instate == XML_PARSER_START_TAG);
        // The first piece is always read: a page shows at least its beginning.
        if ((fed > 0 && budget.Spent(kPageReadShare)) || !mayTake(fed, end)) {
            part.cut = true;
            break;
        }
        parser.parseChunk(context, page.data() + fed, static_cast<int>(end - fed), 0);
        fed = end;
    }
    // The end of the page lets the parser finish the tag it waits at, if it may.
    if (!part.cut && readsOn()) {
        if (mayTake(fed, fed)) parser.parseChunk(context, nullptr, 0, 1);
        else part.cut = true;
    }
    part.tree = context->myDoc;
    context->myDoc = nullptr;
    part.stoppedAt = reading.stoppedAt;
    parser.freeParser(context);
    return part;
}

}  // namespace

PageParser LoadPageParser() {
    return platform::LoadLibraryOnce<PageParserFunctions>(
        LibraryFile(), "libxml2",
        [](platform::LibrarySymbols& symbols, PageParserFunctions& f) {
            symbols.Take("xmlInitParser", f.initParser);
            symbols.Take("htmlCreatePushParserCtxt", f.createPushParser);
            symbols.Take("htmlCtxtUseOptions", f.useOptions);
            symbols.Take("htmlParseChunk", f.parseChunk);
            symbols.Take("htmlFreeParserCtxt", f.freeParser);
            symbols.Take("xmlFreeDoc", f.freeDoc);
        },
        [](const PageParserFunctions& f) {
            f.initParser();
            return std::string();
        });
}

void SetPageParserLibraryForTesting(const std::string& fileName) {
    const std::lock_guard<std::mutex> lock(g_lock);
    g_libraryForTesting = fileName;
}

PageTrees::~PageTrees() {
    for (xmlDoc* tree : trees)
        if (tree) parser_.freeDoc(tree);
}

void ReadPageTrees(std::string_view bytes, const PageBudget& budget, PageTrees& read) {
    // The parser's own offsets are ints.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return;
    const std::string allowed = AllowedCharacters(bytes);
    std::string_view page = allowed;
    while (!page.empty()) {
        if (!read.trees.empty() && budget.Spent(kPageReadShare)) {
            read.cut = true;
            return;
        }
        const Part part = ReadPart(read.parser(), page, budget);
        if (part.tree) read.trees.push_back(part.tree);
        if (part.cut) {
            read.cut = true;
            return;
        }
        if (part.stoppedAt <= 0 || static_cast<std::size_t>(part.stoppedAt) >= page.size()) return;
        // What follows the element that was not read; its own tag's end is no text.
        std::size_t next = static_cast<std::size_t>(part.stoppedAt);
        if (page.substr(next, 2) == "/>") next += 2;
        else if (page[next] == '>') next += 1;
        page.remove_prefix(next);
    }
}

}  // namespace kestrune
