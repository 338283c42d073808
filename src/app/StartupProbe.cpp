#include "StartupProbe.h"

#include "DomusController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {
class Probe : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_done) {
            const TDomus *domus = TDomus::instance();
            // The frame counts once the layout is part of the window.
            if (domus && domus->layout) {
                m_done = true;
                QTimer::singleShot(0, qApp, [] {
                    std::printf("painted\n");
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    bool m_done = false;
};
} // namespace

void installStartupProbe(QWidget *window)
{
    if (!qEnvironmentVariableIsSet("HOVRA_STARTUP_PROBE"))
        return;
    // Paint events reach the widgets inside; watch them all.
    auto *probe = new Probe(window);
    window->installEventFilter(probe);
    for (QWidget *w : window->findChildren<QWidget *>())
        w->installEventFilter(probe);
    QTimer *late = new QTimer(probe);
    late->setInterval(5);
    QObject::connect(late, &QTimer::timeout, probe, [window, probe] {
        for (QWidget *w : window->findChildren<QWidget *>())
            w->installEventFilter(probe); // the layout arrives after start-up
    });
    late->start();
}
