/*
 * Lays out the views of one camera component on a stage widget and moves that stage between the
 * frame and a full-screen window. setExtra parses the options, picks Single, Quad or Sequence,
 * sizes the view list and starts or stops the sequence timer. Each change of camera count,
 * corners, selection, sequence step, size or full-screen state ends in makeLayout, which places
 * the views on the stage. A static QPointer holds the frame that is full screen, so starting
 * another ends the first and leaveFullScreen can end it from anywhere.
 */
#include "CameraFrame.h"

#include "CameraView.h"
#include "Translator.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>

// As a QPointer it turns null by itself when that frame is destroyed.
QPointer<CameraFrame> CameraFrame::s_fullScreenFrame;

namespace {

// The close square at the top right of the full-screen window, kept above the cameras.
class CloseSquare : public QWidget
{
public:
    CloseSquare(QWidget *parent, std::function<void()> pressed) : QWidget(parent), m_pressed(std::move(pressed))
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(translate(QStringLiteral("Close")));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 200), 2));
        p.setBrush(QColor(60, 60, 60, 200));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        const QRectF x = QRectF(rect()).adjusted(16, 16, -16, -16);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The release must end inside the square; a press dragged off it does nothing.
        if (rect().contains(e->position().toPoint()) && m_pressed)
            m_pressed();
    }

private:
    std::function<void()> m_pressed;
};

} // namespace

CameraFrame::CameraFrame(QWidget *parent, bool designOne) : QWidget(parent), m_designOne(designOne)
{
    m_stage = new QWidget(this);
    // 3000 ms until setExtra sets the sequence's own interval.
    m_seqTimer.setInterval(3000);
    connect(&m_seqTimer, &QTimer::timeout, this, &CameraFrame::nextInSequence);
    // The frame starts with one view, so there is always a camera 1.
    setCameraCount(1);
}

CameraFrame::~CameraFrame()
{
    // The cameras may sit in the full-screen window: they go with the frame.
    if (m_fullScreen)
        m_stage->setParent(this);
}

void CameraFrame::setExtra(const QString &extra)
{
    m_frameOptions = parseCameraOptions(extra);
    // A positive sequence time wins over quad.
    m_viewType = m_frameOptions.sequenceSeconds > 0 ? Sequence : m_frameOptions.quad ? Quad : Single;
    setCameraCount(int(m_frameOptions.cameras.size()));
    for (int i = 0; i < int(m_cams.size()); ++i) {
        // value(i) yields default options for views beyond the parsed list, as with an empty list,
        // which still leaves one view.
        m_cams[size_t(i)]->setOptions(m_frameOptions.cameras.value(i));
        m_cams[size_t(i)]->setAllowSelect(m_viewType == Quad && m_frameOptions.allowSelect);
    }
    m_selected = -1;
    m_seqCam = 1;
    if (m_viewType == Sequence) {
        // Example: 2.5 seconds gives a 2500 ms interval.
        m_seqTimer.setInterval(int(m_frameOptions.sequenceSeconds * 1000));
        m_seqTimer.start();
    } else {
        m_seqTimer.stop();
    }
    makeLayout();
}

void CameraFrame::setCameraCount(int count)
{
    // Counts are clamped to 1..kMaxCameras; surplus views are deleted from the back.
    count = qBound(1, count, kMaxCameras);
    while (int(m_cams.size()) > count) {
        delete m_cams.back();
        m_cams.pop_back();
    }
    while (int(m_cams.size()) < count) {
        auto *v = new CameraView(m_stage, m_designOne);
        v->onToggleFullScreen = [this](CameraView *) { toggleFullScreen(); };
        v->onSelect = [this](CameraView *view) {
            // A select while one camera is enlarged ends the selection whichever view sent it;
            // otherwise the sender's 1-based number is selected.
            if (m_selected > 0) {
                endSelect();
                return;
            }
            for (int i = 0; i < int(m_cams.size()); ++i)
                if (m_cams[size_t(i)] == view)
                    beginSelect(i + 1);
        };
        m_cams.push_back(v);
    }
    // Keeps the sequence index inside the new count.
    if (m_seqCam > count)
        m_seqCam = 1;
    makeLayout();
}

CameraView *CameraFrame::camera(int number) const
{
    // Number -1, the "none" of m_selected, gives null like any other number out of range.
    return number >= 1 && number <= int(m_cams.size()) ? m_cams[size_t(number - 1)] : nullptr;
}

void CameraFrame::setCornerRadius(int radius, int corners)
{
    // A negative radius counts as 0; unchanged values skip the relayout.
    radius = qMax(0, radius);
    if (radius == m_cornerRadius && corners == m_corners)
        return;
    m_cornerRadius = radius;
    m_corners = corners;
    makeLayout();
}

void CameraFrame::connectStreams()
{
    for (CameraView *v : m_cams)
        v->connectStream();
}

void CameraFrame::disconnectStreams()
{
    for (CameraView *v : m_cams)
        v->disconnectStream();
}

void CameraFrame::didShow()
{
    for (CameraView *v : m_cams)
        v->didShow();
}

void CameraFrame::willHide()
{
    for (CameraView *v : m_cams)
        v->willHide();
}

void CameraFrame::pauseDemoVideo()
{
    for (CameraView *v : m_cams)
        v->pauseDemoVideo();
}

void CameraFrame::showDemoVideo()
{
    for (CameraView *v : m_cams)
        v->showDemoVideo();
}

void CameraFrame::beginSelect(int number)
{
    if (m_viewType != Quad || !camera(number))
        return;
    m_selected = number;
    camera(number)->setSelected(true);
    makeLayout();
}

void CameraFrame::endSelect()
{
    // With nothing selected, camera(-1) is null and only the layout is redone.
    if (CameraView *v = camera(m_selected))
        v->setSelected(false);
    m_selected = -1;
    makeLayout();
}

void CameraFrame::nextInSequence()
{
    // Wraps round: with three views 1, 2, 3, 1.
    m_seqCam = m_seqCam >= int(m_cams.size()) ? 1 : m_seqCam + 1;
    makeLayout();
}

void CameraFrame::toggleFullScreen()
{
    if (m_fullScreen) {
        endFullScreen();
        return;
    }
    // Only one frame is full screen at a time.
    if (s_fullScreenFrame && s_fullScreenFrame != this)
        s_fullScreenFrame->endFullScreen();
    m_fullScreen = std::make_unique<CameraFullScreen>();
    m_fullScreen->onClose = [this] { endFullScreen(); };
    s_fullScreenFrame = this;
    // setParent hides the stage, hence the show below; the views are moved, not recreated.
    m_stage->setParent(m_fullScreen.get());
    if (QScreen *screen = this->screen())
        m_fullScreen->setGeometry(screen->geometry());
    m_fullScreen->showFullScreen();
    m_stage->show();
    makeLayout();
    // The close square, found by the object name set in CameraFullScreen's constructor, is raised
    // above the stage added after it.
    m_fullScreen->findChild<QWidget *>(QStringLiteral("close"))->raise();
}

void CameraFrame::endFullScreen()
{
    if (!m_fullScreen)
        return;
    // The static is cleared only if it still points at this frame.
    if (s_fullScreenFrame == this)
        s_fullScreenFrame = nullptr;
    // Back in the frame the stage must be shown again, since setParent hid it.
    m_stage->setParent(this);
    m_stage->show();
    // The window may be in the middle of its own event (Escape, the close square): it goes
    // once that has returned.
    std::unique_ptr<CameraFullScreen> window = std::move(m_fullScreen);
    // Clearing onClose keeps the old window from calling back into this frame.
    window->onClose = nullptr;
    window->hide();
    window.release()->deleteLater();
    makeLayout();
}

void CameraFrame::leaveFullScreen()
{
    if (s_fullScreenFrame)
        s_fullScreenFrame->endFullScreen();
}

QWidget *CameraFrame::fullScreenWindow()
{
    return s_fullScreenFrame ? s_fullScreenFrame->m_fullScreen.get() : nullptr;
}

void CameraFrame::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    makeLayout();
}

void CameraFrame::makeLayout()
{
    QRect area;
    // Full screen keeps a 10 px margin in the window; design one fills the frame, the classic
    // design keeps 10 px.
    if (m_fullScreen)
        area = m_fullScreen->rect().adjusted(10, 10, -10, -10);
    else if (m_designOne)
        area = rect();
    else
        area = rect().adjusted(10, 10, -10, -10);
    // A frame smaller than its margins gives an empty area instead of a negative one.
    if (area.width() < 0 || area.height() < 0)
        area = QRect();
    m_stage->setGeometry(area);
    const QRect all(QPoint(0, 0), area.size());
    // Full screen never rounds corners.
    const int radius = m_fullScreen ? 0 : m_cornerRadius;
    // Which cameras show where: a camera hidden stops its stream, so one that stays shown is
    // only moved, never hidden and shown again (that would connect to the camera anew).
    struct Place
    {
        CameraView *view;
        QRect rect;
        int corners;
    };
    std::vector<Place> places;
    switch (m_viewType) {
    case Single:
        if (!m_cams.empty())
            places.push_back({m_cams.front(), all, 15});
        break;
    case Sequence:
        if (CameraView *v = camera(m_seqCam))
            places.push_back({v, all, 15});
        break;
    case Quad:
        // An enlarged camera fills the whole area and the others are hidden.
        if (CameraView *v = camera(m_selected)) {
            places.push_back({v, all, 15});
            break;
        }
        {
            // Example: a 301 × 201 area gives w 150 and h 100; the right column is 151 wide and
            // the bottom row 101 high.
            const int w = all.width() / 2, h = all.height() / 2;
            const QRect cells[4] = {QRect(0, 0, w, h), QRect(w, 0, all.width() - w, h), QRect(0, h, w, all.height() - h),
                                    QRect(w, h, all.width() - w, all.height() - h)};
            // Each grid cell may round only its outer corner, and only if the frame rounds that
            // corner: with m_corners 12 the top cells (1 and 2) stay square.
            const int corners[4] = {1, 2, 4, 8};
            // Fewer than four views leave cells empty; views past the fourth are hidden.
            for (int i = 0; i < 4 && i < int(m_cams.size()); ++i)
                places.push_back({m_cams[size_t(i)], cells[i], corners[i]});
        }
        break;
    }
    for (CameraView *v : m_cams) {
        const bool placed = std::any_of(places.begin(), places.end(), [v](const Place &p) { return p.view == v; });
        if (!placed)
            v->hide();
    }
    for (const Place &p : places) {
        p.view->setGeometry(p.rect);
        p.view->setRoundedCorners(radius, p.corners & m_corners);
        p.view->show();
    }
}

// ---- The full-screen window -----------------------------------------------------------------

CameraFullScreen::CameraFullScreen() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(translate(QStringLiteral("Camera")));
    // paintEvent fills every pixel black, so Qt need not clear the window first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_closeButton = new CloseSquare(this, [this] { requestClose(); });
    m_closeButton->setObjectName(QStringLiteral("close"));
}

CameraFullScreen::~CameraFullScreen() = default;

QRect CameraFullScreen::closeSquare() const
{
    // A 50 × 50 square 10 px from the top and right edges.
    return QRect(width() - 60, 10, 50, 50);
}

void CameraFullScreen::requestClose()
{
    // Without a handler closing does nothing.
    if (onClose)
        onClose();
}

void CameraFullScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

void CameraFullScreen::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        requestClose();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CameraFullScreen::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) {
        // The window system took the window out of full screen: that ends it too.
        const bool full = windowState() & Qt::WindowFullScreen;
        if (m_wasFullScreen && !full)
            QTimer::singleShot(0, this, &CameraFullScreen::requestClose);
        m_wasFullScreen = full;
    } else if (e->type() == QEvent::ActivationChange) {
        // Activation can bring the stage forward; the close square goes back on top.
        m_closeButton->raise();
    }
}

void CameraFullScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The square follows the window's right edge on every resize and stays on top.
    m_closeButton->setGeometry(closeSquare());
    m_closeButton->raise();
}
