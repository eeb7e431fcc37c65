#include "foundation/SafePageDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QUrl>
#include <QVariant>

namespace kestrune {
namespace {

// The picture for every address the page names that is not one of its parts: a blank pixel.
const QImage& Placeholder() {
    static const QImage blank = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        return image;
    }();
    return blank;
}

}  // namespace

void SafePageDocument::SetPage(const QString& html, std::map<QString, QByteArray> pictures, bool plainOnly,
                               const QString& cutLine) {
    budget_.emplace();
    pictures_ = std::move(pictures);
    cutLine_ = cutLine;
    laidOut_ = false;
    PageWriting how;
    how.plainOnly = plainOnly;
    how.cutLine = cutLine;
    for (const auto& [name, bytes] : pictures_) {
        QBuffer buffer;
        buffer.setData(bytes);
        how.pictures.emplace(name, QImageReader(&buffer).size());
    }
    clear();
    shown_ = WritePage(*this, html, *budget_, how);
}

void SafePageDocument::ShowIn(QTextEdit* pane) {
    if (pane->document() != this) {
        // A document without a width is laid out whole, every block on one line, by the pane that
        // takes it: at the pane's width first, the pane lays out no more than its first screen.
        setTextWidth(pane->viewport()->width());
        pane->setDocument(this);
    }
    LayOut();
}

void SafePageDocument::LayOut() {
    if (laidOut_ || !budget_) return;
    laidOut_ = true;
    QAbstractTextDocumentLayout* layout = documentLayout();
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        // What the pane laid out for its first screen stays.
        if (block.layout() && block.layout()->lineCount() > 0) continue;
        if (budget_->Spent()) {
            CutPage(*this, block, cutLine_);
            shown_.cut = true;
            break;
        }
        layout->blockBoundingRect(block);
    }
}

QVariant SafePageDocument::loadResource(int type, const QUrl& name) {
    // Never the base class, and never an answer Qt could take for a refusal: it would then read
    // the file the markup names itself, and a pipe or a device in its place would block.
    if (type == QTextDocument::StyleSheetResource) return QString();
    if (type != QTextDocument::ImageResource) return QByteArray();
    const auto found = pictures_.find(name.toString());
    QImage image;
    if (found == pictures_.end() || !image.loadFromData(found->second)) return Placeholder();
    return image;
}

}  // namespace kestrune
