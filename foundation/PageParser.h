#pragma once
// libxml2's HTML parser for pages from outside the program, loaded when the first page is shown
// rather than with the program: most starts show no page, and they map nothing of it.
//
// Only its types come from its headers; the program links nothing of libxml2.
//
// A page is handed to the parser in pieces (its push interface), and the page's budget is read
// between them, so the reading stops where its share is spent. What the parser cannot stop
// half-way is what it holds and has not parsed: it parses a start tag once the tag's ">" has come,
// and the text up to a "<" once that "<" has come, however many pieces that took. A start tag
// costs about its names times its bytes (the parser compares each attribute name with every
// earlier one of the tag and appends each to the end of the tag's list), and every "&" a lookup
// or a report. Before each piece the reader counts that work as far as the piece reaches, and
// stops when it passes kMaxPageTagWork or kMaxPagePendingReferences, measured to parse in 12 and
// 32 ms (bench/checks, --benchmark_filter=PageBlockCapStartTag). The characters the parser
// reports as not allowed (noncharacters, control characters but tab and line ends) cost a report
// each wherever they stand, in a comment or a script too, and no page shows them: the reader
// hands the parser none.
//
// The parser reads no deeper than 256 open elements (lifting that limit makes its cost grow with
// the square of the nesting) and then stops reading. The reader starts it anew behind the element
// it stopped at, so that what follows is read too, as a tree of its own.

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/LoadedLibrary.h"

namespace kestrune {

class PageBudget;

// The few functions of libxml2 that reading a page uses.
struct PageParserFunctions {
    decltype(&xmlInitParser) initParser = nullptr;
    decltype(&htmlCreatePushParserCtxt) createPushParser = nullptr;
    decltype(&htmlCtxtUseOptions) useOptions = nullptr;
    decltype(&htmlParseChunk) parseChunk = nullptr;
    decltype(&htmlFreeParserCtxt) freeParser = nullptr;
    decltype(&xmlFreeDoc) freeDoc = nullptr;
};

using PageParser = platform::LoadedLibrary<PageParserFunctions>;

// libxml2's functions, its parser set up once. A library that was loaded stays for the rest of the
// run; one that could not be loaded is tried again at the next page.
PageParser LoadPageParser();

// The file name that is loaded: "libxml2.so.2"; tests name one that does not exist. Empty returns
// to libxml2.
void SetPageParserLibraryForTesting(const std::string& fileName);

// The most a piece handed to the parser holds. It ends before a "<" where it can (the parser of
// this libxml2 loses the end of a script or a style when a piece ends inside its end tag), or
// right behind the ">" of a start tag the parser waits at.
constexpr std::size_t kPagePieceBytes = 4096;
// The names times the bytes of one start tag that the parser may be given (about 2,300 names in
// 8.6 KB, or a picture's address of megabytes with a few names).
constexpr long long kMaxPageTagWork = 20'000'000;
// The references ("&") of what the parser parses at once; the costliest, an "&" that starts no
// reference, is reported.
constexpr long long kMaxPagePendingReferences = 50'000;

// A page as the parser read it: its trees in the order of the page (the first one read from the
// page's start; each further one from behind an element past the depth limit), and whether the
// reading was stopped before the page's end (its share of the budget spent, or what the parser
// would parse at once past its bounds). The trees are freed with the parser's own function.
class PageTrees {
public:
    explicit PageTrees(const PageParserFunctions& parser) : parser_(parser) {}
    PageTrees(const PageTrees&) = delete;
    PageTrees& operator=(const PageTrees&) = delete;
    ~PageTrees();

    const PageParserFunctions& parser() const { return parser_; }

    std::vector<xmlDoc*> trees;
    bool cut = false;

private:
    const PageParserFunctions& parser_;
};

// Reads the page's bytes (UTF-8) under the budget's reading share.
void ReadPageTrees(std::string_view page, const PageBudget& budget, PageTrees& read);

}  // namespace kestrune
