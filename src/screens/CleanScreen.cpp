/*
 * Full-screen frameless window whose whole content is drawn in paintEvent. showOn resets the
 * state, places the window on the given screen and starts a single-shot precise timer. Each
 * refresh reads the elapsed time from Clock, updates the colour swap, progress and countdown,
 * repaints only what changed, and plans the next wake through planNextLook. Touches and the keys 1
 * to 4 move m_sequence forward through touchCircle. Reaching 4, Escape or the time running out
 * call finish, and hideEvent then stops the timer and calls onClosed.
 */
#include "CleanScreen.h"

#include "Clock.h"
#include "Design.h"
#include "ScreenTexts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

using Design::px;

namespace {

// Colours of touched circles and the bar's filled part, and of untouched circles and the bar's
// track.
constexpr QRgb kTouched = 0xFF147EFB;
constexpr QRgb kWaiting = 0xFFA0A0A0;
constexpr int kCircle = 73;
constexpr int kCircleMargin = 24;
constexpr int kNumberSize = 24;
constexpr int kTextSize = 30;
constexpr int kCountdownSize = 20;
constexpr int kBarHeight = 8;

// Fonts scaled through px, built on the design's cell font.
QFont sized(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont f = Design::cellFont();
    f.setWeight(weight);
    f.setPixelSize(px(pixels));
    return f;
}

} // namespace

CleanScreen::CleanScreen(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CleanScreen"));
    setWindowTitle(QStringLiteral("hovra"));
    // Everything is painted here, in one go: no child widgets to lay out or repaint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Single-shot: every refresh plans its own next wake instead of ticking at a fixed rate.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { refresh(); });
}

CleanScreen::~CleanScreen() = default;

void CleanScreen::showOn(QScreen *screen)
{
    m_sequence = 0;
    m_white = false;
    // 60000 / 1000 = 60 seconds shown at the start.
    m_secondsLeft = int(kDurationMs / 1000);
    m_progress = 100;
    m_startMs = Clock::nowMs();
    // Made once per showing: the countdown paints every second.
    m_numberFont = sized(kNumberSize, QFont::DemiBold);
    m_textFont = sized(kTextSize);
    m_countdownFont = sized(kCountdownSize);
    m_text = screenText("ScreenCleanText");
    if (screen) {
        // Creates the native window so windowHandle exists and the screen can be chosen before the
        // first show.
        if (!windowHandle())
            create();
        windowHandle()->setScreen(screen);
        setGeometry(screen->geometry());
    }
    show();
    raise();
    activateWindow();
    setFocus();
    update();
    // With 0 ms elapsed, the first wake comes after 500 ms, when the rounded second first changes.
    planNextLook(0);
}

QRect CleanScreen::circleRect(int n) const
{
    const int size = px(kCircle), margin = px(kCircleMargin);
    const int left = margin, right = width() - margin - size;
    const int top = margin, bottom = height() - margin - size;
    // Circles go clockwise from top-left by position but are numbered 1 top-left, 2 bottom-right,
    // 3 top-right, 4 bottom-left; any other n gives an empty rectangle.
    switch (n) {
    case 1: return {left, top, size, size};
    case 3: return {right, top, size, size};
    case 2: return {right, bottom, size, size};
    case 4: return {left, bottom, size, size};
    default: return {};
    }
}

// In the middle: the bar, half as wide as the screen, the text above it and the countdown under it.
QRect CleanScreen::barRect() const
{
    const int w = width() / 2, h = px(kBarHeight);
    // On 1920×1080 with an 8 px height, the bar is 960 wide at (480, 536).
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

QRect CleanScreen::textRect() const
{
    // Room for four lines at the text's pixel size, ending 12 px above the bar; the text is
    // bottom-aligned into it.
    const int h = px(kTextSize) * 4;
    return {px(16), barRect().top() - px(12) - h, width() - px(32), h};
}

QRect CleanScreen::countdownRect() const
{
    const int w = px(kCountdownSize) * 4;
    // Four font-sizes wide and two high, 12 px below the bar.
    return {(width() - w) / 2, barRect().bottom() + px(12), w, px(kCountdownSize) * 2};
}

void CleanScreen::planNextLook(qint64 a)
{
    // The shown second is rounded: it changes at every half second. The bar moves on with it
    // (its steps of 0.6 s would cost as many wake-ups again for no difference anyone sees).
    const qint64 second = 1000 - (a + 500) % 1000;
    const qint64 swap = kSwapMs - a % kSwapMs;
    // The extra millisecond makes the last wake land past kDurationMs, since refresh finishes only
    // when the elapsed time is greater than it.
    const qint64 end = kDurationMs + 1 - a;
    // At a = 1234: second = 1000 − 1734 % 1000 = 266, swap = 8766, end = 58767, so the timer fires
    // in 266 ms; the floor of 1 keeps it from firing at 0.
    m_timer.start(int(std::max<qint64>(1, std::min({second, swap, end}))));
}

void CleanScreen::touchCircle(int n)
{
    // A circle advances the count only if it is the next one; any other resets to 0, so touching 1
    // again after 1 or 2 also resets instead of restarting at 1.
    const int before = m_sequence;
    switch (n) {
    case 1: m_sequence = m_sequence == 0 ? 1 : 0; break;
    case 2: m_sequence = m_sequence == 1 ? 2 : 0; break;
    case 3: m_sequence = m_sequence == 2 ? 3 : 0; break;
    case 4: m_sequence = m_sequence == 3 ? 4 : 0; break;
    default: return;
    }
    if (m_sequence == 4)
        return finish();
    // Circle colours depend on the count, so all four are repainted when it changes.
    if (m_sequence != before)
        for (int c = 1; c <= 4; ++c)
            update(circleRect(c));
}

void CleanScreen::refresh()
{
    // Once hidden, the timer is not started again.
    if (!isVisible())
        return;
    // Clamped at 0 in case the clock reads earlier than the start.
    const qint64 a = std::max<qint64>(0, Clock::nowMs() - m_startMs);
    if (a > kDurationMs)
        return finish();
    // White during odd 10-second periods: 10000–19999 ms, 30000–39999 ms and so on.
    const bool white = (a / kSwapMs) % 2 == 1;
    // Falls by 1 every 600 ms: 100 at 0 ms, 0 at 60000 ms.
    const int progress = int(100 - a / 600);
    // Rounded: at 1400 ms, 58.6 → 59; at 1600 ms, 58.4 → 58.
    const int seconds = int(std::lround(double(kDurationMs - a) / 1000.0));
    if (white != m_white) {
        m_white = white;
        m_progress = progress;
        m_secondsLeft = seconds;
        // The background colour changes, so the whole window is repainted.
        update();
        return planNextLook(a);
    }
    // Only the bar and the countdown change between the swaps.
    if (progress != m_progress || seconds != m_secondsLeft) {
        m_progress = progress;
        m_secondsLeft = seconds;
        update(barRect().united(countdownRect()));
    }
    planNextLook(a);
}

void CleanScreen::finish()
{
    // Stopped here as well as in hideEvent, because hideEvent runs for hides that do not go
    // through finish too.
    m_timer.stop();
    hide();
}

void CleanScreen::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    m_timer.stop();
    if (onClosed)
        onClosed();
}

void CleanScreen::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    const QColor background = m_white ? Qt::white : Qt::black;
    const QColor text = m_white ? Qt::black : Qt::white;
    // Only the clip is filled: with WA_OpaquePaintEvent, Qt does not clear it first.
    p.fillRect(e->rect(), background);
    p.setRenderHint(QPainter::Antialiasing);

    p.setFont(m_numberFont);
    for (int n = 1; n <= 4; ++n) {
        const QRect r = circleRect(n);
        if (!e->rect().intersects(r))
            continue;
        p.setPen(Qt::NoPen);
        // Circles up to the current count take the touched colour.
        p.setBrush(QColor::fromRgba(n <= m_sequence ? kTouched : kWaiting));
        p.drawEllipse(r);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, QString::number(n));
    }

    const QRect clip = e->rect();
    if (clip.intersects(textRect())) {
        p.setPen(text);
        p.setFont(m_textFont);
        p.drawText(textRect(), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, m_text);
    }
    const QRect bar = barRect();
    if (clip.intersects(bar)) {
        const qreal radius = bar.height() / 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kWaiting));
        p.drawRoundedRect(bar, radius, radius);
        QRect done = bar;
        // Clamped to 0–100: with a 960 px bar and progress 45, the filled part is 432 px.
        done.setWidth(bar.width() * std::clamp(m_progress, 0, 100) / 100);
        p.setBrush(QColor::fromRgba(kTouched));
        // At progress 0 the filled part has no width and is skipped.
        if (done.width() > 0)
            p.drawRoundedRect(done, radius, radius);
    }
    if (clip.intersects(countdownRect())) {
        p.setPen(text);
        p.setFont(m_countdownFont);
        p.drawText(countdownRect(), Qt::AlignHCenter | Qt::AlignTop, QString::number(m_secondsLeft));
    }
}

void CleanScreen::mousePressEvent(QMouseEvent *e)
{
    const QPoint at = e->position().toPoint();
    for (int n = 1; n <= 4; ++n) {
        const QRect r = circleRect(n);
        const QPoint d = at - r.center();
        // Distance from the centre within the radius, so the square's corners outside the circle
        // do not count.
        if (d.x() * d.x() + d.y() * d.y() <= (r.width() / 2) * (r.width() / 2))
            return touchCircle(n);
    }
    // Touches outside the circles are accepted and change nothing.
    e->accept();
}

void CleanScreen::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape: return finish();
    case Qt::Key_1: return touchCircle(1);
    case Qt::Key_2: return touchCircle(2);
    case Qt::Key_3: return touchCircle(3);
    case Qt::Key_4: return touchCircle(4);
    // Other keys are consumed and not passed on to the window.
    default: e->accept();
    }
}
