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
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The parser reads no name longer than this: a longer run of name characters is several names.
constexpr int kParserNameLength = 100;

// Whether what the parser holds and has not parsed, as far as the next piece reaches, stays
// within the bounds of what it parses at once: its references (every "&", wherever it stands), and
// when the parser waits at a start tag, the tag's names times its bytes. The names are counted as
// the parser reads a start tag: at most kParserNameLength characters each, none in a quoted value.
// A quoted value that holds a "<" may be where the parser reads something else than the value:
// its names and every later name count. Counted on from where it was last counted while the parser
// waits at the same place.
class PendingWork {
public:
    bool Within(std::string_view page, std::size_t start, std::size_t end, bool atStartTag) {
        if (start != start_) {
            *this = PendingWork();
            start_ = start;
            counted_ = start;
        }
        for (; counted_ < end; ++counted_) Step(page[counted_]);
        const long long tag = atStartTag ? names_ * static_cast<long long>(end - start_) : 0;
        return tag <= kMaxPageTagWork && references_ <= kMaxPagePendingReferences;
    }

private:
    enum class State { Content, Open, Name, AfterName, Attributes, Equals, Quoted, Unquoted, Bogus };

    void Step(char c) {
        if (c == '&') ++references_;
        if (everyName_) return Run(c, run_, names_);
        switch (state_) {
            case State::Content:
                if (c == '<') state_ = State::Open;
                return;
            case State::Open:
                // A start tag: its element's name is its first name.
                if (IsLetter(c)) return StartName();
                if (c != '<') state_ = State::Content;
                return;
            case State::Name:
                if (IsNameCharacter(c)) {
                    if (run_ < kParserNameLength) {
                        ++run_;
                        return;
                    }
                    return Attribute(c);
                }
                if (element_) return Attribute(c);
                state_ = State::AfterName;
                return AfterName(c);
            case State::AfterName: return AfterName(c);
            case State::Attributes: return Attribute(c);
            case State::Equals:
                if (IsBlank(c)) return;
                if (c == '"' || c == '\'') {
                    quote_ = c;
                    quotedRun_ = 0;
                    quotedNames_ = 0;
                    state_ = State::Quoted;
                    return;
                }
                if (c == '>') {
                    state_ = State::Content;
                    return;
                }
                state_ = State::Unquoted;
                return;
            case State::Quoted:
                if (c == quote_) {
                    state_ = State::Attributes;
                    return;
                }
                if (c == '<') {
                    everyName_ = true;
                    names_ += quotedNames_;
                    run_ = 0;
                    return Run(c, run_, names_);
                }
                return Run(c, quotedRun_, quotedNames_);
            case State::Unquoted:
            case State::Bogus:
                if (IsBlank(c)) state_ = State::Attributes;
                else if (c == '>') state_ = State::Content;
                return;
        }
    }
    void StartName() {
        element_ = state_ == State::Open;
        ++names_;
        run_ = 1;
        state_ = State::Name;
    }
    // Where an attribute may begin: a name, the end of the tag, or what the parser skips to the
    // next blank.
    void Attribute(char c) {
        if (IsBlank(c)) state_ = State::Attributes;
        else if (c == '>') state_ = State::Content;
        else if (IsNameStart(c)) StartName();
        else state_ = State::Bogus;
    }
    void AfterName(char c) {
        if (IsBlank(c)) return;
        if (c == '=') state_ = State::Equals;
        else Attribute(c);
    }
    // Names of a run of name characters, however the parser stands: one where the run begins with
    // a name's first character, and one more every kParserNameLength characters.
    static void Run(char c, int& run, long long& names) {
        if (!IsNameCharacter(c)) {
            run = 0;
            return;
        }
        if ((run == 0 && IsNameStart(c)) || (run > 0 && run % kParserNameLength == 0)) ++names;
        ++run;
    }

    std::size_t start_ = std::string_view::npos;
    std::size_t counted_ = 0;
    State state_ = State::Content;
    bool element_ = false;  // the name read is the element's
    int run_ = 0;           // characters of the name read
    char quote_ = 0;
    int quotedRun_ = 0;
    long long quotedNames_ = 0;  // as if the quoted value were not one
    bool everyName_ = false;
    long long names_ = 0;
    long long references_ = 0;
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
    PendingWork pending;
    // True when the parser may be handed what follows `fed`: what it will parse at once stays
    // within bounds.
    auto mayTake = [&](std::size_t fed, std::size_t end) {
        const auto waiting = static_cast<std::size_t>(context->input->end - context->input->cur);
        const bool atStartTag = context->instate == XML_PARSER_START_TAG;
        return pending.Within(page, fed - std::min(waiting, fed), end, atStartTag);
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
