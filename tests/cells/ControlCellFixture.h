#pragma once
// Shared pieces of the cell tests: a page of cells shown in a stack of its own, a controller
// whose requests are recorded instead of sent, a clock the test moves, and the answer to
// "Are you sure?".

#include "Clock.h"
#include "PageTestEnv.h"
#include "Dialogs.h"
#include "Controller.h"
#include "LocalImageCache.h"
#include "ValueStore.h"
#include "ListPage.h"
#include "PageComponent.h"
#include "PageController.h"
#include "PageStack.h"
#include "Design.h"
#include "Helpers.h"
#include "CellKinds.h"
#include "Translator.h"

#include <QDir>
#include "CellValueFormat.h"
#include "DeadlineTimer.h"
#include "OpenTarget.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// One value write as the device would read it: "group eis value" for group sends,
// "cid:<id> <type> <value>" for component-id sends; a multi-send gives one entry per line
// with "+" in front of every entry after the first.
inline QStringList sendsOf(const DeviceRequest *r)
{
    QStringList out;
    if (!r->postBody || (r->postCommand != QLatin1String("/iphone/send") && r->postCommand != QLatin1String("/iphone/msend")))
        return out;
    const QStringList lines = r->postBody->first().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QString group, eis;
    for (const QString &l : lines) {
        if (l.startsWith(QLatin1String("group=")))
            group = l.mid(6);
        else if (l.startsWith(QLatin1String("eis=")))
            eis = l.mid(4);
        else if (l.startsWith(QLatin1String("value=")))
            out << QStringLiteral("%1 %2 %3").arg(group, eis, l.mid(6));
        else if (l.startsWith(QLatin1String("cid="))) {
            const QString cid = l.section(QLatin1Char(','), 0, 0).mid(4);
            const QString type = l.section(QLatin1Char(','), 1, 1).mid(5);
            const QString value = l.section(QStringLiteral(",value="), 1);
            out << QStringLiteral("cid:%1 %2 %3").arg(cid, type, value);
        }
    }
    if (r->postCommand == QLatin1String("/iphone/msend"))
        for (int i = 1; i < out.size(); ++i)
            out[i].prepend(QLatin1Char('+'));
    return out;
}

class ControlCellFixture : public PageTestEnv
{
public:
    void setUp(int design = 0, int scheme = 1)
    {
        loadLanguage(QStringLiteral("en"));
        registerCells();
        // Addresses a cell opens are recorded by the tests, never handed to a real browser.
        cellHooks().openUrl = [](const QUrl &) {};
        // Values of earlier cases stay out of this one.
        removeAccountValues(PageComponent::accountNumber());
        sends.clear();
        requests.clear();
        setUpEnv(
            [this](DeviceRequest *r) {
                requests << r->postCommand + QLatin1Char(' ') + (r->postBody ? r->postBody->first() : QString());
                sends << sendsOf(r);
            },
            design, scheme);
        useTestClock();
        answer = true;
        questions = 0;
        dialogHooks().okCancel = [this](const QString &, const QString &, QuestionAnswer reply) {
            ++questions;
            reply(answer);
        };
    }
    void tearDown() { tearDownEnv(); }
    // A page with these cells in a window of that size; the page's start (which counts as a
    // scroll) is behind it.
    ListPage *showPage(std::vector<std::unique_ptr<PageComponent>> cells, QSize size = {480, 640})
    {
        return showCellPage(m_window, m_root, QStringLiteral("Living"), std::move(cells), size, now);
    }
    template<typename T>
    T *cellAt(ListPage *p, int i) const
    {
        // Design one starts its page with a spacer.
        const int offset = Design::getDesignType() == 1 ? 1 : 0;
        return dynamic_cast<T *>(p->cells.at(size_t(i + offset)));
    }
    static std::unique_ptr<PageComponent> node(const QString &type, const QString &name,
                                                     const QString &statusGroup, const QString &sendGroup,
                                                     const QString &extra)
    {
        return PageComponent::make(type, name, statusGroup, sendGroup, QString(), extra);
    }
    static QString grabDir()
    {
        const QString d = QString::fromUtf8(HOVRA_GRAB_DIR);
        QDir().mkpath(d);
        return d;
    }

    QStringList sends;
    QStringList requests;
    bool answer = true;
    int questions = 0;
};
