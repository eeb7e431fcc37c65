#pragma once
// A page from outside the program, read once by libxml2's HTML parser (foundation/PageParser.h)
// and written anew from its tree, block by block, straight into the document that shows it: Qt
// reads no markup of the page at all, so nothing is left that Qt could read otherwise than the
// bounds did.
//
// What is written is a short allowlist: paragraphs, line breaks, headings, bold, italic,
// underline, lists, links, simple tables, font colours and pictures; every attribute value is
// normalised, nothing else survives (no style sheet, no style attribute, no script). The writer
// bounds what it writes; a page beyond any bound is written as its plain text, from the same tree
// and under the same run limits.
//
// Every block has a capped cost: the writer starts a new block where one would pass a cap on its
// characters (lines joined by a line break count as one block), pictures, changes of script or
// direction, character-format runs or links. Each cap was set from Qt's measured cost of a block
// at that cap (bench/checks, --benchmark_filter=PageBlockCap), so that the worst block costs
// milliseconds and the page's budget (foundation/PageBudget.h) bounds the number of blocks: it is
// read at every block, and where its share is spent the writing stops and the page ends with the
// cut line.

#include <QSize>
#include <QString>
#include <map>

class QTextBlock;
class QTextDocument;

namespace kestrune {

class PageBudget;

// Elements open inside each other.
constexpr int kMaxPageNesting = 32;
constexpr int kMaxPageListNesting = 6;
// Qt numbers a list's items one by one for each of them: 9,000 items take over a second.
constexpr int kMaxPageListItems = 2'000;
// Every level of table nesting doubles Qt's layout.
constexpr int kMaxPageTableNesting = 3;
constexpr int kMaxPageElements = 20'000;
// A table's grid: its rows (as far as a rowspan reaches) times its widest row in columns, since
// the layout fills every row to that width.
constexpr long long kMaxPageTableCells = 2'000;
constexpr int kMaxPageCellSpan = 1'000;
// The cells of all tables, each grid counted twice for every table it stands in (a table's layout
// lays out what it holds once more for each level): 8,000 take about half a second.
constexpr long long kMaxPageTableWork = 8'000;
// A line without a place to break costs with the square of its length: the writer puts a
// zero-width space into every run this long.
constexpr int kLongestPageRun = 200;
// Combining marks (and other characters that join the one before) kept on one character.
constexpr int kMaxPageMarks = 4;
// The page's height in lines (a picture counts its height in lines of 16 pixels); Qt's layout
// never ends on a document taller than about 2^23 pixels.
constexpr long long kMaxPageLines = 30'000;
constexpr int kMaxPagePictureSide = 2'000;

// What one block may hold. Qt lays a block out as a whole, and its cost grows faster than its
// length with changes of script or direction and with format runs.
constexpr int kMaxBlockCharacters = 5'000;
constexpr int kMaxBlockPictures = 1'000;
constexpr int kMaxBlockScriptChanges = 1'000;
constexpr int kMaxBlockFormatRuns = 1'000;
constexpr int kMaxBlockLinks = 500;

// The name every picture that is not one of the page's own parts is written with.
constexpr const char* kPagePlaceholderName = "about:blank";

// What the showing of a page came to.
struct PageShown {
    bool plain = false;  // written as its plain text
    bool cut = false;    // the rest of it is not shown: its budget was spent, or the reading stopped
};

// How a page is written.
struct PageWriting {
    // The page's own pictures, by address, with their sizes; every other picture is written as
    // kPagePlaceholderName.
    std::map<QString, QSize> pictures;
    bool plainOnly = false;  // the page's plain text, whatever its markup
    QString cutLine;         // the last line of a page that was cut (none when empty)
};

// Writes the page into the empty document, under the budget's reading and building shares.
// Without the parser (libxml2 could not be loaded) the markup itself is shown as plain text.
PageShown WritePage(QTextDocument& document, const QString& html, const PageBudget& budget, const PageWriting& how);

// Writes text from outside as plain text (an add-on's description): its words under the page's
// run limits and the block caps, under the budget's building share. True when it was cut.
bool WritePlainText(QTextDocument& document, const QString& text, const PageBudget& budget, const QString& cutLine);

// The document ends before this block (a block in a table: before the outermost table it stands
// in) with the cut line.
void CutPage(QTextDocument& document, const QTextBlock& from, const QString& cutLine);

}  // namespace kestrune
