// The toolkit's floor for the start-up benchmark: a plain window of the client's size that
// quits after its first paint.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>

class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor(0xEF, 0xEF, 0xF4));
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
    QApplication app(argc, argv);
    Window w;
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
