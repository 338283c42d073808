#pragma once
// What the window-level tests share: a main window with the real pages, without searching the
// network for devices or asking the maker's cloud for news, shown and exposed; and bringing its
// account online against the stand-in device.

#include "Controller.h"
#include "Dialogs.h"
#include "LayoutFactory.h"
#include "MainWindow.h"
#include "Layout.h"
#include "Painted.h"

#include <QSize>
#include <QTest>

// Answers the window's questions in the test's place: warnings and questions are recorded and
// every question gets `answer`. The window installs its own popups as the dialogs when it is
// made, so install this after the window.
struct DialogAnswers
{
    QStringList warnings;
    QStringList questions;
    bool answer = true;

    void install()
    {
        dialogHooks().ok = [this](const QString &, const QString &text) { warnings << text; };
        const auto ask = [this](const QString &, const QString &text, QuestionAnswer reply) {
            questions << text;
            reply(answer);
        };
        dialogHooks().yesNo = ask;
        dialogHooks().okCancel = ask;
    }
    void reset()
    {
        warnings.clear();
        questions.clear();
        answer = true;
    }
};

// The options of a window under test: the pages of the widget layers, nothing that reaches out.
inline MainWindowOptions appTestOptions()
{
    MainWindowOptions options;
    options.search = false;
    options.noticeCheck = false;
    options.layoutFactory = makeLayoutWidget;
    return options;
}

// Resizes and shows the window; false when it never becomes exposed.
inline bool showExposed(MainWindow &window, QSize size)
{
    window.resize(size);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// Makes the controller active and waits until its account is connected (status 4).
inline bool goOnline(Controller &d, int timeoutMs = 10000)
{
    d.setActive(true);
    d.reconnect();
    return QTest::qWaitFor([&d] { return d.currentStatus == 4; }, timeoutMs);
}

// The page numbered page, opened and past its slide, once the layout has it (the start page
// stands in until a configuration has come); none when that does not happen within timeoutMs.
inline PageStack *openLayoutPage(QWidget &window, Controller &d, int page, int timeoutMs = 10000)
{
    Layout *layout = nullptr;
    std::vector<PageComponent *> path;
    const auto hasPage = [&] {
        layout = dynamic_cast<Layout *>(d.layout);
        return layout && layout->mainPageComponent && !(path = layout->mainPageComponent->findPage(page, 0, 15)).empty();
    };
    if (!QTest::qWaitFor(hasPage, timeoutMs) || !QTest::qWaitFor([&] { return pagesSettled(&window); }, timeoutMs))
        return nullptr;
    // A page asked for while the first one still slides in is dropped: asked again until shown.
    PageStack *shown = nullptr;
    const bool opened = QTest::qWaitFor([&] {
        layout->gotoPageNr(page);
        endRunningSlides(&window);
        return (shown = stackShowingPage(&window, path.back())) != nullptr;
    }, timeoutMs);
    return opened ? shown : nullptr;
}
