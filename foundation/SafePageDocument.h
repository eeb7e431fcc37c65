#pragma once
// A document for pages that come from outside the program (a stored page, a downloaded message):
// it shows their markup but opens nothing the markup names, no local file and no network address.
// Every resource a page names is answered by the document itself: a picture from the parts handed
// to it (by its exact address), any other picture as a blank placeholder, a style sheet as an
// empty one.
//
// A page reaches the document only as WritePage (foundation/PageWriter.h) writes it, within its
// bounds and caps, and its showing is bounded by one budget of CPU time (foundation/PageBudget.h)
// from SetPage to the first paint: the reading, the writing and the layout stop where it is spent,
// and what was built by then is shown with the cut line.

#include <QByteArray>
#include <QString>
#include <QTextDocument>
#include <map>
#include <optional>

#include "foundation/PageBudget.h"
#include "foundation/PageWriter.h"

class QTextEdit;

namespace kestrune {

class SafePageDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit SafePageDocument(QObject* parent = nullptr) : QTextDocument(parent) {}
    // The page and the pictures it may show, by address ("file:///logo.gif"), written under a
    // budget that starts here; plainOnly writes its plain text; cutLine ends a page that was cut.
    void SetPage(const QString& html, std::map<QString, QByteArray> pictures = {}, bool plainOnly = false,
                 const QString& cutLine = {});
    // Gives the pane the page and lays it out (LayOut). The window calls it when the pane's
    // viewport is shown (or first painted): a pane lays out the first screen of its document at
    // every change of its width, and Qt writes into a document that a pane shows many times
    // slower, so the pane is given the page once it is written and has its final width.
    void ShowIn(QTextEdit* pane);
    // Lays the page out at the width it has, under the rest of its budget, cut before the first
    // block that the budget does not reach; once per page.
    void LayOut();
    // What the showing of the page has come to so far.
    const PageShown& Shown() const { return shown_; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::map<QString, QByteArray> pictures_;
    std::optional<PageBudget> budget_;
    QString cutLine_;
    PageShown shown_;
    bool laidOut_ = true;  // no page waits for its layout
};

}  // namespace kestrune
