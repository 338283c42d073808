// The toolkit's floor for the start-up benchmark: a plain window of the client's size that
// draws one line of text (so it pays the font system's start like any window with text) and
// quits after its first paint.
#include <QApplication>
#ifdef HOVRA_WITH_CLIENT_MODULES
// The same window linked against the Qt modules the client links (network, SVG), so the
// comparison can tell loading them apart from the client's own work.
#include <QHostAddress>
#include <QSvgRenderer>
#endif
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>

class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xEF, 0xEF, 0xF4));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Living room"));
        if (!m_done) {
            m_done = true;
            QTimer::singleShot(0, qApp, [] {
                std::printf("painted\n");
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
    }

private:
    bool m_done = false;
};

int main(int argc, char **argv)
{
#ifdef HOVRA_WITH_CLIENT_MODULES
    // One use of each module keeps it linked.
    volatile bool used = QHostAddress(QHostAddress::LocalHost).isLoopback() && !QSvgRenderer().isValid();
    (void)used;
#endif
    QApplication app(argc, argv);
    Window w;
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
