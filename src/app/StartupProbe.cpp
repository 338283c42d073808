#include "StartupProbe.h"

#include "Controller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {
class Probe : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_done) {
            const Controller *controller = Controller::instance();
            // The frame counts once the layout is part of the window.
            if (controller && controller->layout) {
                m_done = true;
                QTimer::singleShot(0, qApp, [] {
                    std::printf("painted\n");
                    std::fflush(stdout);
                    // "exit" leaves at once, so a profile of the start holds nothing else.
                    if (qgetenv("HOVRA_STARTUP_PROBE") == "exit")
                        std::_Exit(0);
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
    // One filter on the application sees the paint events of every widget, including those of
    // a layout that arrives later.
    qApp->installEventFilter(new Probe(window));
}
