// Any bytes as a message page, through the whole path the message window takes: read and written
// under the page's budget, laid out at the pane's width under the rest of it, the first screen
// painted. A page that costs is a failure, not only one that hangs: the fuzzer measures the CPU
// time of each input and aborts on one that took more than twice the page's budget each of three
// times it was shown (libFuzzer's -timeout counts whole seconds of wall time). The laid-out page
// is never taller than Qt's layout can take.
#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "foundation/PageBudget.h"
#include "foundation/SafePageDocument.h"
#include "platform/Clock.h"

namespace {

// The message window's page pane, less its scroll bar.
constexpr int kPaneWidth = 640;
constexpr int kPaneHeight = 384;
// What one step past the budget may still take (a tag, a block, a table), with room for the
// sanitizers' own cost.
constexpr double kMostSeconds = 2 * kestrune::kPageBudgetSeconds;

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void Show(const QString& page) {
    kestrune::SafePageDocument document;
    document.SetPage(page, {{"file:///logo.gif", QByteArray()}}, false, "The rest of the message is not shown.");
    document.setTextWidth(kPaneWidth);
    document.LayOut();
    const QSizeF laidOut = document.documentLayout()->documentSize();
    Check(laidOut.height() < (1 << 23), "the page is taller than Qt's layout can take");
    // The pane's first screen, as the window paints it.
    QImage screen(kPaneWidth, kPaneHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&screen);
    document.drawContents(&painter, QRectF(0, 0, kPaneWidth, kPaneHeight));
}

// The CPU time of one showing of the page.
double ShowingSeconds(const QString& page) {
    const double start = platform::ThreadCpuSeconds();
    Show(page);
    return platform::ThreadCpuSeconds() - start;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    // The first page of a run loads the parser and the fonts; no input pays for that.
    Show("<p>a <b>b</b> <i>c</i></p>");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    double spent = ShowingSeconds(page);
    // A loaded machine stretches the CPU time of the same work (other threads on the same core,
    // cold caches), the more so in this instrumented build: a page is slow only when it is slow
    // every time.
    for (int again = 0; again < 2 && spent > kMostSeconds; ++again) {
        std::fprintf(stderr, "the page took %.2f s of CPU; shown again\n", spent);
        spent = std::min(spent, ShowingSeconds(page));
    }
    if (spent > kMostSeconds) std::fprintf(stderr, "the page took %.2f s of CPU at the least\n", spent);
    Check(spent <= kMostSeconds, "a page took more than twice its budget, every time it was shown");
    return 0;
}
