#pragma once
// Shared pieces of the cell tests: a page of cells shown in a stack of its own, a controller
// whose requests are recorded instead of sent, a clock the test moves, and the answer to
// "Are you sure?".

#include "Clock.h"
#include "PageTestUtil.h"
#include "Dialogs.h"
#include "DomusController.h"
#include "LocalImage.h"
#include "ValueStore.h"
#include "ThovraListPage.h"
#include "ThovraPageComponent.h"
#include "ThovraPageController.h"
#include "ThovraPages.h"
#include "hDesign.h"
#include "hovraBase.h"
#include "hovraCells.h"
#include "hovraLang.h"

#include <QDir>
#include "hovraCellParts.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// One value write as the device would read it: "group eis value" for group sends,
// "cid:<id> <type> <value>" for component-id sends; a multi-send gives one entry per line
// with "+" in front of every entry after the first.
inline QStringList sendsOf(const ThovraRequest *r)
{
    QStringList out;
    if (!r->postbody || (r->postcom != QLatin1String("/iphone/send") && r->postcom != QLatin1String("/iphone/msend")))
        return out;
    const QStringList lines = r->postbody->first().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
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
    if (r->postcom == QLatin1String("/iphone/msend"))
        for (int i = 1; i < out.size(); ++i)
            out[i].prepend(QLatin1Char('+'));
    return out;
}

class TControlCellFixture : public TPageTestEnv
{
public:
    void setUp(int design = 0, int scheme = 1)
    {
        loadLanguage(QStringLiteral("en"));
        registerCells();
        // Addresses a cell opens are recorded by the tests, never handed to a real browser.
        cellHooks().openUrl = [](const QUrl &) {};
        // Values of earlier cases stay out of this one.
        removeAccountValues(ThovraPageComponent::accountNumber());
        sends.clear();
        requests.clear();
        setUpEnv(
            [this](ThovraRequest *r) {
                requests << r->postcom + QLatin1Char(' ') + (r->postbody ? r->postbody->first() : QString());
                sends << sendsOf(r);
            },
            design, scheme);
        useTestClock();
        answer = true;
        questions = 0;
        dialogHooks().okCancel = [this](const QString &, const QString &) {
            ++questions;
            return answer;
        };
    }
    void tearDown() { tearDownEnv(); }
    // A page with these cells in a window of that size; the page's start (which counts as a
    // scroll) is behind it.
    ThovraListPage *showPage(std::vector<std::unique_ptr<ThovraPageComponent>> cells, QSize size = {480, 640})
    {
        return showCellPage(m_window, m_root, QStringLiteral("Living"), std::move(cells), size, now);
    }
    template<typename T>
    T *cellAt(ThovraListPage *p, int i) const
    {
        // Design one starts its page with a spacer.
        const int offset = hDesign::getDesignType() == 1 ? 1 : 0;
        return dynamic_cast<T *>(p->cells.at(size_t(i + offset)));
    }
    static std::unique_ptr<ThovraPageComponent> node(const QString &type, const QString &name,
                                                     const QString &statusgroup, const QString &sendgroup,
                                                     const QString &extra)
    {
        return ThovraPageComponent::make(type, name, statusgroup, sendgroup, QString(), extra);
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
