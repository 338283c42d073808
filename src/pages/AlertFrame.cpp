/*
 * Shows an alert as an overlay over its whole owner. The owner's resizes are watched so the
 * overlay keeps covering it. doResize lays out the box, the OK button, the message label and the
 * picture label from the current size, and paintEvent draws the dim, the box and the button.
 * showMessage and showMessageWithIcon both end in the private show(), which sets the text, lays
 * out and raises the overlay. The icon variant also starts a looping spinner that setImage or
 * okClick stops. Every press is swallowed, and only one inside the OK rectangle hides the overlay.
 */
#include "AlertFrame.h"

#include "ResourceImages.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {
const QColor kDim = QColor::fromRgba(0x99000000);
const QColor kBox = QColor::fromRgba(0xFFFFFFFF);
const QColor kButton = QColor::fromRgba(0xFF78CDFF);
// The spinner strip holds this many square frames of kSpinnerFrame pixels, side by side in one
// row.
constexpr int kSpinnerFrames = 6;
constexpr int kSpinnerFrame = 48;
} // namespace

AlertFrame::AlertFrame(QWidget *owner) : QWidget(owner)
{
    if (owner)
        owner->installEventFilter(this);
    setAttribute(Qt::WA_NoSystemBackground);
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText); // alert texts come from the device
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = m_message->font();
    f.setPixelSize(18);
    m_message->setFont(f);
    // A palette rather than a style sheet: a style sheet costs a style of its own at start-up.
    QPalette pal = m_message->palette();
    pal.setColor(QPalette::WindowText, QColor(0x4a, 0x4a, 0x4a));
    m_message->setPalette(pal);
    m_message->setAutoFillBackground(false);
    m_image = new QLabel(this);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image->hide();
    m_ani = new QVariantAnimation(this);
    m_ani->setStartValue(0);
    m_ani->setEndValue(kSpinnerFrames);
    m_ani->setDuration(800);
    // -1 loops until stopped, with the value running from 0 to 6 over 800 ms.
    m_ani->setLoopCount(-1);
    connect(m_ani, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // The clamp lets the end value 6 still show the last frame, 5.
        const int frame = qBound(0, v.toInt(), kSpinnerFrames - 1);
        // Nothing is drawn until the strip is loaded. Each step copies one frame from x = frame *
        // 48.
        if (!m_spinner.isNull())
            m_image->setPixmap(QPixmap::fromImage(m_spinner.copy(frame * kSpinnerFrame, 0, kSpinnerFrame, kSpinnerFrame)));
    });
    if (owner)
        setGeometry(owner->rect());
    hide();
}

AlertFrame::~AlertFrame() = default;

bool AlertFrame::spinning() const
{
    return m_ani->state() == QAbstractAnimation::Running;
}

QRect AlertFrame::messageRect() const
{
    return m_message->geometry();
}

QRect AlertFrame::imageRect() const
{
    return m_image->geometry();
}

void AlertFrame::doResize()
{
    const int W = width(), H = height();
    // With a picture the box may grow larger. The box is 80% of the overlay, clamped: on an
    // 800x600 overlay without a picture, bw = qBound(150, 640, 400) = 400 and bh = qBound(100,
    // 480, 250) = 250.
    const int maxW = m_hasimage ? 1000 : 400, maxH = m_hasimage ? 800 : 250;
    const int bw = qBound(150, int(0.8 * W), maxW);
    const int bh = qBound(100, int(0.8 * H), maxH);
    m_box = QRect((W - bw) / 2, (H - bh) / 2, bw, bh);
    // The OK button is kept in box coordinates, centred horizontally, with its top 50 px above the
    // box's bottom. okRect translates it to overlay coordinates.
    m_ok = QRect(bw / 2 - 50, bh - 50, 100, 30);
    // 20 px for each line break plus 40: a two-line message gives 60.
    const int labelHeight = 20 * int(m_mess.count(QLatin1Char('\n'))) + 40;
    m_message->setGeometry(m_box.x() + 20, m_box.y() + 30, bw - 40, labelHeight);
    // The picture area takes what the message and the button leave, and its height is never
    // negative.
    m_image->setGeometry(m_box.x() + 20, m_box.y() + labelHeight + 35, bw - 40, qMax(0, bh - 120 - labelHeight));
    if (!m_bitmap.isNull())
        m_image->setPixmap(QPixmap::fromImage(
            m_bitmap.scaled(m_image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void AlertFrame::show(const QString &text)
{
    m_mess = text;
    // The overlay covers the parent before the layout runs, in case the parent was resized while
    // the alert was hidden.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    doResize();
    m_message->setText(text);
    QWidget::show();
    raise();
    update();
}

void AlertFrame::showMessage(const QString &text)
{
    m_hasimage = false;
    m_ani->stop();
    m_bitmap = QImage();
    m_image->hide();
    show(text);
}

void AlertFrame::showMessageWithIcon(const QString &text)
{
    m_hasimage = true;
    // A previous snapshot is dropped, so the spinner shows until setImage.
    m_bitmap = QImage();
    m_image->clear();
    m_image->show();
    // The text is set before doResize so the label height counts the new text's lines; show() sets
    // it again.
    m_mess = text;
    doResize();
    // The spinner is drawn when it is first needed; most runs never show it.
    if (m_spinner.isNull())
        m_spinner = ResourceImages::instance().image(QStringLiteral("rotate"),
                                                     QSize(kSpinnerFrame * kSpinnerFrames, kSpinnerFrame));
    // Restarted on every call, so the spinner begins again from its first frame.
    m_ani->start();
    show(text);
}

void AlertFrame::setImage(const QImage &bitmap)
{
    // Stopping first keeps later animation steps from putting a spinner frame over the snapshot.
    // doResize then draws the snapshot scaled into the picture area.
    m_ani->stop();
    m_bitmap = bitmap;
    m_image->clear();
    doResize();
}

void AlertFrame::okClick()
{
    m_ani->stop();
    hide();
}

// The overlay covers its layout whatever size the layout takes.
bool AlertFrame::eventFilter(QObject *watched, QEvent *e)
{
    // Only the parent's resizes are followed, and the event is always passed on rather than
    // consumed here.
    if (watched == parentWidget() && e->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, e);
}

void AlertFrame::resizeEvent(QResizeEvent *)
{
    doResize();
}

void AlertFrame::mousePressEvent(QMouseEvent *e)
{
    // Presses outside the OK button leave the alert open.
    if (okRect().contains(e->position().toPoint()))
        okClick();
    e->accept(); // the layout under the dim is not reachable while an alert shows
}

void AlertFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kDim);
    p.setPen(Qt::NoPen);
    p.setBrush(kBox);
    p.drawRoundedRect(m_box, 3, 3);
    p.setBrush(kButton);
    const QRect ok = okRect();
    p.drawRoundedRect(ok, 5, 5);
    QFont f = font();
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(ok, Qt::AlignCenter, QStringLiteral("OK"));
}
