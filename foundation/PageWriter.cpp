#include "foundation/PageWriter.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "foundation/PageBudget.h"
#include "foundation/PageParser.h"

namespace kestrune {
namespace {

constexpr char32_t kZeroWidthSpace = 0x200B;
// The lines a character of text costs at most: outside a table a line holds at least this many
// (the widest heading character on the narrowest list indent); a cell may be one character wide.
constexpr long long kCharactersPerLine = 32;
constexpr int kPicturePixelsPerLine = 16;

bool IsBlank(char32_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == 0x0B || c == 0x2028 || c == 0x2029;
}

// Characters that join the one before them, as combining marks do.
bool Joins(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format: return true;
        default: return false;
    }
}

// Characters no text of a page holds: controls, the object replacement character and the
// noncharacters, some of which Qt's document uses to mark its own frames.
bool Unwritten(char32_t c) {
    return QChar::category(c) == QChar::Other_Control || c == 0xFFFC || (c >= 0xFDD0 && c <= 0xFDEF) ||
           (c & 0xFFFE) == 0xFFFE;
}

// The formats Qt's own reading of the writer's markup gave a page, so that a page looks as it
// did: the paragraph (level 0) and the six headings.
QTextBlockFormat ParagraphFormat(int level) {
    static constexpr double kTop[] = {12, 18, 16, 14, 12, 12};
    static constexpr double kBottom[] = {12, 12, 12, 12, 12, 4};
    QTextBlockFormat format;
    if (level < 6) {
        format.setTopMargin(kTop[level]);
        format.setBottomMargin(kBottom[level]);
    }
    if (level > 0) format.setHeadingLevel(level);
    return format;
}

QTextCharFormat HeadingCharacters(int level) {
    QTextCharFormat format;
    if (level >= 1 && level <= 5) {
        format.setFontWeight(QFont::Bold);
        format.setProperty(QTextFormat::FontSizeAdjustment, 4 - level);
    }
    return format;
}

QTextCharFormat Bold() {
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    return format;
}

QTextCharFormat Underlined() {
    QTextCharFormat format;
    format.setFontUnderline(true);
    return format;
}

// Where the cells of one table go: row by row, each at the first column that no cell of an earlier
// row spans into, as Qt places the cells of a table.
class CellPlacement {
public:
    void Row() {
        ++row_;
        column_ = 0;
        rows_ = row_ + 1;
    }
    // The cell's row and column.
    std::pair<int, int> Cell(int colspan, int rowspan) {
        if (row_ < 0) Row();
        while (Taken(row_, column_)) ++column_;
        const int at = column_;
        for (int row = row_; row < row_ + rowspan; ++row) {
            if (static_cast<int>(taken_.size()) <= row) taken_.resize(row + 1);
            std::vector<bool>& columns = taken_[row];
            if (static_cast<int>(columns.size()) < at + colspan) columns.resize(at + colspan);
            std::fill(columns.begin() + at, columns.begin() + at + colspan, true);
        }
        column_ = at + colspan;
        columns_ = std::max(columns_, column_);
        return {row_, at};
    }
    // Rows end with the last row of the table: a rowspan reaches no further.
    int rows() const { return rows_; }
    int columns() const { return columns_; }

private:
    bool Taken(int row, int column) const {
        return row < static_cast<int>(taken_.size()) && column < static_cast<int>(taken_[row].size()) &&
               taken_[row][column];
    }

    std::vector<std::vector<bool>> taken_;  // by row, then column
    int row_ = -1;
    int column_ = 0;
    int rows_ = 0;
    int columns_ = 0;
};

// The document as it is written: the block being filled and what it holds of each cap, the lists
// and tables open, the page's budget, read at every new block.
class Blocks {
public:
    // All of the writing is one edit of the document: a cursor outside an edit finds its place on
    // the screen after every insertion, which costs a block's whole text each time.
    Blocks(QTextDocument& document, const PageBudget& budget) : cursor_(&document), edit_(&document), budget_(budget) {
        edit_.beginEditBlock();
    }
    ~Blocks() { edit_.endEditBlock(); }
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;

    bool stopped() const { return stopped_; }
    // The open block holds text.
    bool HasText() const { return open_ && !fresh_; }

    // A block of this format begins (a paragraph, a heading, a line of plain text).
    void StartBlock(const QTextBlockFormat& format, const QTextCharFormat& characters = {}) {
        Flush();
        if (BudgetSpent()) return;
        QTextBlockFormat block = containers_.empty() ? QTextBlockFormat() : containers_.back();
        block.merge(format);
        if (fresh_) {
            cursor_.mergeBlockFormat(block);
            cursor_.mergeBlockCharFormat(characters);
        } else {
            cursor_.insertBlock(block, characters);
        }
        Opened();
    }
    // The block ends: text that follows opens a block of its own.
    void EndBlock() {
        Flush();
        open_ = false;
        split_ = false;
    }
    void SetFormat(const QTextCharFormat& format) {
        if (format == format_) return;
        format_ = format;
        ++formatId_;
    }
    void Blank() {
        if (!open_ || fresh_) return;
        // Near its end a block goes on in the next one at a blank rather than in a word, once text
        // follows.
        if (NearEnd()) {
            split_ = true;
            return;
        }
        blank_ = true;
        blankFormatId_ = formatId_;
        blankFormat_ = format_;
    }
    void Put(char32_t c) {
        if (!open_) StartBlock({});
        if (stopped_) return;
        if (c == kZeroWidthSpace && NearEnd()) {
            split_ = true;
            return;
        }
        if (split_) {
            Continue();
            if (stopped_) return;
        }
        if (blank_) {
            blank_ = false;
            Character(u' ', blankFormat_, blankFormatId_);
        }
        Character(c, format_, formatId_);
    }
    void LineBreak() {
        if (!open_) StartBlock({});
        if (stopped_) return;
        // Where the block would go on anyway, the next block is the new line.
        if (split_ || characters_ + 1 >= kMaxBlockCharacters) return Continue();
        blank_ = false;
        Character(QChar::LineSeparator, format_, formatId_);
    }
    void Picture(const QString& name, long long width, long long height) {
        if (!open_) StartBlock({});
        if (stopped_) return;
        if (split_ || pictures_ >= kMaxBlockPictures || characters_ + 1 >= kMaxBlockCharacters) Continue();
        if (stopped_) return;
        if (blank_) {
            blank_ = false;
            Character(u' ', blankFormat_, blankFormatId_);
        }
        Flush();
        QTextImageFormat picture;
        picture.merge(format_);
        picture.setName(name);
        picture.setWidth(static_cast<qreal>(width));
        picture.setHeight(static_cast<qreal>(height));
        cursor_.insertImage(picture);
        ++characters_;
        ++pictures_;
        fresh_ = false;
    }

    void OpenList(bool ordered) {
        EndBlock();
        QTextListFormat format;
        format.setStyle(ordered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
        format.setIndent(static_cast<int>(lists_.size()) + 1);
        lists_.push_back({format, nullptr});
    }
    void OpenItem() {
        Flush();
        if (BudgetSpent() || lists_.empty()) return;
        List& list = lists_.back();
        QTextBlockFormat item = containers_.empty() ? QTextBlockFormat() : containers_.back();
        // A list's first item keeps the list's distance from what stands before it.
        if (!list.list && lists_.size() == 1) item.setTopMargin(12);
        if (fresh_ && !cursor_.currentList()) cursor_.mergeBlockFormat(item);
        else cursor_.insertBlock(item);
        if (list.list) list.list->add(cursor_.block());
        else list.list = cursor_.createList(list.format);
        Opened();
    }
    void CloseList() {
        EndBlock();
        if (lists_.empty()) return;
        // The last item keeps the list's distance from what follows.
        if (QTextList* list = lists_.back().list; list && lists_.size() == 1 && list->count() > 0) {
            QTextCursor last(list->item(list->count() - 1));
            QTextBlockFormat format = last.blockFormat();
            format.setBottomMargin(12);
            last.setBlockFormat(format);
        }
        lists_.pop_back();
    }

    void OpenTable(bool border, int rows, int columns) {
        EndBlock();
        tables_.push_back({});
        if (BudgetSpent() || rows <= 0 || columns <= 0) return;
        QTextTableFormat format;
        format.setBorder(border ? 1 : 0);
        format.setCellSpacing(border ? 0 : 2);
        format.setCellPadding(0);
        format.setMargin(0);
        format.setBorderBrush(QColor(128, 128, 128));
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Outset);
        tables_.back().table = cursor_.insertTable(rows, columns, format);
    }
    void Row() {
        if (!tables_.empty()) tables_.back().places.Row();
    }
    void OpenCell(bool header, int colspan, int rowspan) {
        EndBlock();
        cells_.push_back(false);
        if (tables_.empty() || BudgetSpent()) return;
        Table& open = tables_.back();
        auto [row, column] = open.places.Cell(colspan, rowspan);
        QTextTable* table = open.table;
        if (!table || row >= table->rows() || column >= table->columns()) return;
        rowspan = std::min(rowspan, table->rows() - row);
        colspan = std::min(colspan, table->columns() - column);
        if (rowspan > 1 || colspan > 1) table->mergeCells(row, column, rowspan, colspan);
        QTextTableCell cell = table->cellAt(row, column);
        if (header) {
            QTextTableCellFormat format = cell.format().toTableCellFormat();
            format.setFontWeight(QFont::Bold);
            cell.setFormat(format);
        }
        cursor_ = cell.firstCursorPosition();
        QTextBlockFormat alignment;
        alignment.setAlignment(header ? Qt::AlignHCenter | Qt::AlignVCenter : Qt::AlignLeft);
        containers_.push_back(alignment);
        cells_.back() = true;
        cursor_.mergeBlockFormat(alignment);
        Opened();
    }
    void CloseCell() {
        EndBlock();
        if (cells_.empty()) return;
        if (cells_.back()) containers_.pop_back();
        cells_.pop_back();
    }
    void CloseTable() {
        EndBlock();
        if (tables_.empty()) return;
        if (QTextTable* table = tables_.back().table) {
            cursor_ = table->lastCursorPosition();
            cursor_.movePosition(QTextCursor::NextBlock);
            fresh_ = true;
        }
        tables_.pop_back();
    }

    // The writing has ended; a page that was cut ends with the cut line.
    void Finish(bool cut, const QString& cutLine) {
        Flush();
        if (!cut) return;
        cursor_.setPosition(cursor_.document()->characterCount() - 1);
        WriteCutLine(cursor_, cutLine);
    }

    static void WriteCutLine(QTextCursor& cursor, const QString& line) {
        if (line.isEmpty()) return;
        QTextBlockFormat block;
        block.setTopMargin(12);
        QTextCharFormat characters;
        characters.setFontItalic(true);
        if (cursor.block().length() > 1) {
            cursor.insertBlock(block, characters);
        } else {
            if (QTextList* list = cursor.currentList()) list->remove(cursor.block());
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(characters);
        }
        cursor.insertText(line, characters);
    }

private:
    struct List {
        QTextListFormat format;
        QTextList* list;  // made with the first item
    };
    struct Table {
        QTextTable* table = nullptr;  // none for a table without cells
        CellPlacement places;
    };

    // The first block is always written: a page shows at least its beginning, however slow the
    // machine.
    bool BudgetSpent() {
        if (!stopped_ && opened_ > 0 && budget_.Spent(kPageBuildShare)) stopped_ = true;
        return stopped_;
    }
    bool NearEnd() const { return characters_ >= kMaxBlockCharacters - kLongestPageRun; }
    void Opened() {
        ++opened_;
        open_ = true;
        fresh_ = true;
        blank_ = false;
        split_ = false;
        characters_ = pictures_ = changes_ = runs_ = links_ = 0;
        lastScript_ = QChar::Script_Unknown;
        lastDirection_ = QChar::DirON;
        lastFormatId_ = -1;
    }
    // The block has reached a cap: it goes on in a block of its own, of the same kind, with no
    // distance between the two and without a second bullet.
    void Continue() {
        Flush();
        if (BudgetSpent()) return;
        QTextBlockFormat before = cursor_.blockFormat();
        QTextBlockFormat next = before;
        if (before.bottomMargin() != 0) {
            before.setBottomMargin(0);
            cursor_.setBlockFormat(before);
        }
        next.setTopMargin(0);
        if (const QTextList* list = cursor_.currentList()) {
            next.clearProperty(QTextFormat::ObjectIndex);
            next.setIndent(list->format().indent());
        }
        cursor_.insertBlock(next, cursor_.blockCharFormat());
        Opened();
    }
    void Character(char32_t c, const QTextCharFormat& format, long long formatId) {
        const bool newRun = formatId != lastFormatId_;
        const bool link = newRun && format.isAnchor();
        const QChar::Script script = QChar::script(c);
        const bool scriptKnown =
            script != QChar::Script_Common && script != QChar::Script_Inherited && script != QChar::Script_Unknown;
        QChar::Direction direction = QChar::direction(c);
        if (direction == QChar::DirAL) direction = QChar::DirR;
        const bool strong = direction == QChar::DirL || direction == QChar::DirR;
        const bool change = (scriptKnown && lastScript_ != QChar::Script_Unknown && script != lastScript_) ||
                            (strong && lastDirection_ != QChar::DirON && direction != lastDirection_);
        if (characters_ >= kMaxBlockCharacters || (newRun && runs_ >= kMaxBlockFormatRuns) ||
            (link && links_ >= kMaxBlockLinks) || (change && changes_ >= kMaxBlockScriptChanges)) {
            Continue();
            if (stopped_) return;
            return Character(c, format, formatId);
        }
        if (formatId != runFormatId_ && !run_.isEmpty()) Flush();
        runFormat_ = format;
        runFormatId_ = formatId;
        if (QChar::requiresSurrogates(c)) {
            run_ += QChar(QChar::highSurrogate(c));
            run_ += QChar(QChar::lowSurrogate(c));
        } else {
            run_ += QChar(c);
        }
        ++characters_;
        if (newRun) ++runs_;
        if (link) ++links_;
        if (change) ++changes_;
        if (scriptKnown) lastScript_ = script;
        if (strong) lastDirection_ = direction;
        lastFormatId_ = formatId;
        fresh_ = false;
    }
    void Flush() {
        if (run_.isEmpty()) return;
        cursor_.insertText(run_, runFormat_);
        run_.clear();
    }

    QTextCursor cursor_;
    QTextCursor edit_;
    const PageBudget& budget_;
    bool stopped_ = false;
    int opened_ = 0;     // blocks begun
    bool open_ = false;  // the block takes text
    bool fresh_ = true;  // the block is empty: a block that begins takes its place
    // The text not yet inserted, of one format.
    QString run_;
    QTextCharFormat runFormat_;
    long long runFormatId_ = -1;
    // The format of the text that follows; its number changes with it.
    QTextCharFormat format_;
    long long formatId_ = 0;
    // A blank waits for the text after it: none ends a block or a line. Near the end of a block,
    // the text after a blank or a zero-width space goes on in a block of its own.
    bool blank_ = false;
    bool split_ = false;
    QTextCharFormat blankFormat_;
    long long blankFormatId_ = 0;
    // What the block holds of each cap.
    int characters_ = 0;
    int pictures_ = 0;
    int changes_ = 0;
    int runs_ = 0;
    int links_ = 0;
    QChar::Script lastScript_ = QChar::Script_Unknown;
    QChar::Direction lastDirection_ = QChar::DirON;
    long long lastFormatId_ = -1;
    std::vector<List> lists_;
    std::vector<Table> tables_;
    std::vector<QTextBlockFormat> containers_;  // the block format of the cells open
    std::vector<bool> cells_;                   // of the cells open: entered (it has its format)
};

// The document's place when the writer only looks whether a page stays within its bounds: nothing
// is written, so a page beyond them costs one writing, of its plain text.
struct NoBlocks {
    bool stopped() const { return false; }
    void StartBlock(const QTextBlockFormat&, const QTextCharFormat& = {}) {}
    void EndBlock() {}
    void SetFormat(const QTextCharFormat&) {}
    void Blank() {}
    void Put(char32_t) {}
    void LineBreak() {}
    void Picture(const QString&, long long, long long) {}
    void OpenList(bool) {}
    void OpenItem() {}
    void CloseList() {}
    void OpenTable(bool, int, int) {}
    void Row() {}
    void OpenCell(bool, int, int) {}
    void CloseCell() {}
    void CloseTable() {}
};

// The text of both writers: blanks collapse as in a page, every run of kLongestPageRun characters
// without a blank gets a zero-width space, no character keeps more than kMaxPageMarks marks,
// control characters go. Counts the characters of the open line.
template <class Out>
class TextRun {
public:
    explicit TextRun(Out& out) : out_(out) {}

    void Append(QStringView text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text[i].unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                ++i;
            } else if (QChar::isSurrogate(c)) {
                continue;
            }
            Append(c);
        }
    }
    void Blank() {
        if (!blank_) out_.Blank();
        blank_ = true;
        run_ = 0;
    }
    // What follows starts a new line: its leading blanks go.
    void StartLine() {
        blank_ = true;
        run_ = 0;
        characters_ = 0;
    }
    long long Characters() const { return characters_; }

private:
    void Append(char32_t c) {
        if (c == kZeroWidthSpace) {
            out_.Put(c);
            run_ = 0;
            return;
        }
        if (IsBlank(c)) return Blank();
        if (Unwritten(c)) return;
        if (Joins(c)) {
            if (marks_ >= kMaxPageMarks) return;
            ++marks_;
        } else {
            marks_ = 0;
            if (run_ >= kLongestPageRun) {
                out_.Put(kZeroWidthSpace);
                run_ = 0;
            }
            ++run_;
            ++characters_;
        }
        blank_ = false;
        out_.Put(c);
    }

    Out& out_;
    int run_ = 0;
    int marks_ = 0;
    bool blank_ = true;
    long long characters_ = 0;  // of the open line
};

QByteArray NameOf(const xmlNode* node) {
    return node->name ? QByteArray(reinterpret_cast<const char*>(node->name)).toLower() : QByteArray();
}

bool OneOf(const QByteArray& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// Elements whose content is never shown: scripts, styles, the head, embedded objects, forms'
// choices, foreign content.
bool IsHidden(const QByteArray& name) {
    return OneOf(
        name, {"script", "style",    "head",     "title",  "template", "noscript", "object",   "embed",    "iframe",
               "frame",  "frameset", "noframes", "applet", "select",   "option",   "optgroup", "datalist", "textarea",
               "svg",    "math",     "canvas",   "audio",  "video",    "map",      "area",     "input",    "meta",
               "link",   "base",     "colgroup", "col",    "param",    "source",   "track",    "noembed",  "xml"});
}

// Elements of a page that stand on lines of their own; their content is kept.
bool IsBlock(const QByteArray& name) {
    return OneOf(name,
                 {"div",    "blockquote", "pre",     "center", "section", "article", "header",  "footer",   "nav",
                  "main",   "aside",      "address", "dl",     "dt",      "dd",      "form",    "fieldset", "legend",
                  "figure", "figcaption", "caption", "hr",     "details", "summary", "listing", "xmp",      "plaintext",
                  "menu",   "dir",        "p",       "h1",     "h2",      "h3",      "h4",      "h5",       "h6",
                  "ul",     "ol",         "li",      "table",  "tr",      "br"});
}

bool IsCell(const QByteArray& name) { return name == "td" || name == "th"; }

// The value of the named attribute, null when there is none.
QString Attribute(const xmlNode* node, const char* name) {
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        if (!attribute->name || qstricmp(reinterpret_cast<const char*>(attribute->name), name) != 0) continue;
        QByteArray value;
        for (const xmlNode* text = attribute->children; text; text = text->next)
            if (text->content) value += reinterpret_cast<const char*>(text->content);
        return QString::fromUtf8(value.isNull() ? QByteArray("") : value);
    }
    return {};
}

// The leading digits of a value ("120", "120px"), or -1 when it has none or is a percentage.
long long Number(const QString& value) {
    const QString trimmed = value.trimmed();
    long long number = 0;
    qsizetype i = 0;
    for (; i < trimmed.size() && trimmed[i].isDigit() && trimmed[i].unicode() < 128 && i < 9; ++i)
        number = number * 10 + (trimmed[i].unicode() - u'0');
    if (i == 0 || trimmed.sliced(i).trimmed().startsWith(u'%')) return -1;
    return number;
}

long long Clamped(long long value, long long low, long long high) { return std::clamp(value, low, high); }

int Span(const xmlNode* cell, const char* name) {
    return static_cast<int>(Clamped(Number(Attribute(cell, name)), 1, kMaxPageCellSpan));
}

struct TableGrid {
    long long rows = 0;
    long long tallest = 0;
    long long rowWidth = 0;
    long long widest = 0;
    bool impliedRow = false;  // cells stand straight in the table; the writer opened a row for them
    long long Cells() const { return std::max(rows, tallest) * widest; }
    void Row() {
        ++rows;
        rowWidth = 0;
    }
    void Cell(long long colspan, long long rowspan) {
        if (rows == 0) Row();
        rowWidth += colspan;
        widest = std::max(widest, rowWidth);
        tallest = std::max(tallest, rows - 1 + rowspan);
    }
};

// Depth first over the children of a node (a document: its whole tree), without recursion (a tree
// may be nested as deep as the page is long). Enter answers whether the node's children are
// visited; Leave follows them.
template <class Visitor>
void WalkChildren(const xmlNode* top, Visitor& visitor) {
    const xmlNode* node = top->children;
    while (node) {
        if (visitor.Enter(node)) {
            if (node->children) {
                node = node->children;
                continue;
            }
            visitor.Leave();
        }
        while (!node->next) {
            node = node->parent;
            if (!node || node == top) return;
            visitor.Leave();
        }
        node = node->next;
    }
}

template <class Visitor>
void Walk(xmlDoc* document, Visitor& visitor) {
    WalkChildren(reinterpret_cast<const xmlNode*>(document), visitor);
}

// The rows and columns of a table as the writer fills it: rows and the cells straight in the table
// or in its rows, through any other element that the writer does not write there, but not into a
// cell. Stops once the grid is larger than a table may be.
class TableScan {
public:
    CellPlacement places;

    bool Enter(const xmlNode* node) {
        if (Large() || node->type != XML_ELEMENT_NODE) return false;
        const QByteArray name = NameOf(node);
        if (IsHidden(name)) return false;
        const bool inRow = !rows_.empty() && rows_.back();
        if (IsCell(name)) {
            if (!inRow && !impliedRow_) {
                places.Row();
                impliedRow_ = true;
            }
            places.Cell(Span(node, "colspan"), Span(node, "rowspan"));
            return false;
        }
        if (!inRow) {
            impliedRow_ = false;
            if (name == "tr") places.Row();
        }
        rows_.push_back(inRow || name == "tr");
        return true;
    }
    void Leave() { rows_.pop_back(); }
    bool Large() const { return static_cast<long long>(places.rows()) * places.columns() > kMaxPageTableCells; }

private:
    std::vector<bool> rows_;  // of the elements entered: in a row
    bool impliedRow_ = false;
};

// The page's tree written as the allowlist's document. Sets beyond when the page passes a bound.
template <class Out>
class RichWriter {
public:
    RichWriter(Out& blocks, const std::map<QString, QSize>& pictures)
        : blocks_(blocks), pictures_(pictures), text_(blocks) {
        formats_.emplace_back();
    }

    bool beyond = false;

    bool Enter(const xmlNode* node) {
        if (beyond || blocks_.stopped()) return false;
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (context_ == Context::Flow && node->content)
                text_.Append(QString::fromUtf8(reinterpret_cast<const char*>(node->content)));
            return false;
        }
        if (node->type != XML_ELEMENT_NODE) return false;
        const QByteArray name = NameOf(node);
        if (IsHidden(name)) return false;
        Open open;
        open.context = context_;
        open.paragraph = paragraph_;
        open.heading = heading_;
        open.link = link_;
        const bool cell = IsCell(name);
        if (context_ == Context::Table) {
            // Cells straight in a table (the parser supplies no row) stand in a row of their own.
            if (cell) {
                if (!grids_.back().impliedRow) {
                    Count(1);
                    if (++depth_ > kMaxPageNesting) beyond = true;
                    grids_.back().Row();
                    grids_.back().impliedRow = true;
                    blocks_.Row();
                }
                Cell(node, name, open);
                return Push(open);
            }
            CloseImpliedRow();
            if (name == "tr") {
                Write(open, "tr");
                grids_.back().Row();
                blocks_.Row();
                context_ = Context::Row;
            }
            return Push(open);
        }
        if (context_ == Context::Row) {
            if (cell) Cell(node, name, open);
            return Push(open);
        }
        if (name == "br") {
            Count(1);
            blocks_.LineBreak();
            EndLine();
            return false;
        }
        if (name == "img") {
            Picture(node);
            return false;
        }
        if (name == "hr") {
            BreakLine();
            return false;
        }
        if (OneOf(name, {"p", "h1", "h2", "h3", "h4", "h5", "h6"}) && !paragraph_) {
            const int level = name == "p" ? 0 : name[1] - '0';
            EndLine();
            Write(open, name);
            blocks_.StartBlock(ParagraphFormat(level), HeadingCharacters(level));
            WithFormat(open, HeadingCharacters(level));
            paragraph_ = true;
            if (level == 1 || level == 2) heading_ = 2;
            open.endsLine = true;
        } else if (OneOf(name, {"b", "strong"})) {
            Write(open, "b");
            WithFormat(open, Bold());
        } else if (OneOf(name, {"i", "em"})) {
            Write(open, "i");
            QTextCharFormat italic;
            italic.setFontItalic(true);
            WithFormat(open, italic);
        } else if (name == "u") {
            Write(open, "u");
            WithFormat(open, Underlined());
        } else if (name == "font") {
            const QString value = Attribute(node, "color").trimmed();
            const QColor colour = value.size() <= 32 ? QColor::fromString(value) : QColor();
            if (colour.isValid() && colour.alpha() == 255) {
                Write(open, "font");
                QTextCharFormat coloured;
                coloured.setForeground(QColor(colour.rgb()));
                WithFormat(open, coloured);
            }
        } else if (name == "a") {
            const QString href = Attribute(node, "href").trimmed();
            const QUrl url(href, QUrl::TolerantMode);
            if (!link_ && !href.isEmpty() && href.size() <= 2048 && url.isValid()) {
                Write(open, "a");
                QTextCharFormat link = Underlined();
                link.setAnchor(true);
                link.setAnchorHref(url.toString(QUrl::FullyEncoded));
                link.setForeground(QGuiApplication::palette().link());
                WithFormat(open, link);
                link_ = true;
            }
        } else if (name == "ul" || name == "ol") {
            if (++lists_ > kMaxPageListNesting) beyond = true;
            EndLine();
            Write(open, name);
            blocks_.OpenList(name == "ol");
            listItems_.push_back(0);
            open.list = true;
            open.endsLine = true;
        } else if (name == "li" && !open_.empty() && OneOf(WrittenParent(), {"ul", "ol"})) {
            if (++listItems_.back() > kMaxPageListItems) beyond = true;
            EndLine();
            Write(open, "li");
            blocks_.OpenItem();
            open.endsLine = true;
        } else if (name == "table") {
            if (++tables_ > kMaxPageTableNesting) beyond = true;
            EndLine();
            Write(open, "table");
            TableScan scan;
            if (!beyond) WalkChildren(node, scan);
            if (scan.Large()) beyond = true;
            if (!beyond)
                blocks_.OpenTable(Number(Attribute(node, "border")) > 0, scan.places.rows(), scan.places.columns());
            grids_.emplace_back();
            open.table = true;
            open.endsLine = true;
            context_ = Context::Table;
        } else if (IsBlock(name)) {
            BreakLine();
            open.breaksLine = true;
        }
        return Push(open);
    }

    void Leave() {
        Open open = std::move(open_.back());
        open_.pop_back();
        if (beyond) return;
        if (open.table) CloseImpliedRow();
        if (!open.tag.isEmpty()) {
            Close(open.tag);
            --depth_;
        }
        if (open.format) {
            formats_.pop_back();
            blocks_.SetFormat(formats_.back());
        }
        if (open.endsLine) EndLine();
        context_ = open.context;
        paragraph_ = open.paragraph;
        heading_ = open.heading;
        link_ = open.link;
        if (open.list) {
            --lists_;
            listItems_.pop_back();
        }
        if (open.table) {
            --tables_;
            closedTableWork_ += grids_.back().Cells() << (grids_.size() - 1);
            grids_.pop_back();
        }
        if (open.breaksLine) BreakLine();
    }

    void Finish() {
        EndLine();
        blocks_.EndBlock();
    }

private:
    enum class Context { Flow, Table, Row };
    // What an element that was entered leaves to its end.
    struct Open {
        QByteArray tag;  // written; its end follows the content
        Context context;
        bool paragraph;
        int heading;
        bool link;
        bool format = false;  // added to the text's format
        bool list = false;
        bool table = false;
        bool endsLine = false;
        bool breaksLine = false;
    };

    bool Push(Open& open) {
        open_.push_back(std::move(open));
        return true;
    }
    const QByteArray& WrittenParent() const {
        static const QByteArray none;
        for (auto it = open_.rbegin(); it != open_.rend(); ++it)
            if (!it->tag.isEmpty()) return it->tag;
        return none;
    }
    void WithFormat(Open& open, const QTextCharFormat& format) {
        QTextCharFormat text = formats_.back();
        text.merge(format);
        formats_.push_back(text);
        blocks_.SetFormat(text);
        open.format = true;
    }
    void Cell(const xmlNode* node, const QByteArray& name, Open& open) {
        const int colspan = Span(node, "colspan");
        const int rowspan = Span(node, "rowspan");
        grids_.back().Cell(colspan, rowspan);
        if (grids_.back().Cells() > kMaxPageTableCells || TableWork() > kMaxPageTableWork) beyond = true;
        Write(open, name);
        blocks_.OpenCell(name == "th", colspan, rowspan);
        if (name == "th") WithFormat(open, Bold());
        context_ = Context::Flow;
        paragraph_ = false;
        heading_ = 1;
        open.endsLine = true;
        text_.StartLine();
    }
    void CloseImpliedRow() {
        if (!grids_.back().impliedRow) return;
        --depth_;
        grids_.back().impliedRow = false;
    }
    // The end of an element the writer wrote.
    void Close(const QByteArray& tag) {
        if (OneOf(tag, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "li"})) blocks_.EndBlock();
        else if (tag == "ul" || tag == "ol") blocks_.CloseList();
        else if (tag == "table") blocks_.CloseTable();
        else if (IsCell(tag)) blocks_.CloseCell();
    }
    long long TableWork() const {
        long long work = closedTableWork_;
        for (std::size_t level = 0; level < grids_.size(); ++level) work += grids_[level].Cells() << level;
        return work;
    }
    void Count(long long elements) {
        elements_ += elements;
        if (elements_ > kMaxPageElements) beyond = true;
    }
    void Write(Open& open, const QByteArray& tag) {
        Count(1);
        if (++depth_ > kMaxPageNesting) beyond = true;
        open.tag = tag;
    }
    void AddLines(long long lines) {
        lines_ += lines;
        if (lines_ > kMaxPageLines) beyond = true;
    }
    // The open line ends: it counts its characters' lines.
    void EndLine() {
        const long long perLine = tables_ > 0 ? 1 : kCharactersPerLine;
        AddLines(1 + text_.Characters() * heading_ / perLine);
        text_.StartLine();
    }
    // A line break where a block of the page that is not written began or ended.
    void BreakLine() {
        if (context_ != Context::Flow || text_.Characters() == 0) return;
        Count(1);
        blocks_.LineBreak();
        EndLine();
    }
    void Picture(const xmlNode* node) {
        if (context_ != Context::Flow) return;
        Count(1);
        const QString source = Attribute(node, "src").trimmed();
        const auto found = pictures_.find(source);
        const bool own = found != pictures_.end() && found->second.isValid() && !found->second.isEmpty();
        const QSize natural = own ? found->second : QSize(1, 1);
        long long width = Number(Attribute(node, "width"));
        long long height = Number(Attribute(node, "height"));
        if (width <= 0 && height <= 0) {
            width = natural.width();
            height = natural.height();
        } else if (height <= 0) {
            height = width * natural.height() / natural.width();
        } else if (width <= 0) {
            width = height * natural.width() / natural.height();
        }
        width = Clamped(width, 1, kMaxPagePictureSide);
        height = Clamped(height, 1, kMaxPagePictureSide);
        AddLines(height / kPicturePixelsPerLine + 1);
        blocks_.Picture(own ? source : QString::fromLatin1(kPagePlaceholderName), width, height);
    }

    Out& blocks_;
    const std::map<QString, QSize>& pictures_;
    TextRun<Out> text_;
    std::vector<Open> open_;
    std::vector<QTextCharFormat> formats_;  // of the text, by the elements open
    std::vector<TableGrid> grids_;          // of the open tables, the outermost first
    long long closedTableWork_ = 0;         // of the tables already closed
    std::vector<int> listItems_;            // of the open lists
    Context context_ = Context::Flow;
    bool paragraph_ = false;  // inside a written paragraph or heading
    int heading_ = 1;         // lines a line of text counts for (a large heading two)
    bool link_ = false;
    int depth_ = 0;
    int lists_ = 0;
    int tables_ = 0;
    long long elements_ = 0;
    long long lines_ = 0;
};

// The page's plain text: its words, each block on a line of its own, a blank between cells; it
// ends after kMaxPageLines lines.
class PlainWriter {
public:
    explicit PlainWriter(Blocks& blocks) : blocks_(blocks), text_(blocks) {}

    bool Enter(const xmlNode* node) {
        if (full_ || blocks_.stopped()) return false;
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content) text_.Append(QString::fromUtf8(reinterpret_cast<const char*>(node->content)));
            return false;
        }
        if (node->type != XML_ELEMENT_NODE) return false;
        const QByteArray name = NameOf(node);
        if (IsHidden(name)) return false;
        const bool block = IsBlock(name);
        if (block) EndLine();
        else if (IsCell(name)) text_.Blank();
        ends_.push_back(block);
        return true;
    }
    void Leave() {
        if (ends_.back()) EndLine();
        ends_.pop_back();
    }
    void EndLine() {
        if (!blocks_.HasText()) return;
        blocks_.EndBlock();
        text_.StartLine();
        if (++lines_ >= kMaxPageLines) full_ = true;
    }

private:
    Blocks& blocks_;
    TextRun<Blocks> text_;
    std::vector<bool> ends_;
    long long lines_ = 0;
    bool full_ = false;
};

// Markup that no parser read, as plain text: its first kMaxPageLines lines, their runs broken.
void WriteUnreadMarkup(Blocks& blocks, const QString& html) {
    TextRun<Blocks> text(blocks);
    long long lines = 0;
    for (const QStringView line : QStringView(html).split(u'\n')) {
        if (lines++ == kMaxPageLines || blocks.stopped()) break;
        blocks.StartBlock({});
        text.StartLine();
        text.Append(line);
    }
}

}  // namespace

PageShown WritePage(QTextDocument& document, const QString& html, const PageBudget& budget, const PageWriting& how) {
    document.setUndoRedoEnabled(false);
    const PageParser parser = LoadPageParser();
    if (!parser.functions) {
        Blocks blocks(document, budget);
        WriteUnreadMarkup(blocks, html);
        blocks.Finish(blocks.stopped(), how.cutLine);
        return {true, blocks.stopped()};
    }
    PageTrees read(*parser.functions);
    const QByteArray bytes = html.toUtf8();
    ReadPageTrees(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), budget, read);
    if (read.trees.empty()) {
        Blocks blocks(document, budget);
        blocks.Finish(read.cut, how.cutLine);
        return {true, read.cut};
    }
    // What follows a place where the parser stopped at its depth limit is shown as plain text.
    auto writeRest = [&](Blocks& blocks, std::size_t from) {
        PlainWriter plain(blocks);
        for (std::size_t tree = from; tree < read.trees.size(); ++tree) {
            Walk(read.trees[tree], plain);
            plain.EndLine();
        }
    };
    bool plain = how.plainOnly;
    if (!plain) {
        NoBlocks none;
        RichWriter<NoBlocks> bounds(none, how.pictures);
        Walk(read.trees.front(), bounds);
        bounds.Finish();
        plain = bounds.beyond;
    }
    if (!plain) {
        Blocks blocks(document, budget);
        RichWriter<Blocks> rich(blocks, how.pictures);
        Walk(read.trees.front(), rich);
        rich.Finish();
        writeRest(blocks, 1);
        const bool cut = read.cut || blocks.stopped();
        blocks.Finish(cut, how.cutLine);
        return {false, cut};
    }
    Blocks blocks(document, budget);
    writeRest(blocks, 0);
    const bool cut = read.cut || blocks.stopped();
    blocks.Finish(cut, how.cutLine);
    return {true, cut};
}

bool WritePlainText(QTextDocument& document, const QString& text, const PageBudget& budget, const QString& cutLine) {
    document.setUndoRedoEnabled(false);
    Blocks blocks(document, budget);
    TextRun<Blocks> run(blocks);
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (blocks.stopped()) break;
        blocks.StartBlock({});
        run.StartLine();
        run.Append(line);
    }
    blocks.Finish(blocks.stopped(), cutLine);
    return blocks.stopped();
}

void CutPage(QTextDocument& document, const QTextBlock& from, const QString& cutLine) {
    QTextCursor cursor(from);
    // One edit, and no move by layout: a cursor that moves outside an edit, or by a movement of
    // its own, lays out the text it passes, which is what the cut leaves out.
    cursor.beginEditBlock();
    if (QTextFrame* frame = cursor.currentFrame(); frame && frame != document.rootFrame()) {
        while (frame->parentFrame() && frame->parentFrame() != document.rootFrame()) frame = frame->parentFrame();
        cursor.setPosition(frame->firstPosition() - 1);
    }
    cursor.setPosition(document.characterCount() - 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    Blocks::WriteCutLine(cursor, cutLine);
    cursor.endEditBlock();
}

}  // namespace kestrune
