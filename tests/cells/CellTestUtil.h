#pragma once
// Shared fixture of the cell tests: a private data folder, a controller whose requests are
// recorded instead of sent, the image cache, a fake clock, and a list page with given cells.

#include "Clock.h"
#include "PageTestUtil.h"
#include "Dialogs.h"
#include "DomusController.h"
#include "LocalImage.h"
#include "ThovraBaseCell.h"
#include "ThovraListPage.h"
#include "ThovraPageComponent.h"
#include "ThovraPageController.h"
#include "ThovraPages.h"
#include "hDesign.h"
#include "hovraBase.h"
#include "hovraCells.h"
#include "hovraRecords.h"

#include <QDir>
#include "hovraCellParts.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

class TCellFixture : public TPageTestEnv
{
public:
    // What the controller was asked to do, in order: "send <group> <eis> <value>",
    // "get <group>", "learn <sid>", "image <url>", or the command path for anything else.
    QStringList sent;
    QStringList confirms;
    bool confirmAnswer = true;

    void setUp()
    {
        registerCells();
        // Addresses a cell opens are recorded by the tests, never handed to a real browser.
        cellHooks().openUrl = [](const QUrl &) {};
        setUpEnv([this](ThovraRequest *r) { record(r); });
        useTestClock();
        dialogHooks().okCancel = [this](const QString &, const QString &text) {
            confirms << text;
            return confirmAnswer;
        };
        sent.clear();
        confirms.clear();
        confirmAnswer = true;
    }

    void tearDown()
    {
        tearDownEnv();
        hovraClock::setNowForTests({});
        hDesign::setDesign(0, 1, false, false);
    }

    // Events of the main window and the desktop, in order: "account n", "menu n", "open <url>".
    QStringList events;
    void recordEvents()
    {
        events.clear();
        m_domus->onGotoAccount = [this](int n) { events << QStringLiteral("account %1").arg(n); };
        m_domus->onGotoMenu = [this](int n) { events << QStringLiteral("menu %1").arg(n); };
        cellHooks().openUrl = [this](const QUrl &u) {
            events << QStringLiteral("open ") + (u.isLocalFile() ? u.toLocalFile() : u.toString());
        };
    }

    // A list page of the given nodes in a window of its own, past its delayed start.
    ThovraListPage *showPage(std::vector<std::unique_ptr<ThovraPageComponent>> cells, QSize size = {420, 600})
    {
        return showCellPage(m_window, m_root, QStringLiteral("Hall"), std::move(cells), size, now);
    }

    // The start page: the stack's own "emptystartup" node.
    ThovraListPage *showStartPage(QSize size)
    {
        m_window.reset(new QWidget);
        m_root.reset();
        return showStackPage(m_window.get(), nullptr, size, now);
    }

    // The first cell of the page of that class.
    template<typename T>
    T *cellOf(ThovraListPage *p, int index = 0)
    {
        int i = 0;
        for (ThovraBaseCell *c : p->cells)
            if (auto *t = dynamic_cast<T *>(c))
                if (i++ == index)
                    return t;
        return nullptr;
    }

    static std::unique_ptr<ThovraPageComponent> node(const char *type, const QString &name = {},
                                                     const QString &statusgroup = {}, const QString &extra = {},
                                                     const QString &value = {}, const QString &sendgroup = {},
                                                     const QString &extraraw = {})
    {
        return ThovraPageComponent::make(QLatin1String(type), name, statusgroup, sendgroup, value, extra,
                                         extraraw.isNull() ? extra : extraraw);
    }

    // Saves a picture of the widget under the build's grab folder.
    static void grab(QWidget *w, const QString &name)
    {
        const QString dir = QString::fromUtf8(HOVRA_GRAB_DIR);
        QDir().mkpath(dir);
        QVERIFY(w->grab().toImage().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private:
    void record(ThovraRequest *r)
    {
        const QString body = r->postbody ? r->postbody->value(0) : QString();
        auto field = [&](const char *key) {
            for (const QString &line : body.split(QStringLiteral("\r\n")))
                if (line.startsWith(QLatin1String(key) + QLatin1Char('=')))
                    return line.mid(int(qstrlen(key)) + 1);
            return QString();
        };
        if (r->postcom == QLatin1String("/iphone/send"))
            sent << QStringLiteral("send %1 %2 %3").arg(field("group"), field("eis"), field("value"));
        else if (r->postcom == QLatin1String("/iphone/status"))
            sent << QStringLiteral("get ") + field("id");
        else if (r->postcom == QLatin1String("/iphone/lscene"))
            sent << QStringLiteral("learn ") + field("sid");
        else
            sent << r->postcom;
    }
};
