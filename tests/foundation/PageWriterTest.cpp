// The page writer: what of a page survives the rebuild, how every value is normalised, that a page
// past any of the writer's bounds is written as its plain text, that no block passes a cap, and
// that the reading and the writing stop where the page's budget is spent; the parser loaded on
// demand and fed in pieces.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPalette>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <functional>

#include "foundation/PageBudget.h"
#include "foundation/PageParser.h"
#include "foundation/PageWriter.h"
#include "foundation/SafePageDocument.h"
#include "platform/Clock.h"
#include "tests/support/SteppedCpuClock.h"

using namespace kestrune;

void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace {

QString Repeated(const QString& piece, int count) { return piece.repeated(count); }

QString Table(int rows, int columns, const QString& cell = "a") {
    return "<table>" + Repeated("<tr>" + Repeated("<td>" + cell + "</td>", columns) + "</tr>", rows) + "</table>";
}

QString NestedTables(int depth) {
    return Repeated("<table><tr><td>", depth) + "deep" + Repeated("</td></tr></table>", depth);
}

// The document in the notation of the writer's allowlist: blocks as paragraphs, headings, list
// items and table cells (a block of neither kind bare), line breaks, the character formats of each
// run (a heading's or a header cell's own weight left out), pictures with their names and sizes.
class Notation {
public:
    QString Of(const QTextDocument& document) {
        Frame(document.rootFrame());
        CloseLists(0);
        return out_;
    }

private:
    void Frame(QTextFrame* frame) {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) {
                CloseLists(0);
                Table(table);
            } else if (it.currentBlock().isValid()) {
                Block(it.currentBlock());
            }
        }
    }
    void Table(QTextTable* table) {
        out_ += table->format().border() > 0 ? "<table border=\"1\" cellspacing=\"0\">" : "<table>";
        for (int row = 0; row < table->rows(); ++row) {
            out_ += "<tr>";
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column) continue;
                const bool header = cell.format().fontWeight() == QFont::Bold;
                const QString tag = header ? "th" : "td";
                out_ += "<" + tag;
                if (cell.columnSpan() > 1) out_ += QString(" colspan=\"%1\"").arg(cell.columnSpan());
                if (cell.rowSpan() > 1) out_ += QString(" rowspan=\"%1\"").arg(cell.rowSpan());
                out_ += ">";
                header_ = header;
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    if (auto* inner = qobject_cast<QTextTable*>(it.currentFrame())) Table(inner);
                    else if (it.currentBlock().isValid()) Block(it.currentBlock());
                }
                CloseLists(0);
                header_ = false;
                out_ += "</" + tag + ">";
            }
            out_ += "</tr>";
        }
        out_ += "</table>";
    }
    void Block(const QTextBlock& block) {
        const QTextBlockFormat format = block.blockFormat();
        QString tag;
        if (QTextList* list = block.textList()) {
            ListItem(list);
        } else {
            CloseLists(0);
            level_ = format.headingLevel();
            if (level_ > 0) tag = QString("h%1").arg(level_);
            else if (format.topMargin() == 12 && format.bottomMargin() == 12) tag = "p";
            if (!tag.isEmpty()) out_ += "<" + tag + ">";
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) Fragment(it.fragment());
        if (!tag.isEmpty()) out_ += "</" + tag + ">";
        level_ = 0;
    }
    void ListItem(QTextList* list) {
        const int indent = list->format().indent();
        while (!lists_.empty() &&
               (lists_.back().first > indent || (lists_.back().first == indent && lists_.back().second != list)))
            CloseList();
        if (!lists_.empty() && lists_.back().second == list) {
            out_ += "</li>";
        } else {
            out_ += list->format().style() == QTextListFormat::ListDecimal ? "<ol>" : "<ul>";
            lists_.push_back({indent, list});
        }
        out_ += "<li>";
    }
    void CloseList() {
        out_ += "</li>";
        out_ += lists_.back().second->format().style() == QTextListFormat::ListDecimal ? "</ol>" : "</ul>";
        lists_.pop_back();
    }
    void CloseLists(std::size_t keep) {
        while (lists_.size() > keep) CloseList();
    }
    void Fragment(const QTextFragment& fragment) {
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            const QTextImageFormat image = format.toImageFormat();
            out_ +=
                QString("<img src=\"%1\" width=\"%2\" height=\"%3\">")
                    .arg(image.name().toHtmlEscaped(), QString::number(image.width()), QString::number(image.height()));
            return;
        }
        QStringList open;
        if (format.isAnchor()) {
            open << "a href=\"" + format.anchorHref().toHtmlEscaped() + "\"";
        } else {
            if (format.hasProperty(QTextFormat::ForegroundBrush))
                open << "font color=\"" + format.foreground().color().name() + "\"";
            if (format.fontUnderline()) open << "u";
        }
        if (format.fontWeight() == QFont::Bold && !header_ && (level_ == 0 || level_ == 6)) open << "b";
        if (format.fontItalic()) open << "i";
        for (const QString& tag : open) out_ += "<" + tag + ">";
        QString text = fragment.text();
        text.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
        out_ += text.replace(QChar::LineSeparator, "<br>");
        for (auto it = open.rbegin(); it != open.rend(); ++it) out_ += "</" + it->section(' ', 0, 0) + ">";
    }

    QString out_;
    std::vector<std::pair<int, QTextList*>> lists_;  // the lists open, by indent
    int level_ = 0;                                  // the heading level of the block
    bool header_ = false;                            // in a header cell
};

struct Written {
    PageShown shown;
    QString notation;  // of the document
    QString text;      // the document's plain text
    std::vector<QString> blocks;
};

// Whatever the machine's load, a page within its bounds is written whole: the budget is not what
// these cases look at, except where they say so.
constexpr double kAmpleBudget = 3600;

Written Write(const QString& page, const PageWriting& how = {}, double budgetSeconds = kAmpleBudget) {
    QTextDocument document;
    const PageBudget budget(budgetSeconds);
    Written written;
    written.shown = WritePage(document, page, budget, how);
    written.notation = Notation().Of(document);
    written.text = document.toPlainText();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        written.blocks.push_back(block.text());
    return written;
}

// Only the allowlist is written, with normalised values; whatever else the page holds goes, its
// text kept where a page shows it.
TEST(PageWriter, WritesTheAllowlistWithNormalisedValues) {
    struct Case {
        const char* name;
        QString page;
        QString markup;
    };
    const std::vector<Case> cases{
        {"paragraphs and headings", "<H1 class=x>Title</H1><p align=center>One<br/>two",
         "<h1>Title</h1><p>One<br>two</p>"},
        {"emphasis", "<strong>b</strong><em>i</em><u>u</u>", "<b>b</b><i>i</i><u>u</u>"},
        {"lists", "<ol><li>one<li>two</ol><ul><li>x</li></ul>", "<ol><li>one</li><li>two</li></ol><ul><li>x</li></ul>"},
        {"nested lists", "<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>",
         "<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>"},
        {"a link, encoded", "<a href=\" https://e.org/a b?q=&quot;x&quot; \" target=_blank>q</a>",
         "<a href=\"https://e.org/a%20b?q=%22x%22\">q</a>"},
        // An empty link holds nothing to click.
        {"a link without an address, and one in a link", "<a name=top>n</a><a href=a><a href=b>in</a></a>",
         "n<a href=\"b\">in</a>"},
        {"colours", "<font color=red>r</font><font color=#abc face=x>g</font><font size=7>s</font>",
         "<font color=\"#ff0000\">r</font><font color=\"#aabbcc\">g</font>s"},
        {"a colour that is no colour", "<font color=\"red;background:url(x)\">c</font><font color=transparent>t</font>",
         "ct"},
        // A table's rows are as wide as its widest row.
        {"tables",
         "<table border=3 style=\"height:9999px\"><tr><th colspan=2>h</th></tr><tr><td rowspan=0>a</td></tr></table>",
         "<table border=\"1\" cellspacing=\"0\"><tr><th colspan=\"2\">h</th></tr><tr><td>a</td><td></td></tr></table>"},
        {"spans clamped", "<table><tr><td colspan=99999>c</td></tr></table>",
         "<table><tr><td colspan=\"1000\">c</td></tr></table>"},
        {"a cell spanning rows moves the cells below it",
         "<table><tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
         "<table><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr></table>"},
        {"stray table parts", "<td>cell</td><tr><td>row</td></tr><li>item</li>", "cell<br>row<br>item<br>"},
        {"cells without a row", "<table><td>a</td><td>b</td><tr><td>c</td></tr><th>d</table>",
         "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td></td></tr><tr><th>d</th><td></td></tr></table>"},
        {"content between rows", "<table>text<tr>x<td>c</td></tr></table>", "<table><tr><td>c</td></tr></table>"},
        {"pictures become placeholders of clamped size",
         "<img src=\"file:///etc/passwd\" width=100000 height=7><img src=x width=50%><img src=y height=40>",
         "<img src=\"about:blank\" width=\"2000\" height=\"7\"><img src=\"about:blank\" width=\"1\" height=\"1\">"
         "<img src=\"about:blank\" width=\"40\" height=\"40\">"},
        {"no style, script or form",
         "<style>p{}</style><script>x()</script><p style=\"font-size:99px\">s</p>"
         "<select><option>o</select><textarea>t</textarea>",
         "<p>s</p>"},
        {"blocks end lines", "a<div>b</div><blockquote>c</blockquote>d", "<p>a</p>b<br>c<br>d"},
        {"text escaped and blanks collapsed", "<b>&lt;script&gt;</b> \n\t &amp;", "<b>&lt;script&gt;</b> &amp;"},
        {"no blank ends a block", "<p>one </p><p> two <br> three </p>", "<p>one</p><p>two<br>three</p>"},
        {"tag names as a browser reads them", "<t&#97;ble><tr><td>x</td></tr>< table>", "x<br>&lt; table&gt;"},
        {"an attribute that ends where Qt's reader did not", "<p a=b=\"<table>\">x</p>", "<p>\"&gt;x</p>"},
        {"marks on one letter", "a" + QString(10, QChar(0x301)) + "b", "<p>a" + QString(4, QChar(0x301)) + "b</p>"},
        {"a long run broken", QString(450, 'x'),
         "<p>" + QString(200, 'x') + QChar(0x200B) + QString(200, 'x') + QChar(0x200B) + QString(50, 'x') + "</p>"},
        {"a run goes on through inline elements", QString(150, 'x') + "<b>" + QString(100, 'y') + "</b>",
         "<p>" + QString(150, 'x') + "<b>" + QString(50, 'y') + QChar(0x200B) + QString(50, 'y') + "</b></p>"},
        // The document's own frame marks among them.
        {"control characters and noncharacters go",
         QString("a") + QChar(0x7) + QChar(0xFFFC) + QChar(0xFDD0) + QChar(0xFDD1) + QChar(0x2029) + "b", "<p>a b</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Written written = Write(c.page);
        EXPECT_FALSE(written.shown.plain);
        EXPECT_FALSE(written.shown.cut);
        EXPECT_EQ(written.notation, c.markup);
    }
}

// A link is blue and underlined, as Qt showed one.
TEST(PageWriter, ALinkLooksLikeALink) {
    QTextDocument document;
    const PageBudget budget(kAmpleBudget);
    WritePage(document, "<p><a href=\"https://e.org\">x</a></p>", budget, {});
    const QTextCharFormat link = document.begin().begin().fragment().charFormat();
    EXPECT_TRUE(link.isAnchor());
    EXPECT_TRUE(link.fontUnderline());
    EXPECT_EQ(link.foreground().color(), QGuiApplication::palette().link().color());
}

// The page's own pictures keep their address and their size (clamped, in proportion when only one
// side is given).
TEST(PageWriter, OwnPicturesKeepTheirSize) {
    PageWriting own;
    own.pictures = {{"file:///logo.gif", QSize(245, 72)},
                    {"file:///tall.gif", QSize(10, 90000)},
                    {"file:///a%1b.gif", QSize(20, 30)}};
    EXPECT_EQ(Write("<img src=\"file:///logo.gif\" style=\"position:absolute\">", own).notation,
              "<img src=\"file:///logo.gif\" width=\"245\" height=\"72\">");
    EXPECT_EQ(Write("<img src=\"file:///logo.gif\" width=490>", own).notation,
              "<img src=\"file:///logo.gif\" width=\"490\" height=\"144\">");
    EXPECT_EQ(Write("<img src=\"file:///tall.gif\">", own).notation,
              "<img src=\"file:///tall.gif\" width=\"10\" height=\"2000\">");
    EXPECT_EQ(Write("<img src=\"file:///a%1b.gif\">", own).notation,
              "<img src=\"file:///a%1b.gif\" width=\"20\" height=\"30\">");
}

// Every bound: a page just within it is written as markup, one just past it as its plain text.
TEST(PageWriter, APagePastABoundIsItsPlainText) {
    struct Case {
        const char* name;
        QString within;
        QString beyond;
    };
    const std::vector<Case> cases{
        {"nesting", Repeated("<b>", 32) + "x", Repeated("<b>", 33) + "x"},
        {"lists", Repeated("<ul><li>", 6) + "x", Repeated("<ul><li>", 7) + "x"},
        {"list items", "<ul>" + Repeated("<li>i", 2000) + "</ul>", "<ul>" + Repeated("<li>i", 2001) + "</ul>"},
        {"tables", NestedTables(3), NestedTables(4)},
        {"elements", Repeated("<b>x</b>", 20000), Repeated("<b>x</b>", 20001)},
        {"a table's grid", "<table><tr><td colspan=1000>w</td></tr><tr><td>a</td></tr></table>",
         "<table><tr><td colspan=1000>w</td></tr><tr><td>a</td></tr><tr><td>b</td></tr></table>"},
        {"a table's grid by its rowspan", "<table><tr><td rowspan=600>h</td><td>a</td><td>b</td></tr></table>",
         "<table><tr><td rowspan=700>h</td><td>a</td><td>b</td></tr></table>"},
        // Each row's cell stands right of the cells spanning down into it: the grid is as wide as
        // the table is long.
        {"a table's grid by the cells spanning into its rows",
         "<table>" + Repeated("<tr><td rowspan=1000>a</td></tr>", 44) + "</table>",
         "<table>" + Repeated("<tr><td rowspan=1000>a</td></tr>", 45) + "</table>"},
        {"the cells of all tables", Table(40, 50) + Table(40, 50) + Table(40, 50) + Table(40, 50),
         Table(40, 50) + Table(40, 50) + Table(40, 50) + Table(40, 50) + Table(1, 1)},
        {"nested tables' cells", Table(1, 1, Table(1, 1, Table(40, 49))), Table(1, 1, Table(1, 1, Table(40, 50)))},
        {"lines of text", Repeated("<p>" + Repeated("x ", 19000) + "</p>", 49),
         Repeated("<p>" + Repeated("x ", 19000) + "</p>", 52)},
        {"lines in cells", Table(1, 1, Repeated("x ", 19000)) + Table(1, 1, Repeated("x ", 10000)),
         Table(1, 1, Repeated("x ", 19000)) + Table(1, 1, Repeated("x ", 12000))},
        {"lines of pictures", Repeated("<img height=2000>", 200), Repeated("<img height=2000>", 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Write(c.within).shown.plain);
        EXPECT_TRUE(Write(c.beyond).shown.plain);
    }
}

// A block that would pass a cap goes on in a block of its own: no block holds more than a cap
// allows, the page stays markup, and nothing of its text is lost.
TEST(PageWriter, ABlockGoesOnInANewBlockAtEachCap) {
    const QString thai = QString::fromUtf8("ก");
    const QString arabic = QString::fromUtf8("ب");
    struct Case {
        const char* name;
        std::function<QString(int)> paragraph;  // with this many of the capped things
        int within;                             // the most that stay one block
        int cap;
        std::function<int(const QTextBlock&)> count;
    };
    auto characters = [](const QTextBlock& block) { return block.length() - 1; };
    auto pictures = [](const QTextBlock& block) { return static_cast<int>(block.text().count(QChar(0xFFFC))); };
    auto runs = [](const QTextBlock& block) {
        int count = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) ++count;
        return count;
    };
    auto changes = [](const QTextBlock& block) {
        int count = 0;
        QChar::Script last = QChar::Script_Unknown;
        for (const QChar c : block.text()) {
            if (c.script() <= QChar::Script_Common) continue;
            if (last != QChar::Script_Unknown && c.script() != last) ++count;
            last = c.script();
        }
        return count;
    };
    // Near its end a block goes on at a blank or a line break rather than in a word.
    const int nearEnd = kMaxBlockCharacters - kLongestPageRun;
    const std::vector<Case> cases{
        {"characters of words", [](int n) { return Repeated("word ", n / 5); }, nearEnd, kMaxBlockCharacters,
         characters},
        {"characters of lines joined by line breaks", [](int n) { return Repeated("line<br>", n / 5); }, nearEnd,
         kMaxBlockCharacters, characters},
        {"pictures", [](int n) { return Repeated("<img>", n); }, kMaxBlockPictures, kMaxBlockPictures, pictures},
        {"changes of script", [&](int n) { return "a" + Repeated(thai + "a", n / 2); }, kMaxBlockScriptChanges,
         kMaxBlockScriptChanges, changes},
        {"changes of direction", [&](int n) { return "a" + Repeated(arabic + "a", n / 2); }, kMaxBlockScriptChanges,
         kMaxBlockScriptChanges, changes},
        {"format runs", [](int n) { return Repeated("<b>b</b>i", n / 2); }, kMaxBlockFormatRuns, kMaxBlockFormatRuns,
         runs},
        {"links",
         [](int n) { return Repeated("<a href=\"https://e.org\">a</a><a href=\"https://e.org/b\">b</a>", n / 2); },
         kMaxBlockLinks, kMaxBlockLinks, runs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int many : {c.within, c.within * 5 / 2}) {
            SCOPED_TRACE(many);
            QTextDocument document;
            const PageBudget budget(kAmpleBudget);
            const PageShown shown = WritePage(document, "<p>" + c.paragraph(many) + "</p><p>end</p>", budget, {});
            EXPECT_FALSE(shown.plain);
            int blocks = 0;
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next(), ++blocks)
                EXPECT_LE(c.count(block), c.cap) << "block " << blocks;
            if (many == c.within) EXPECT_EQ(blocks, 2) << "the paragraph within its caps is one block";
            else EXPECT_GE(blocks, 4) << "past them it goes on in blocks of their own";
            EXPECT_EQ(document.lastBlock().text(), "end");
        }
    }
    // A paragraph whose last blank falls near a block's end ends with its last word: no empty block
    // stands between it and a table.
    const Written ending = Write("<p>" + Repeated("word ", 961) + "</p><table><tr><td>x</td></tr></table>");
    ASSERT_GE(ending.blocks.size(), 2u);
    EXPECT_EQ(ending.blocks[1], "x");
    // A long paragraph of words goes on at a blank, never inside a word.
    const Written words = Write("<p>" + Repeated("word ", 5000) + "x</p>");
    EXPECT_FALSE(words.shown.plain);
    ASSERT_GT(words.blocks.size(), 4u);
    for (const QString& block : words.blocks) {
        EXPECT_LE(block.size(), kMaxBlockCharacters);
        EXPECT_TRUE(block.startsWith("word") || block == "x") << block.left(10).toStdString();
    }
    EXPECT_EQ(words.text.split('\n').join(' '), Repeated("word ", 5000) + "x");
}

// The plain text comes from the same tree: its words, blocks on lines of their own, no hidden
// content, under the same run limits and caps, and no more than the most lines a page may have.
TEST(PageWriter, PlainTextIsTheTreesWordsUnderTheSameLimits) {
    const Written deep = Write("<script>x</script><p>one <b>two</b></p>" + NestedTables(4) + "<p>a" +
                               QString(9, QChar(0x301)) + QString(250, 'w'));
    ASSERT_TRUE(deep.shown.plain);
    EXPECT_EQ(deep.text,
              "one two\ndeep\na" + QString(4, QChar(0x301)) + QString(199, 'w') + QChar(0x200B) + QString(51, 'w'));
    const Written lines = Write(Repeated("<p>line</p>", 40000));
    ASSERT_TRUE(lines.shown.plain);
    EXPECT_EQ(lines.text.count(u'\n'), kMaxPageLines - 1);
    // A paragraph as long as the page goes on in blocks within the cap.
    const Written word = Write("<p>" + QString(1 << 20, 'x'));
    ASSERT_TRUE(word.shown.plain);
    EXPECT_GE(word.blocks.size(), std::size_t{(1 << 20) / kMaxBlockCharacters});
    for (const QString& block : word.blocks) EXPECT_LE(block.size(), kMaxBlockCharacters);
    // Asked for, the plain text of a page within every bound.
    PageWriting plain;
    plain.plainOnly = true;
    const Written asked = Write("<h1>Title</h1><p>one <b>two</b></p><ul><li>three</li></ul>", plain);
    EXPECT_TRUE(asked.shown.plain);
    EXPECT_EQ(asked.text, "Title\none two\nthree");
    EXPECT_FALSE(asked.notation.contains('<')) << "no format: " << asked.notation.toStdString();
}

// The page's own encoding is its text's: a charset it names changes nothing.
TEST(PageWriter, TheTextIsReadAsGiven) {
    EXPECT_EQ(Write(QString::fromUtf8("<meta charset=windows-1251><p>Привет</p>")).notation,
              QString::fromUtf8("<p>Привет</p>"));
}

// Without the parser the markup itself is shown as plain text under the run limits; the parser is
// loaded again at the next page once it is there.
TEST(PageWriter, WithoutTheParserTheMarkupIsShownAsText) {
    SetPageParserLibraryForTesting("libkestrune-no-such-library.so.0");
    const PageParser missing = LoadPageParser();
    EXPECT_EQ(missing.functions, nullptr);
    EXPECT_FALSE(missing.problem.empty());
    const Written page = Write("<p>x</p>\n<b>" + QString(201, 'y'));
    SetPageParserLibraryForTesting("");
    EXPECT_TRUE(page.shown.plain);
    EXPECT_EQ(page.text, "<p>x</p>\n<b>" + QString(197, 'y') + QChar(0x200B) + QString(4, 'y'));
    EXPECT_NE(LoadPageParser().functions, nullptr);
    EXPECT_FALSE(Write("<p>x</p>").shown.plain);
}

// The parser is handed the page in pieces. A piece never ends inside the end tag of a script or a
// style (this libxml2 then takes the rest of the page for the script), and a page is read as a
// whole reading reads it.
TEST(PageReader, PiecesLoseNothingOfThePage) {
    for (const char* raw : {"script", "style"}) {
        for (int pad = 4070; pad < 4110; ++pad) {
            SCOPED_TRACE(std::string(raw) + " behind " + std::to_string(pad));
            const Written written =
                Write("<p>" + QString(pad, 'x') + "</p><" + raw + ">a=1;</" + raw + "><p>after</p>");
            EXPECT_EQ(written.blocks.back(), "after");
        }
    }
    const Written pieces = Write(Repeated("<p title=\"a>b\">one &amp; <b>two</b></p>", 2000));
    EXPECT_EQ(pieces.blocks.size(), 2000u);
    EXPECT_EQ(pieces.blocks.back(), "one & two");
}

// A start tag whose names times bytes pass the bound is not handed to the parser: the reading stops
// before it, and the page is cut there. A tag of few names may be long.
TEST(PageReader, ATagTooCostlyToParseCutsThePage) {
    QString names;
    for (int i = 0; i < 50000; ++i) names += QString(" a%1").arg(i);
    PageWriting how;
    how.cutLine = "The rest is not shown.";
    const Written many = Write("<p>before</p><p" + names + ">x</p><p>after</p>", how);
    EXPECT_TRUE(many.shown.cut);
    EXPECT_EQ(many.blocks, (std::vector<QString>{"before", "The rest is not shown."}));
    const Written long_ = Write(
        "<p>before</p><img src=\"data:image/png;base64," + QString(800000, 'A') + "\" alt=\"x\"><p>after</p>", how);
    EXPECT_FALSE(long_.shown.cut);
    EXPECT_EQ(long_.blocks.back(), "after");
}

// What the parser parses at once, however many pieces it came in (a start tag, the text up to the
// next "<"), is handed to it only within bounds: the tag's names as the parser reads them times
// its bytes, and the references ("&") of either. A quoted value holds no names, however long.
TEST(PageReader, WhatTheParserParsesAtOnceIsWithinBounds) {
    auto names = [](int count, const QString& between) {
        QString names;
        for (int i = 0; i < count; ++i) {
            QString code;
            for (int k = i, n = 0; n < 4; ++n, k /= 26) code.prepend(QChar(u'a' + k % 26));
            names += QString(96, 'a') + code + between;
        }
        return names;
    };
    QString base64;
    const QString alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 600000; ++i) base64 += alphabet[(i * 37) % 64];
    struct Case {
        const char* name;
        QString markup;
        bool cut;
    };
    const std::vector<Case> cases{
        // The parser reads a name of at most 100 characters: a longer run is many names.
        {"names of 100 letters one after another", "<p " + names(3000, "") + ">x</p>", true},
        {"a picture's address of 600 KB", "<p><img src=\"data:image/png;base64," + base64 + "\" alt=\"x\"></p>", false},
        {"a value of words", "<p title=\"" + names(3000, " ") + "\">x</p>", false},
        // Quotes where the parser reads no value.
        {"names behind a quote the parser skips", "<p !=\" " + names(3000, " ") + "\">x</p>", true},
        {"names behind an equals sign after the element's name", "<p=\" " + names(3000, " ") + "\">x</p>", true},
        {"names right behind a value", "<p \"x a=\"v\"" + names(3000, "") + "\">x</p>", true},
        {"references in a value", "<p title=\"" + QString(100000, '&') + "\">x</p>", true},
        {"references in a run of text", "<p>" + QString(100000, '&') + "</p>", true},
        {"references within their bound", "<p>" + Repeated("&amp; ", 30000) + "</p>", false},
    };
    PageWriting how;
    how.cutLine = "The rest is not shown.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Written written = Write("<p>before</p>" + c.markup + "<p>after</p>", how);
        EXPECT_EQ(written.shown.cut, c.cut);
        ASSERT_FALSE(written.blocks.empty());
        EXPECT_EQ(written.blocks.front(), "before");
        EXPECT_EQ(written.blocks.back(), c.cut ? "The rest is not shown." : "after");
        if (c.cut) {
            EXPECT_EQ(written.blocks.size(), 2u);
        }
    }
}

// The characters the parser reports as not allowed cost a report each wherever they stand, and no
// page shows them: the parser is handed none (a form feed and a vertical tab as blanks).
TEST(PageReader, TheParserIsHandedNoCharacterItReports) {
    const QByteArray page = QString("<p>a" + QString(QChar(0xFFFE)) + "b" + QChar(0xFFFF) + "c" + QChar(0x1) + "d" +
                                    QChar(0xC) + "e" + QChar(0xB) + "f\tg</p><!--" + QChar(0xFFFE) + "-->")
                                .toUtf8();
    const PageParser parser = LoadPageParser();
    ASSERT_NE(parser.functions, nullptr);
    PageTrees read(*parser.functions);
    ReadPageTrees(std::string_view(page.constData(), static_cast<std::size_t>(page.size())), PageBudget(kAmpleBudget),
                  read);
    ASSERT_EQ(read.trees.size(), 1u);
    QByteArray text;
    std::function<void(const xmlNode*)> collect = [&](const xmlNode* node) {
        for (; node; node = node->next) {
            if (node->content && (node->type == XML_TEXT_NODE || node->type == XML_COMMENT_NODE))
                text += reinterpret_cast<const char*>(node->content);
            collect(node->children);
        }
    };
    collect(read.trees.front()->children);
    EXPECT_EQ(QString::fromUtf8(text), "abcd e f\tg");
}

// The parser reads no deeper than its limit; what follows the element it stopped at is read anew
// and shown as plain text behind what was read, never an empty page.
TEST(PageReader, APageDeeperThanTheParserReadsIsShownToItsEnd) {
    struct Case {
        const char* name;
        QString page;
        std::vector<QString> blocks;  // that hold text
    };
    const std::vector<Case> cases{
        {"300 nested blocks", Repeated("<div>", 300) + "deep text" + Repeated("</div>", 300), {"deep text"}},
        {"text before and after",
         "<p>top</p>" + Repeated("<div>", 300) + "deep<b>er</b>" + Repeated("</div>", 300) + "<p>after</p>",
         {"top", "deeper", "after"}},
        {"100,000 nested elements", "<p>top</p>" + Repeated("<b>", 100000) + "bold", {"top", "bold"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Written written = Write(c.page);
        EXPECT_FALSE(written.shown.cut);
        std::vector<QString> shown;
        for (const QString& block : written.blocks)
            if (!block.trimmed().isEmpty()) shown.push_back(block.trimmed());
        EXPECT_EQ(shown, c.blocks);
    }
    // Each part of such a page is read once: the parser that stopped is handed nothing more, so the
    // 78 parts of this one take some 80 readings of the clock, not one for every piece of the rest
    // of the page behind each of them (some 600: past the reading's share of 300 here).
    const testsupport::SteppedCpuClock clock(kPageBudgetSeconds / 900);
    const Written deep = Write(Repeated("<b>", 20000) + "bold", {}, kPageBudgetSeconds);
    EXPECT_FALSE(deep.shown.cut);
    EXPECT_EQ(deep.text.trimmed(), "bold");
}

// The reading stops where its share of the budget is spent, the writing where its share is: what
// was written by then is shown, and the page ends with the cut line.
TEST(PageBudget, TheWritingStopsWhereTheBudgetIsSpent) {
    PageWriting how;
    how.cutLine = "The rest is not shown.";
    const QString page = Repeated("<p>paragraph</p>", 20000);
    {
        // Sixty readings of the clock in all: the reading stops a fifth into the page, the writing
        // after twenty blocks.
        const testsupport::SteppedCpuClock clock(kPageBudgetSeconds / 60);
        const Written written = Write(page, how, kPageBudgetSeconds);
        EXPECT_TRUE(written.shown.cut);
        EXPECT_FALSE(written.shown.plain);
        ASSERT_GE(written.blocks.size(), 2u);
        EXPECT_LT(written.blocks.size(), 100u);
        EXPECT_EQ(written.blocks.front(), "paragraph");
        EXPECT_EQ(written.blocks.back(), "The rest is not shown.");
    }
    {
        // The page read whole within a third of the budget; the writing stops at two thirds.
        const testsupport::SteppedCpuClock clock(kPageBudgetSeconds / 30000);
        const Written written = Write(page, how, kPageBudgetSeconds);
        EXPECT_TRUE(written.shown.cut);
        EXPECT_GT(written.blocks.size(), 1000u);
        EXPECT_LT(written.blocks.size(), 20000u);
        EXPECT_EQ(written.blocks.back(), "The rest is not shown.");
    }
    {
        // Spent at the first reading of the clock: the page still shows its beginning.
        const testsupport::SteppedCpuClock clock(kPageBudgetSeconds * 10);
        const Written written = Write(page, how, kPageBudgetSeconds);
        EXPECT_TRUE(written.shown.cut);
        EXPECT_EQ(written.blocks, (std::vector<QString>{"paragraph", "The rest is not shown."}));
    }
    EXPECT_FALSE(Write(page, how).shown.cut) << "with budget enough, the page is written whole";
}

// A page cut in a table or a list loses the whole table or the rest of the list, and the cut line
// stands outside both.
TEST(PageBudget, ACutEndsThePageOutsideTablesAndLists) {
    QTextDocument document;
    const PageBudget budget(kAmpleBudget);
    WritePage(document, "<p>one</p>" + Table(2, 2, "<table><tr><td>in</td></tr></table>") + "<ul><li>a<li>b</ul>",
              budget, {});
    QTextBlock inTable = document.begin();
    while (inTable.text() != "in") inTable = inTable.next();
    QTextDocument copy;
    CutPage(document, inTable, "cut");
    EXPECT_EQ(Notation().Of(document), "<p>one</p><i>cut</i>");
    WritePage(copy, "<p>one</p><ul><li>a<li>b</ul>", budget, {});
    CutPage(copy, copy.lastBlock(), "cut");
    EXPECT_EQ(Notation().Of(copy), "<p>one</p><ul><li>a</li></ul><i>cut</i>");
    EXPECT_EQ(copy.lastBlock().textList(), nullptr);
}

// The layout before the first paint runs under the rest of the page's budget: within it the whole
// page is laid out; past it what the pane laid out for its first screen stays, and the page is cut
// before the first block the budget does not reach.
TEST(PageBudget, TheLayoutIsCutWhereTheBudgetIsSpent) {
    double now = 0;
    platform::SetThreadCpuSecondsForTesting([&] { return now; });
    const auto restore = qScopeGuard([] { platform::SetThreadCpuSecondsForTesting({}); });
    auto laidOut = [](const QTextDocument& document) {
        int blocks = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            blocks += block.layout()->lineCount() > 0 ? 1 : 0;
        return blocks;
    };
    for (const bool spent : {false, true}) {
        SCOPED_TRACE(spent ? "spent" : "within");
        now = 0;
        QTextBrowser pane;
        pane.resize(654, 384);
        auto* document = new SafePageDocument(&pane);
        document->SetPage(Repeated("<p>paragraph</p>", 5000), {}, false, "cut");
        pane.setDocument(document);
        pane.show();
        const int firstScreen = laidOut(*document);
        EXPECT_GT(firstScreen, 0);
        EXPECT_LT(firstScreen, 2000);
        if (spent) now = kPageBudgetSeconds;
        document->LayOut();
        EXPECT_EQ(document->Shown().cut, spent);
        if (spent) {
            EXPECT_EQ(document->blockCount(), firstScreen + 1);
            EXPECT_EQ(document->lastBlock().text(), "cut");
        } else {
            EXPECT_EQ(document->blockCount(), 5000);
            EXPECT_EQ(laidOut(*document), 5000);
        }
    }
}

// The pane is given the page at its own width: a document without one would be laid out whole,
// each block on one line, when the pane takes it, outside the budget that the layout keeps to.
TEST(PageBudget, ThePaneTakesThePageAtItsWidth) {
    QTextBrowser pane;
    pane.resize(654, 384);
    pane.show();
    auto* document = new SafePageDocument(&pane);
    document->SetPage(Repeated("<p>" + Repeated("word ", 900) + "</p>", 2));
    qreal widest = 0;
    QObject::connect(document, &QTextDocument::documentLayoutChanged, [&] {
        QObject::connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                         [&](const QSizeF& size) { widest = std::max(widest, size.width()); });
    });
    document->ShowIn(&pane);
    ASSERT_EQ(pane.document(), document);
    EXPECT_GT(widest, 0);
    EXPECT_LE(widest, pane.width());
}

// Text from outside as plain text: the page's run limits and caps, under the budget.
TEST(PageWriter, PlainTextFromOutsideIsWrittenUnderTheCaps) {
    QTextDocument document;
    const PageBudget budget(kAmpleBudget);
    const QString text = "a" + QString(100000, QChar(0x301)) + " " + QString(80000, 'w');
    EXPECT_FALSE(WritePlainText(document, text, budget, "cut"));
    EXPECT_TRUE(document.toPlainText().startsWith("a" + QString(kMaxPageMarks, QChar(0x301)) + " w"));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        EXPECT_LE(block.length() - 1, kMaxBlockCharacters);
        EXPECT_FALSE(block.text().contains(QString(kLongestPageRun + 1, 'w')));
    }
    const testsupport::SteppedCpuClock clock(kPageBudgetSeconds / 10);
    QTextDocument cut;
    EXPECT_TRUE(WritePlainText(cut, QString(80000, 'w'), PageBudget(), "cut"));
    EXPECT_EQ(cut.lastBlock().text(), "cut");
}

}  // namespace
