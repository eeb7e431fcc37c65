/*
 * Shows the add-on window: a tree of the entries the accepted add-on list offers, the details and
 * description of the chosen entry, and the settings of the automatic add-on check. FormCreate sets
 * AddonWindowShown and ShownAddonWindow; closeEvent clears the first, and the destructor clears
 * both while this window is the one registered. AddonWindowLoading keeps tree clicks out while
 * FormCreate fills the controls. Button2 starts a check and stays disabled until CheckEndChecked,
 * Button3 stores the settings and closes, Button4 closes without storing them.
 */
#include "checks/UFormAutoComponents.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include "checks/AddonCheck.h"
#include "checks/AddonList.h"
#include "checks/AgentResults.h"
#include "foundation/DueTest.h"
#include "foundation/PageBudget.h"
#include "foundation/PageWriter.h"
#include "foundation/ShellOpen.h"
#include "foundation/core/Guard.h"
#include "foundation/core/Placeholders.h"
#include "foundation/core/ProgramValues.h"
#include "language/LangProcessor.h"
#include "language/UFrameHlpBtn.h"
#include "platform/AsciiText.h"
#include "ui_UFormAutoComponents.h"

namespace kestrune {

namespace {

// True while FormCreate builds the tree and sets the controls; NTCTreeView1Click returns at once
// while it holds.
bool AddonWindowLoading = false;

const ProgramValues addonWindowValues([] { AddonWindowLoading = false; });

QString Qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TUFormAutoComponents::TUFormAutoComponents(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::TUFormAutoComponents>()) {
    ui_->setupUi(this);
    // The window is deleted once it has closed, which runs the destructor's clearing.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* help = new TUFrameHlpBtn(this);
    help->setObjectName("UFrameHlpBtn1");
    // The help frame is placed in code at the foot of the 528-high window.
    help->move(4, 498);
    helpFrame_ = help;
    QPalette sky = ui_->NTCPanel1->palette();
    sky.setColor(QPalette::Window, QColor(166, 202, 240));
    ui_->NTCPanel1->setPalette(sky);
    connect(ui_->NTCTreeView1, &QTreeWidget::itemClicked, this, [this] { NTCTreeView1Click(); });
    // currentIndexChanged fires also for the setCurrentIndex in FormCreate; Button1 is off then,
    // so NTCComboBox1Change returns early.
    connect(ui_->NTCComboBox1, &QComboBox::currentIndexChanged, this, [this] { NTCComboBox1Change(); });
    connect(ui_->Button1, &QPushButton::clicked, this, &TUFormAutoComponents::Button1Click);
    connect(ui_->CheckBox7, &QCheckBox::clicked, this, &TUFormAutoComponents::CheckBox7Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &TUFormAutoComponents::Button2Click);
    connect(ui_->Button3, &QPushButton::clicked, this, &TUFormAutoComponents::Button3Click);
    connect(ui_->Button4, &QPushButton::clicked, this, &TUFormAutoComponents::Button4Click);
    if (help->BitBtn1)
        connect(help->BitBtn1, &QPushButton::clicked, this, &TUFormAutoComponents::UFrameHlpBtn1BitBtn1Click);
    // Centred only after FormCreate has fixed the size, so rect() is the final one.
    FormCreate();
    KeepAboveOpenModalWindow(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TUFormAutoComponents::~TUFormAutoComponents() {
    // Only the window that registered itself clears the registration.
    if (ShownAddonWindow == this) {
        AddonWindowShown = false;
        ShownAddonWindow = nullptr;
    }
}

void TUFormAutoComponents::FormCreate() {
    Guard("UAC.002-01", [&] {
        // 447 wide and 528 high: the designed width, the designed height less the space it gives up.
        setFixedSize(447, 528);
        // The window counts as open before a waiting list is accepted, so the acceptance refreshes
        // it and tells of the list with a plain notice instead of asking to open this very window.
        AddonWindowShown = true;
        ShownAddonWindow = this;
        CaptureFormTexts(0, this);
        TranslateForm(0, this);
        CheckNewFile();
        NullText();
        // The scope guard also clears the flag if the lambda leaves early; the explicit clear
        // below ends loading before the status is set.
        AddonWindowLoading = true;
        const auto loaded = qScopeGuard([] { AddonWindowLoading = false; });
        const std::string language = platform::AsciiLower(CurrentLanguage);
        if (language == "russian" || language == "english") {
            ui_->NTCLabel3->hide();
            ui_->NTCComboBox1->hide();
            // Entry 0 shows the English texts and links, entry 1 the Russian ones; with the combo
            // hidden it follows the program's language.
            ui_->NTCComboBox1->setCurrentIndex(language == "english" ? 0 : 1);
        }
        CreateTreeView();
        if (const auto& services = CurrentAddonWindowServices(); services.setupHelpFrame)
            services.setupHelpFrame(helpFrame_, this);
        ui_->CheckBox7->setChecked(AddonCheckEnabled);
        ui_->CheckBox1->setChecked(AddonCheckOnlineOnly);
        ui_->NTCComboBox4->setCurrentIndex(AddonIntervalIndex);
        // Applies the loaded CheckBox7 state to the controls that depend on it.
        CheckBox7Click();
        AddonWindowLoading = false;
        ChangeStatus(1);
        // A running TimerUCAC at 500 ms opens the window as Button2Click leaves it during a check:
        // Button2 off, status mode 0.
        if (TimerUCAC && TimerUCAC->isActive() && TimerUCAC->interval() == 500) {
            ui_->Button2->setEnabled(false);
            ChangeStatus(0);
        }
    });
}

void TUFormAutoComponents::CreateTreeView() {
    Guard("UAC.006-01", [&] {
        QTreeWidget* tree = ui_->NTCTreeView1;
        tree->setUpdatesEnabled(false);
        // Runs on every way out, the early return included, so the tree never stays frozen.
        const auto resume = qScopeGuard([tree] {
            tree->setUpdatesEnabled(true);
            tree->expandAll();
        });
        tree->clear();
        const AgentResultText accepted = ReadAcceptedAddonList();
        ui_->Label11->hide();
        // Label10 stands in for the tree when no accepted list can be read.
        if (!accepted.read()) {
            tree->hide();
            ui_->Label10->show();
            return;
        }
        tree->show();
        ui_->Label10->hide();
        const AddonTree offered = BuildAddonTree(ListEntries(accepted.text), InstalledAddonList());
        for (const AddonTree::Branch& branch : offered.branches) {
            auto* node =
                new QTreeWidgetItem(tree, {branch.kind == "Add" ? ui_->Label8->text() : ui_->Label8->toolTip()});
            for (const std::string& name : branch.entries) new QTreeWidgetItem(node, {Qt(name)});
        }
        // Label11 stands in for the tree when the list is read but offers nothing.
        if (offered.offered == 0) {
            tree->hide();
            ui_->Label11->show();
        }
    });
}

void TUFormAutoComponents::NullText() {
    Guard("UAC.008-01", [&] {
        for (QLineEdit* edit : {ui_->NTCLabeledEdit4, ui_->NTCLabeledEdit1, ui_->NTCLabeledEdit2, ui_->NTCLabeledEdit3})
            edit->clear();
        // Label9's text fills the memo; a disabled Button1 also marks that no entry is shown.
        ui_->NTCMemo1->setPlainText(ui_->Label9->text());
        ui_->Button1->setEnabled(false);
    });
}

void TUFormAutoComponents::NTCTreeView1Click() {
    Guard("UAC.007-01", [&] {
        QTreeWidgetItem* node = ui_->NTCTreeView1->currentItem();
        if (AddonWindowLoading || !node) return;
        // A branch caption (a node with children or without a parent) clears the details instead
        // of showing any.
        if (node->childCount() > 0 || !node->parent()) {
            NullText();
            return;
        }
        // Clicking the entry already shown does nothing; any other entry rereads the accepted list
        // from disk.
        if (node->text(0) == ui_->NTCLabeledEdit4->text()) return;
        const AgentResultText accepted = ReadAcceptedAddonList();
        if (!accepted.read()) return;
        const AddonEntry entry = ListEntry(accepted.text, node->text(0).toStdString());
        ui_->NTCLabeledEdit4->setText(node->text(0));
        ui_->NTCLabeledEdit3->setText(Qt(entry.size));
        ui_->NTCLabeledEdit2->setText(Qt(entry.date));
        ui_->NTCLabeledEdit1->setText(Qt(entry.version));
        // NTCText holds both languages, English in the text and Russian in the tooltip, so
        // NTCComboBox1Change can switch without reading the list.
        ui_->NTCText->setText(Qt(entry.englishText));
        ui_->NTCText->setToolTip(Qt(entry.russianText));
        ShowDescription(ui_->NTCComboBox1->currentIndex() == 0 ? Qt(entry.englishText) : Qt(entry.russianText));
        // The link label is the other way round: Russian in the text, English in the tooltip.
        ui_->NTCURL->setText(Qt(entry.russianLink));
        ui_->NTCURL->setToolTip(Qt(entry.englishLink));
        ui_->Button1->setEnabled(true);
    });
}

void TUFormAutoComponents::NTCComboBox1Change() {
    Guard("UAC.010-01", [&] {
        // Button1 enabled means an entry is shown; otherwise there is no description to switch.
        if (!ui_->Button1->isEnabled()) return;
        ShowDescription(ui_->NTCComboBox1->currentIndex() == 0 ? ui_->NTCText->text() : ui_->NTCText->toolTip());
    });
}

void TUFormAutoComponents::ShowDescription(const QString& text) {
    // Texts from the network are plain text, never markup, written under the caps and the budget
    // of a message page (a word of a megabyte, a run of combining marks), into a document the memo
    // is given once it is written: the memo lays out only the lines it shows.
    auto* document = new QTextDocument(ui_->NTCMemo1);
    document->setDefaultFont(ui_->NTCMemo1->font());
    const PageBudget budget;
    WritePlainText(*document, text, budget, ui_->Label12->text());
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    // The memo deletes the document it had when that was its own.
    ui_->NTCMemo1->setDocument(document);
}

void TUFormAutoComponents::Button1Click() {
    Guard("UAC.009-01", [&] {
        // Entry 0 takes the English link from the tooltip, entry 1 the Russian one from the text;
        // the window stays open.
        const QString page = ui_->NTCComboBox1->currentIndex() == 0 ? ui_->NTCURL->toolTip() : ui_->NTCURL->text();
        // An address from the list opens only as a web or mail page, never as a file; a refusal is
        // no failure of the program.
        OpenPageLink(page.toStdString());
    });
}

void TUFormAutoComponents::CheckBox7Click() {
    Guard("UAC.013-01", [&] {
        const bool on = ui_->CheckBox7->isChecked();
        // Interval and online-only can be changed only while the automatic check is on.
        ui_->NTCComboBox4->setEnabled(on);
        ui_->CheckBox1->setEnabled(on);
        ChangeStatus(1);
    });
}

void TUFormAutoComponents::Button2Click() {
    Guard("UAC.015-01", [&] {
        ChangeStatus(0);
        // Button2 stays off until CheckEndChecked turns it back on.
        ui_->Button2->setEnabled(false);
        LaunchCheckUAC(true);
    });
}

void TUFormAutoComponents::Button3Click() {
    Guard("UAC.004-01", [&] {
        // The globals take the window's choices before SaveSettingsUAC writes them.
        AddonCheckEnabled = ui_->CheckBox7->isChecked();
        AddonCheckOnlineOnly = ui_->CheckBox1->isChecked();
        AddonIntervalIndex = ui_->NTCComboBox4->currentIndex();
        SaveSettingsUAC();
        close();
    });
}

void TUFormAutoComponents::Button4Click() {
    // Closes without touching the globals, so changes made in the window are dropped.
    Guard("UAC.005-01", [&] { close(); });
}

void TUFormAutoComponents::UFrameHlpBtn1BitBtn1Click() {
    Guard("UAC.001-01", [&] { focusNextChild(); });
}

void TUFormAutoComponents::closeEvent(QCloseEvent* event) {
    // closed_ makes the flag clearing and the help-menu refresh run once, however many close
    // events arrive.
    if (!closed_) {
        closed_ = true;
        Guard("UAC.003-01", [&] {
            AddonWindowShown = false;
            if (const auto& services = CurrentAddonWindowServices(); services.refreshHelpMenu)
                services.refreshHelpMenu(this);
        });
    }
    event->accept();
}

void TUFormAutoComponents::ChangeStatus(int mode) {
    Guard("UAC.017-01", [&] {
        QString text;
        switch (AddonStatusFor(mode, ui_->CheckBox7->isChecked())) {
            case AddonStatus::NoAgent: text = ui_->StatusAU1->text(); break;
            case AddonStatus::Checking: text = ui_->StatusAU1->toolTip(); break;
            case AddonStatus::LastCheck: {
                std::string date = LastCheckDateText(kAddonPrefix);
                // No recorded date: Label9's tooltip fills the %s instead.
                if (date.empty()) date = ui_->Label9->toolTip().toStdString();
                text = Qt(FillPlaceholders(ui_->StatusAU6->toolTip().toStdString(), {date}, "s"));
                break;
            }
            case AddonStatus::Off: text = ui_->StatusAU6->text(); break;
        }
        // FitStatusLine measures the text with this leading blank.
        ui_->NTCPanel2->setText(" " + text);
        FitStatusLine();
    });
}

void TUFormAutoComponents::FitStatusLine() {
    // The line has the window's width; a text longer than that (the date, a translation) is shown
    // whole in a smaller font rather than cut off.
    QLabel* line = ui_->NTCPanel2;
    // Starting again from the window's font each time lets a shorter text get its full size back.
    QFont font = this->font();
    const int room = line->contentsRect().width() - 2 * line->margin();
    // Steps down by 0.5 pt to the first size that fits; if nothing fits, starting from 9 pt, the
    // last size tried is 5.5 pt. A font set in pixels has pointSizeF -1, so the loop does not run.
    for (qreal size = font.pointSizeF(); size > 5; size -= 0.5) {
        font.setPointSizeF(size);
        if (QFontMetrics(font).horizontalAdvance(line->text()) <= room) break;
    }
    line->setFont(font);
}

void TUFormAutoComponents::CheckEndChecked() {
    Guard("UAC.016-01", [&] {
        // Undoes what Button2Click set when the check began.
        ui_->Button2->setEnabled(true);
        ChangeStatus(1);
    });
}

}  // namespace kestrune
