/*
 * Finds the named objects of a widget tree that carry translatable texts, and reads and writes
 * those texts as lists of lines. OwnComponents walks the children below a root. It skips separate
 * windows and runtime-flagged items, lists a frame without entering it, and treats a menu through
 * its actions. ReadComponentTexts answers a hint and a text line list for each object, choosing
 * the text by kind: memo, combo items, list items, table keys or caption. SetComponentText writes
 * one of the two back, testing the kinds in nearly the same order, so a line list read from a
 * component has the shape its writer expects.
 */
#include "language/Components.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include "language/ClickMemo.h"
#include "language/TUFrame.h"

namespace kestrune {

namespace {

QStringList SplitText(const QString& text) {
    // Empty text gives no lines rather than one empty line; SetComponentText ignores an empty
    // list, so an empty text is never written back. "x\n" gives {"x", ""}.
    if (text.isEmpty()) return {};
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    return plain.split(QLatin1Char('\n'));
}

QString JoinLines(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

// The tab widget whose page this widget is, or nullptr.
QTabWidget* TabWidgetOfPage(QWidget* widget) {
    auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    // A tab page's parent is the QStackedWidget inside the QTabWidget. The indexOf test rejects
    // other widgets of a stacked widget that happens to sit in a tab widget.
    return tabs && tabs->indexOf(widget) >= 0 ? tabs : nullptr;
}

// A flag that the program sets as a dynamic property. Asked for every component of a walk, so
// the object's own list of dynamic properties is looked at first: most objects have none, and
// QObject::property(name) would search the class's static properties by name before it.
bool DynamicFlag(const QObject* object, const char* name) {
    const QList<QByteArray> names = object->dynamicPropertyNames();
    if (names.isEmpty() || !names.contains(QByteArrayView(name))) return false;
    return object->property(name).toBool();
}

bool IsCheckList(const QListWidget* list) {
    // A list counts as a check list when it is flagged, or when any item is user-checkable. An
    // empty list without the flag is not one.
    if (DynamicFlag(list, kCheckListProperty)) return true;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->flags() & Qt::ItemIsUserCheckable) return true;
    }
    return false;
}

bool IsComponentObject(const QObject* object) {
    if (!qobject_cast<const QWidget*>(object) && !qobject_cast<const QAction*>(object)) return false;
    if (qobject_cast<const QMenu*>(object)) return false;  // its menu action stands for it
    const QString name = object->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

void Collect(QObject* parent, std::vector<QObject*>& out) {
    for (QObject* child : parent->children()) {
        // The flagged child's whole subtree is left out, because the skip comes before the
        // recursion.
        if (DynamicFlag(child, kRuntimeItemProperty)) continue;
        if (auto* widget = qobject_cast<QWidget*>(child);
            widget && widget->isWindow() && !qobject_cast<QMenu*>(widget)) {
            continue;  // a window of its own
        }
        if (IsComponentObject(child)) out.push_back(child);
        // A frame is listed itself, but its children are not; OwnComponents called on the frame
        // lists them.
        if (!IsFrame(child)) Collect(child, out);
    }
}

// Caption or text, for the kinds that have one; null when the component has none.
QString ReadCaption(QObject* component) {
    if (auto* label = qobject_cast<QLabel*>(component)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(component)) return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(component)) return group->title();
    if (auto* action = qobject_cast<QAction*>(component)) return action->text();
    if (auto* edit = qobject_cast<QLineEdit*>(component)) return edit->text();
    // Reached only for a combo box without items, since ReadComponentTexts reads the items of a
    // non-empty one itself.
    if (auto* combo = qobject_cast<QComboBox*>(component)) return combo->currentText();
    if (auto* widget = qobject_cast<QWidget*>(component)) {
        if (QTabWidget* tabs = TabWidgetOfPage(widget)) return tabs->tabText(tabs->indexOf(widget));
    }
    return {};
}

// Answers false, and writes nothing, when the component is none of these kinds. A combo box has no
// branch here.
bool WriteCaption(QObject* component, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(component)) label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(component)) button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(component)) group->setTitle(text);
    else if (auto* action = qobject_cast<QAction*>(component)) action->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(component)) edit->setText(text);
    else if (auto* widget = qobject_cast<QWidget*>(component); widget && TabWidgetOfPage(widget)) {
        QTabWidget* tabs = TabWidgetOfPage(widget);
        tabs->setTabText(tabs->indexOf(widget), text);
    } else {
        return false;
    }
    return true;
}

QString ReadHint(QObject* component) {
    if (auto* action = qobject_cast<QAction*>(component)) {
        // An action without a tool tip of its own answers its text without "..." and mnemonics.
        QString stripped = action->text();
        stripped.remove(QLatin1String("..."));
        stripped.remove(QLatin1Char('&'));
        stripped = stripped.trimmed();
        // An action without text falls back to its icon text, which is then what the tooltip is
        // compared with.
        if (action->text().isEmpty()) stripped = action->iconText();
        return action->toolTip() == stripped ? QString() : action->toolTip();
    }
    if (auto* widget = qobject_cast<QWidget*>(component)) return widget->toolTip();
    return {};
}

void WriteHint(QObject* component, const QString& hint) {
    if (auto* action = qobject_cast<QAction*>(component)) action->setToolTip(hint);
    else if (auto* widget = qobject_cast<QWidget*>(component)) widget->setToolTip(hint);
}

QString PlainText(QObject* component, bool* isMemo) {
    *isMemo = true;
    if (auto* memo = qobject_cast<TClickMemo*>(component)) return JoinLines(memo->Lines());
    if (auto* memo = qobject_cast<QPlainTextEdit*>(component)) return memo->toPlainText();
    if (auto* memo = qobject_cast<QTextEdit*>(component)) return memo->toPlainText();
    *isMemo = false;
    return {};
}

}  // namespace

bool IsFrame(const QObject* object) {
    return qobject_cast<const TUFrame*>(object) || DynamicFlag(object, kFrameProperty);
}

std::vector<QObject*> OwnComponents(QWidget* root) {
    std::vector<QObject*> components;
    if (root) Collect(root, components);
    return components;
}

ComponentTexts ReadComponentTexts(QObject* component) {
    ComponentTexts texts;
    // The hint is read for every kind, including those that have no text.
    texts.hint = SplitText(ReadHint(component));
    bool isMemo = false;
    const QString memoText = PlainText(component, &isMemo);
    if (isMemo) {
        texts.text = SplitText(memoText);
    } else if (auto* combo = qobject_cast<QComboBox*>(component); combo && combo->count() > 0) {
        for (int i = 0; i < combo->count(); ++i) texts.text << combo->itemText(i);
    } else if (auto* list = qobject_cast<QListWidget*>(component)) {
        for (int i = 0; i < list->count(); ++i) texts.text << list->item(i)->text();
    } else if (auto* table = qobject_cast<QTableWidget*>(component)) {
        const QTableWidgetItem* title = table->horizontalHeaderItem(0);
        // A missing header or key cell still adds an empty line, so line n+1 stays the key of row
        // n. A table with 3 rows gives 4 lines.
        texts.text << (title ? title->text() : QString());
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem* key = table->item(row, 0);
            texts.text << (key ? key->text() : QString());
        }
    } else {
        texts.text = SplitText(ReadCaption(component));
    }
    return texts;
}

void SetComponentText(QObject* component, bool hint, const QStringList& lines) {
    // An empty list leaves the component as it is, for the hint and for the text.
    if (lines.isEmpty()) return;
    if (hint) {
        WriteHint(component, JoinLines(lines));
        return;
    }
    if (auto* memo = qobject_cast<TClickMemo*>(component)) {
        memo->SetLines(lines);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(component)) {
        memo->setPlainText(JoinLines(lines));
    } else if (auto* memo = qobject_cast<QTextEdit*>(component)) {
        memo->setPlainText(JoinLines(lines));
    } else if (auto* combo = qobject_cast<QComboBox*>(component)) {
        // The items are rebuilt; the selected index stays, or none when the list got shorter.
        const QSignalBlocker blocker(combo);
        // Signals are blocked, so no index-change handler runs during the rebuild. With index 4
        // selected and 3 new lines, the index becomes -1.
        const int selected = combo->currentIndex();
        combo->clear();
        combo->addItems(lines);
        combo->setCurrentIndex(selected < combo->count() ? selected : -1);
    } else if (auto* list = qobject_cast<QListWidget*>(component)) {
        const QSignalBlocker blocker(list);
        if (IsCheckList(list)) {
            // In place, so that the check marks stay; lines beyond the items are ignored.
            const int current = list->currentRow();
            // With 5 items and 3 lines, the first 3 items get new text and the last 2 keep their
            // old text.
            for (int i = 0; i < list->count() && i < lines.size(); ++i) list->item(i)->setText(lines[i]);
            list->setCurrentRow(current);
        } else {
            // A list that is not a check list is rebuilt from the lines, so its items are
            // replaced.
            list->clear();
            list->addItems(lines);
        }
    } else if (auto* table = qobject_cast<QTableWidget*>(component)) {
        // The first line stands for the title row; the following ones are the keys of the rows.
        // The values (second column) are never touched.
        const QSignalBlocker blocker(table);
        for (int row = 0; row < table->rowCount() && row + 1 < lines.size(); ++row) {
            if (QTableWidgetItem* key = table->item(row, 0)) key->setText(lines[row + 1]);
            else table->setItem(row, 0, new QTableWidgetItem(lines[row + 1]));
        }
    } else {
        // A combo box never reaches this line: even an empty one, whose caption was read, gets the
        // lines as items above.
        WriteCaption(component, JoinLines(lines));
    }
}

}  // namespace kestrune
