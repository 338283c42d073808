/*
 * Draws one frame of a horizontal strip of six images, with the frame advanced by a timer. The
 * strip is loaded on the first show, and the timer runs only between show and hide.
 */
#include "ActivitySpinner.h"

#include "Design.h"
#include "ResourceImages.h"

#include <QPainter>

namespace {
constexpr int kFrames = 6;
constexpr int kFrameSize = 48;
constexpr int kTurnMs = 800;
} // namespace

ActivitySpinner::ActivitySpinner(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Six pictures a turn: the timer wakes only for a new one.
    m_timer.setInterval(kTurnMs / kFrames);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Wraps from frame 5 back to 0; the interval is 800/6, or 133 ms in integer steps.
        m_frame = (m_frame + 1) % kFrames;
        update();
    });
}

QSize ActivitySpinner::sizeHint() const
{
    return QSize(Design::px(kFrameSize), Design::px(kFrameSize));
}

void ActivitySpinner::showEvent(QShowEvent *)
{
    // Loaded once as a strip 48 units high and six frames wide, then kept for later shows.
    if (m_frames.isNull())
        m_frames = ResourceImages::instance().image(QStringLiteral("rotate"), QSize(kFrameSize * kFrames, kFrameSize),
                                                    devicePixelRatioF());
    m_frame = 0;
    m_timer.start();
}

void ActivitySpinner::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

void ActivitySpinner::paintEvent(QPaintEvent *)
{
    if (m_frames.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn in the largest centred square, so a 60×40 widget shows a 40×40 frame at x=10.
    const int side = qMin(width(), height());
    const QRect target((width() - side) / 2, (height() - side) / 2, side, side);
    // The frame width is kept as a real number, so a strip width that does not divide by six still
    // gives even frames.
    const qreal frameWidth = qreal(m_frames.width()) / kFrames;
    p.drawImage(QRectF(target), m_frames, QRectF(m_frame * frameWidth, 0, frameWidth, m_frames.height()));
}
