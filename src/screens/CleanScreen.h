#pragma once
// CleanScreen: a cover over the whole screen the main window is on, so that a touch screen can
// be wiped without operating anything. It ends by itself after a minute, when the four corner
// circles are touched in the order 1, 2, 3, 4 (any other touch starts the order again), or with
// the Escape key. The keys 1 to 4 touch the circles too. To show that it is alive it turns from
// black to white and back every 10 seconds and counts the seconds down.
//
// It is a window of its own (a frameless one in front, not modal): a panel inside the main
// window could not cover the rest of the screen. Time comes from the injected clock.

#include <QTimer>
#include <QWidget>
#include <functional>

class QScreen;

class CleanScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kDurationMs = 60000;
    static constexpr qint64 kSwapMs = 10000;

    explicit CleanScreen(QWidget *parent = nullptr);
    ~CleanScreen() override;

    // Starts again and covers that screen.
    void showOn(QScreen *screen);
    // The cover went away (it is hidden, and kept for the next time).
    std::function<void()> onClosed;

    // ---- State (tests) ----
    // How many circles were touched in order (0 to 4).
    int sequence() const { return m_sequence; }
    bool isWhite() const { return m_white; }
    int secondsLeft() const { return m_secondsLeft; }
    // 100 at the start, 0 at the end.
    int progress() const { return m_progress; }
    // Circle n (1 to 4) where it is drawn.
    QRect circleRect(int n) const;
    // Where the text, the bar and the countdown are drawn, the text's font and its words.
    QRect textRect() const;
    QRect barRect() const;
    QRect countdownRect() const;
    QFont textFont() const { return m_textFont; }
    QString text() const { return m_text; }

    // ---- Actions (touches and the timer; tests call them too) ----
    void touchCircle(int n);
    // Reads the clock and shows what changed; closes when the time is up.
    void refresh();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void finish();
    // Looks at the clock again when the next thing changes (a second, a swap, the end).
    void planNextLook(qint64 elapsedMs);

    QTimer m_timer;
    QFont m_numberFont, m_textFont, m_countdownFont;
    QString m_text;
    qint64 m_startMs = 0;
    int m_sequence = 0;
    bool m_white = false;
    int m_secondsLeft = 60;
    int m_progress = 100;
};
