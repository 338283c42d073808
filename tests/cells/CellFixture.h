#pragma once
// Shared fixture of the cell tests: a private data folder, a controller whose requests are
// recorded instead of sent, the image cache, a fake clock, and a list page with given cells.

#include "Clock.h"
#include "PageTestEnv.h"
#include "Dialogs.h"
#include "Controller.h"
#include "LocalImageCache.h"
#include "BaseCell.h"
#include "ListPage.h"
#include "PageComponent.h"
#include "PageController.h"
#include "PageStack.h"
#include "Design.h"
#include "Helpers.h"
#include "CellKinds.h"
#include "Records.h"

#include <QDir>
#include "CellValueFormat.h"
#include "DeadlineTimer.h"
#include "OpenTarget.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

class CellFixture : public PageTestEnv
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
        setUpEnv([this](DeviceRequest *r) { record(r); });
        useTestClock();
        dialogHooks().okCancel = [this](const QString &, const QString &text, QuestionAnswer reply) {
            confirms << text;
            reply(confirmAnswer);
        };
        sent.clear();
        confirms.clear();
        confirmAnswer = true;
    }

    void tearDown()
    {
        tearDownEnv();
        Clock::setNowForTests({});
        Design::setDesign(0, 1, false, false);
    }

    // Events of the main window and the desktop, in order: "account n", "menu n", "open <url>".
    QStringList events;
    void recordEvents()
    {
        events.clear();
        m_controller->onGotoAccount = [this](int n) { events << QStringLiteral("account %1").arg(n); };
        m_controller->onGotoMenu = [this](int n) { events << QStringLiteral("menu %1").arg(n); };
        cellHooks().openUrl = [this](const QUrl &u) {
            events << QStringLiteral("open ") + (u.isLocalFile() ? u.toLocalFile() : u.toString());
        };
    }

    // A list page of the given nodes in a window of its own, past its delayed start.
    ListPage *showPage(std::vector<std::unique_ptr<PageComponent>> cells, QSize size = {420, 600})
    {
        return showCellPage(m_window, m_root, QStringLiteral("Hall"), std::move(cells), size, now);
    }

    // The start page: the stack's own "emptystartup" node.
    ListPage *showStartPage(QSize size)
    {
        m_window.reset(new QWidget);
        m_root.reset();
        return showStackPage(m_window.get(), nullptr, size, now);
    }

    // The first cell of the page of that class.
    template<typename T>
    T *cellOf(ListPage *p, int index = 0)
    {
        int i = 0;
        for (BaseCell *c : p->cells)
            if (auto *t = dynamic_cast<T *>(c))
                if (i++ == index)
                    return t;
        return nullptr;
    }

    static std::unique_ptr<PageComponent> node(const char *type, const QString &name = {},
                                                     const QString &statusGroup = {}, const QString &extra = {},
                                                     const QString &value = {}, const QString &sendGroup = {},
                                                     const QString &extraraw = {})
    {
        return PageComponent::make(QLatin1String(type), name, statusGroup, sendGroup, value, extra,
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
    void record(DeviceRequest *r)
    {
        const QString body = r->postBody ? r->postBody->value(0) : QString();
        auto field = [&](const char *key) {
            for (const QString &line : body.split(QStringLiteral("\r\n")))
                if (line.startsWith(QLatin1String(key) + QLatin1Char('=')))
                    return line.mid(int(qstrlen(key)) + 1);
            return QString();
        };
        if (r->postCommand == QLatin1String("/iphone/send"))
            sent << QStringLiteral("send %1 %2 %3").arg(field("group"), field("eis"), field("value"));
        else if (r->postCommand == QLatin1String("/iphone/status"))
            sent << QStringLiteral("get ") + field("id");
        else if (r->postCommand == QLatin1String("/iphone/lscene"))
            sent << QStringLiteral("learn ") + field("sid");
        else
            sent << r->postCommand;
    }
};
