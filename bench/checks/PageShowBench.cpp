// Showing a page from outside in the message window's pane: the CPU time from the markup to a
// painted pane (libxml2's reading, the writing of the document, its layout and the first paint),
// as the window does it, all under the page's budget of about half a second. Counters: plain_text
// (the page was shown as its plain text), cut (its budget was spent: the rest was not shown),
// blocks (of the shown document).
//
//   build/bench/checks/kestrune_checks_bench --benchmark_filter=PageShow/        the pages
//   build/bench/checks/kestrune_checks_bench --benchmark_filter=PageBlockCap     one block at each cap
//   build/bench/checks/kestrune_checks_bench --benchmark_filter=PageWorstPage    every element and pair
//   build/bench/checks/kestrune_checks_bench --benchmark_filter=PageDescription  the add-on memo
//   build/bench/checks/kestrune_checks_bench --benchmark_filter=PageImport       writer and Qt's importer
//
// PageShow: a plain small page; the worst pages within the writer's bounds; hostile markup up to
// the 1 MiB the agent keeps; and one page of each family whose cost the bounds once left out.
// PageBlockCap: what one block costs at each cap of the writer (and one start tag at the reader's
// bound), built and laid out at the pane's width; the caps were set from these rows so that the
// worst block costs milliseconds. PageWorstPage: for every element of the allowlist and every
// pair of them (the second inside the first), the costliest page the caps allow, up to 1 MiB and
// within the element bound; a row much slower than the budget names a cap set too loosely.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/PageBudget.h"
#include "foundation/PageParser.h"
#include "foundation/PageWriter.h"
#include "foundation/SafePageDocument.h"

namespace {

using namespace kestrune;

constexpr qsizetype kMiB = 1 << 20;
const QString kThai = QString::fromUtf8("ก");
const QString kArabic = QString::fromUtf8("ب");
const QString kCyrillic = QString::fromUtf8("д");

// The piece as often as it fits in size bytes of UTF-8.
QString Repeated(const QString& piece, qsizetype size) {
    return piece.repeated(static_cast<qsizetype>(size / std::max<qsizetype>(1, piece.toUtf8().size())));
}

QString Times(const QString& piece, int count) { return piece.repeated(count); }

QString Table(int rows, int columns, const QString& cell = "a") {
    return "<table border=1>" + Times("<tr>" + Times("<td>" + cell + "</td>", columns) + "</tr>", rows) + "</table>";
}

QString Nested(const QString& open, const QString& text) { return Repeated(open, kMiB - text.size()) + text; }

// Paragraphs of two scripts letter by letter, each as long as the old paragraph bound.
QString Alternating(const QString& letter) { return Repeated("<p>" + Times(letter + "a", 9995) + "</p>", kMiB); }

// Distinct attribute names as long as the parser reads a name, with no blank between them.
QString LongNames(int count) {
    QString names;
    for (int i = 0; i < count; ++i) {
        QString code;
        for (int k = i, n = 0; n < 4; ++n, k /= 26) code.prepend(QChar(u'a' + k % 26));
        names += QString(96, 'a') + code;
    }
    return names;
}

QString Base64(int size) {
    const QString alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QString text;
    for (int i = 0; i < size; ++i) text += alphabet[(i * 37) % 64];
    return text;
}

QString SmallPage() {
    return "<h1>Version 3.0</h1><p>What is <b>new</b>: <a href=\"https://example.org\">the news</a>.</p>"
           "<ul><li>faster</li><li>smaller</li></ul>";
}

QString ManyNames(int count) {
    QString tag = "<p";
    for (int i = 0; i < count; ++i) tag += QString(" a%1").arg(i);
    return tag + ">x</p>";
}

// The message window's way: the page written, the pane shown, given the page and laid out when its
// viewport is shown, then painted.
class Pane : public QObject {
public:
    explicit Pane(const QString& html) {
        pane_.resize(654, 384);
        pane_.setFrameShape(QFrame::NoFrame);
        document_ = new SafePageDocument(&pane_);
        document_->SetPage(html, {}, false, "The rest of the message is not shown.");
        pane_.viewport()->installEventFilter(this);
        pane_.show();
        pane_.viewport()->repaint();
        QApplication::processEvents();
    }
    const PageShown& Shown() const { return document_->Shown(); }
    int Blocks() const { return document_->blockCount(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Paint) document_->ShowIn(&pane_);
        return false;
    }

private:
    QTextBrowser pane_;
    SafePageDocument* document_ = nullptr;
};

void ShowPage(benchmark::State& state, const QString& html) {
    PageShown shown;
    int blocks = 0;
    for (auto _ : state) {
        auto pane = std::make_unique<Pane>(html);
        shown = pane->Shown();
        blocks = pane->Blocks();
        // What the window frees when it closes is no part of its first paint.
        state.PauseTiming();
        pane.reset();
        state.ResumeTiming();
    }
    state.counters["plain_text"] = shown.plain ? 1 : 0;
    state.counters["cut"] = shown.cut ? 1 : 0;
    state.counters["blocks"] = blocks;
}

struct Page {
    const char* name;
    std::function<QString()> make;
};

const Page kPages[] = {
    {"the first page of a run: the parser is loaded", SmallPage},
    {"a plain small page", SmallPage},
    // Within the bounds: the costliest markup the writer still writes.
    {"tables of 8,000 cells", [] { return Times(Table(40, 50), 4); }},
    {"3 nested tables of 8,000 cells", [] { return Table(1, 1, Table(1, 1, Table(40, 49))); }},
    {"20,000 elements", [] { return Times("<p><b>word</b> text</p>", 10000); }},
    {"lists of 2,000 items", [] { return Times("<ul>" + Times("<li>item", 2000) + "</ul>", 4); }},
    // 49 paragraphs of 18,999 letters (blanks count for no line), 594 lines each, in 1,034,733
    // bytes: a page over kMessagePageLimit (1 MiB) never reaches the window.
    {"30,000 lines of text", [] { return Times("<p>" + Times("paragraph ", 2111) + "</p>", 49); }},
    // Hostile markup up to 1 MiB.
    {"1 MiB in one word", [] { return "<p>" + QString(kMiB, 'x'); }},
    {"1 MiB of paragraphs", [] { return Repeated("<p>Hello world text</p>", kMiB); }},
    {"an ampersand every 32 characters", [] { return "<p>" + Repeated("&" + QString(31, 'x'), kMiB); }},
    {"quoted tag names", [] { return Repeated("<\"table\"><tr><td>", kMiB); }},
    {"an attribute past its quote", [] { return Repeated("<p a=b=\"<table><tr><td>\">x", kMiB); }},
    {"repeated body, html, head, option and colgroup",
     [] { return Repeated("<body><html><head><option><colgroup>x", kMiB); }},
    {"line height of 100,000 px", [] { return Repeated("<p style=\"line-height:100000px\">a</p>", kMiB); }},
    {"pictures of 100,000 px", [] { return Repeated("<img width=100000 height=100000>", kMiB); }},
    {"400,000 combining marks on a letter", [] { return "<p>a" + QString(400000, QChar(0x301)) + "</p>"; }},
    {"1 MiB of nested tables", [] { return Nested("<table><tr><td>", "deep"); }},
    {"1 MiB of nested lists", [] { return Nested("<ul><li>", "list"); }},
    {"a grid of 1 MiB",
     [] { return "<table>" + Repeated("<tr>" + Repeated("<td>a</td>", 500) + "</tr>", kMiB) + "</table>"; }},
    {"a cell 1,000 columns wide over 20,000 rows",
     [] {
         return "<table><tr><td colspan=1000>w</td></tr>" + Repeated("<tr><td>a</td></tr>", 20000 * 19) + "</table>";
     }},
    {"one rule of 100,000 selectors",
     [] {
         QString page = "<style>";
         for (int i = 0; i < 100000; ++i) page += QString("p.c%1,").arg(i);
         return page + "p{color:red}</style>" + Repeated("<p class=c1>a</p>", kMiB - page.size());
     }},
    // The families whose cost the bounds once left out.
    {"many attributes on one tag: 50,000 names (231 KB)", [] { return ManyNames(50000); }},
    {"many attributes on one tag: 110,000 names", [] { return ManyNames(110000); }},
    {"19,990 pictures in one paragraph", [] { return "<p>" + Times("<img>", 19990) + "</p>"; }},
    {"19,990 pictures in a list item", [] { return "<ul><li>" + Times("<img>", 19990) + "</li></ul>"; }},
    {"19,990 pictures in a table cell",
     [] { return "<table><tr><td>" + Times("<img>", 19990) + "</td></tr></table>"; }},
    {"Thai alternating with Latin, 1 MiB", [] { return Alternating(kThai); }},
    {"Arabic alternating with Latin, 1 MiB", [] { return Alternating(kArabic); }},
    {"Latin and Cyrillic in paragraphs", [] { return Repeated("<p>" + Times(kCyrillic + "a", 20) + "</p>", kMiB); }},
    {"Latin and Cyrillic lines joined by line breaks",
     [] { return "<p>" + Repeated(Times(kCyrillic + "a", 20) + "<br>", kMiB - 10) + "</p>"; }},
    {"Latin and Cyrillic blocks the writer joins",
     [] { return Repeated("<div>" + Times(kCyrillic + "a", 20) + "</div>", kMiB); }},
    {"300 nested blocks", [] { return Times("<div>", 300) + "deep text" + Times("</div>", 300); }},
    {"1 MiB nested 256 deep again and again", [] { return Repeated("<div>x", kMiB); }},
    {"names of 100 letters one after another, 1 MiB", [] { return "<p " + LongNames(kMiB / 100) + ">x</p>"; }},
    {"ampersands in one run of text, 1 MiB", [] { return "<p>" + QString(kMiB, '&'); }},
    {"noncharacters in a comment, 1 MiB", [] { return "<p>a</p><!--" + Repeated(QChar(0xFFFE), kMiB) + "-->"; }},
    {"a picture's address of 600 KB in base64",
     [] { return "<p>a</p><img src=\"data:image/png;base64," + Base64(600000) + "\"><p>b</p>"; }},
    {"Arabic letters and digits alternating, 1 MiB",
     [] { return Repeated("<p>" + Times(kArabic + "1", 2400) + "</p>", kMiB); }},
    {"Thai alternating with Latin as plain text (past the table bound)",
     [] { return Table(1, 1, Table(1, 1, Table(1, 1, Table(1, 1, "deep")))) + Alternating(kThai); }},
};

void BM_PageShow(benchmark::State& state) {
    const Page& page = kPages[state.range(0)];
    state.SetLabel(page.name);
    ShowPage(state, page.make());
}
BENCHMARK(BM_PageShow)->DenseRange(0, std::size(kPages) - 1)->Unit(benchmark::kMillisecond)->Iterations(1);

// One paragraph at a cap, its content the costliest for that cap.
struct Cap {
    const char* name;
    std::function<QString()> paragraph;
};

const Cap kCaps[] = {
    {"characters: words", [] { return Times("word ", kMaxBlockCharacters / 5); }},
    {"characters: one word (a zero-width space every 200)", [] { return QString(kMaxBlockCharacters - 1, 'w'); }},
    {"characters: lines joined by line breaks", [] { return Times("line<br>", kMaxBlockCharacters / 5); }},
    {"pictures", [] { return Times("<img>", kMaxBlockPictures); }},
    {"changes of script (Thai and Latin)", [] { return "a" + Times(kThai + "a", kMaxBlockScriptChanges / 2); }},
    {"changes of direction (Arabic and Latin)", [] { return "a" + Times(kArabic + "a", kMaxBlockScriptChanges / 2); }},
    {"format runs", [] { return Times("<b>b</b>i", kMaxBlockFormatRuns / 2); }},
    {"links",
     [] { return Times("<a href=\"https://e.org/a\">a</a> <a href=\"https://e.org/b\">b</a> ", kMaxBlockLinks / 2); }},
    // Every cap at once, within the characters of one block.
    {"all caps at once",
     [] {
         return Times("<a href=\"https://e.org\"><b>" + kThai + "</b>a</a><img>", kMaxBlockLinks) +
                Times("<i>" + kArabic + "</i>a<img>", (kMaxBlockFormatRuns - kMaxBlockLinks * 2) / 2);
     }},
};

void BM_PageBlockCap(benchmark::State& state) {
    const Cap& cap = kCaps[state.range(0)];
    state.SetLabel(cap.name);
    const QString html = "<p>" + cap.paragraph() + "</p>";
    int blocks = 0;
    for (auto _ : state) {
        QTextDocument document;
        const PageBudget budget;
        WritePage(document, html, budget, {});
        document.setTextWidth(640);
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
        blocks = document.blockCount();
    }
    state.counters["blocks"] = blocks;
}
BENCHMARK(BM_PageBlockCap)->DenseRange(0, std::size(kCaps) - 1)->Unit(benchmark::kMillisecond);

// The reader's bounds on what the parser parses at once, each met by the costliest markup: one
// start tag at kMaxPageTagWork (names times bytes, the names as short, and so as many, as distinct
// lower-case names can be), and kMaxPagePendingReferences of "&" that start no reference, in one
// attribute value and in one run of text.
QByteArray AtTheReadersBound(int which) {
    if (which > 0) {
        const std::string references(static_cast<std::size_t>(kMaxPagePendingReferences), '&');
        return QByteArray::fromStdString(which == 1 ? "<p title=\"" + references + "\">x</p>"
                                                    : "<p>" + references + "</p>");
    }
    QString tag = "<p";
    long long names = 0;
    while (true) {
        QString name;
        for (long long k = names + 1; k > 0; k = (k - 1) / 26)
            name.prepend(QChar(static_cast<char16_t>(u'a' + (k - 1) % 26)));
        if ((names + 1) * (tag.size() + name.size() + 1) > kMaxPageTagWork) break;
        tag += u' ' + name;
        ++names;
    }
    return (tag + ">x</p>").toUtf8();
}

void BM_PageBlockCapStartTag(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const QByteArray page = AtTheReadersBound(which);
    const PageParser parser = LoadPageParser();
    bool cut = false;
    for (auto _ : state) {
        PageTrees read(*parser.functions);
        ReadPageTrees(std::string_view(page.constData(), static_cast<std::size_t>(page.size())), PageBudget(), read);
        cut = read.cut;
    }
    const char* const labels[] = {"one start tag at the bound of names times bytes",
                                  "references at their bound in one attribute value",
                                  "references at their bound in one run of text"};
    state.SetLabel(labels[which]);
    state.counters["bytes"] = page.size();
    state.counters["cut"] = cut ? 1 : 0;
}
BENCHMARK(BM_PageBlockCapStartTag)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The allowlist's elements, each as the markup that opens and closes it around what it holds.
struct Element {
    const char* name;
    QString open;
    QString close;
    int elements;  // the writer counts this many for it
};

const Element kElements[] = {
    {"p", "<p>", "</p>", 1},
    {"h1", "<h1>", "</h1>", 1},
    {"h2", "<h2>", "</h2>", 1},
    {"h3", "<h3>", "</h3>", 1},
    {"h4", "<h4>", "</h4>", 1},
    {"h5", "<h5>", "</h5>", 1},
    {"h6", "<h6>", "</h6>", 1},
    {"b", "<b>", "</b>", 1},
    {"i", "<i>", "</i>", 1},
    {"u", "<u>", "</u>", 1},
    {"font", "<font color=red>", "</font>", 1},
    {"a", "<a href=\"https://e.org/x\">", "</a>", 1},
    {"ul li", "<ul><li>", "</li></ul>", 2},
    {"ol li", "<ol><li>", "</li></ol>", 2},
    {"table td", "<table border=1><tr><td>", "</td></tr></table>", 3},
    {"table th", "<table><tr><th>", "</th></tr></table>", 3},
    {"img", "<img>", "", 1},
    {"br", "<br>", "", 1},
};
constexpr int kElementCount = static_cast<int>(std::size(kElements));

// The costliest page of one element, or of a pair with the second inside the first: the pair
// around a run of two scripts letter by letter (pictures and line breaks stand beside it), as
// often as 1 MiB and the element bound allow.
QString WorstPage(int first, int second) {
    QString unit = Times(kThai + "a", 20);
    int elements = 0;
    for (const int index : {second, first}) {
        if (index < 0) continue;
        const Element& element = kElements[index];
        unit = element.close.isEmpty() ? unit + element.open : element.open + unit + element.close;
        elements += element.elements;
    }
    const int units = std::min(static_cast<int>(kMiB / unit.toUtf8().size()), (kMaxPageElements - 10) / elements);
    return Times(unit, units);
}

void BM_PageWorstPage(benchmark::State& state) {
    const int row = static_cast<int>(state.range(0));
    const int first = row < kElementCount ? row : (row - kElementCount) / kElementCount;
    const int second = row < kElementCount ? -1 : (row - kElementCount) % kElementCount;
    state.SetLabel(second < 0 ? kElements[first].name
                              : std::string(kElements[first].name) + " > " + kElements[second].name);
    ShowPage(state, WorstPage(first, second));
}
BENCHMARK(BM_PageWorstPage)
    ->DenseRange(0, kElementCount + kElementCount * kElementCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Qt's own reading of markup cannot be stopped half-way, which is why the writer builds the
// document itself. The same megabyte of paragraphs, bold every third, into a document without
// layout: written block by block from the page's tree (libxml2's reading included), read by Qt's
// importer from markup made beforehand, and libxml2's reading alone (the writing is the first row
// less the third).
void BM_PageImport(benchmark::State& state) {
    const int way = static_cast<int>(state.range(0));
    const char* const labels[] = {"the writer, from the markup (libxml2's reading included)",
                                  "Qt's importer (QTextDocument::setHtml), the markup made beforehand",
                                  "libxml2's reading alone"};
    state.SetLabel(labels[way]);
    QString html;
    for (int i = 0; html.size() < kMiB - 100; ++i)
        html += i % 3 == 0 ? QString("<p><b>Paragraph %1</b> with some words in it</p>").arg(i)
                           : QString("<p>Paragraph %1 with some words in it</p>").arg(i);
    const QByteArray bytes = html.toUtf8();
    const PageParser parser = LoadPageParser();
    for (auto _ : state) {
        QTextDocument document;
        document.setUndoRedoEnabled(false);
        const PageBudget budget(3600);
        if (way == 0) {
            WritePage(document, html, budget, {});
        } else if (way == 1) {
            document.setHtml(html);
        } else {
            PageTrees read(*parser.functions);
            ReadPageTrees(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), budget, read);
        }
        benchmark::DoNotOptimize(document.blockCount());
    }
}
BENCHMARK(BM_PageImport)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The add-on window's description memo given one description: written as plain text under the
// caps and the budget, the memo painted.
void BM_PageDescription(benchmark::State& state) {
    const QString text = state.range(0) == 0 ? QString(kMiB, 'w') : "a" + QString(400000, QChar(0x301));
    state.SetLabel(state.range(0) == 0 ? "one word of 1 MiB" : "400,000 combining marks on a letter");
    bool cut = false;
    for (auto _ : state) {
        QPlainTextEdit memo;
        memo.resize(420, 120);
        auto* document = new QTextDocument(&memo);
        const PageBudget budget;
        cut = WritePlainText(*document, text, budget, "The rest of the description is not shown.");
        document->setDocumentLayout(new QPlainTextDocumentLayout(document));
        memo.setDocument(document);
        memo.show();
        memo.viewport()->repaint();
        QApplication::processEvents();
    }
    state.counters["cut"] = cut ? 1 : 0;
}
BENCHMARK(BM_PageDescription)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
