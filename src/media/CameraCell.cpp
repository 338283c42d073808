/*
 * Builds the list-page cell for a camera component around one CameraFrame and registers the camera
 * kind with the list page and the floor plan. The cell takes its height from the component's camFv
 * ratio and camIv extra height, places the name label on top and the frame below it, and passes
 * show, hide and demo-video calls on to the frame. A ratio below 0.001 gives a hidden, zero-height
 * cell with no frame.
 */
#include "CameraCell.h"

#include "CameraFrame.h"
#include "CameraView.h"
#include "ListPage.h"
#include "PhotoIcon.h"
#include "PageComponent.h"
#include "Design.h"

#include <QPointer>

CameraCell::CameraCell(QWidget *owner, PageComponent *pc) : BaseCell(owner, pc)
{
    selectAnimation = false;
    rightLabel.visible = false;
    // Without a component the ratio is 0.75.
    const double ratio = pc ? pc->camFv : 0.75;
    if (ratio < 0.001) {
        // No picture to show: the cell takes no room at all.
        m_onlyIntercom = true;
        setFixedHeight(0);
        hide();
        return;
    }
    m_frame = new CameraFrame(this, designOne());
    if (pc) {
        setLeftText(pc->Name);
        m_frame->setExtra(pc->extra);
    }
}

CameraCell::~CameraCell() = default;

// Example: width 300, ratio 0.75, named, no extra height: body 230, then 260; a body above 1000
// counts as 1000, a negative one as 20, and no cell is lower than 44.
int CameraCell::heightFor(int width, double ratio, bool named, int extraHeight)
{
    const double body = width * ratio + 5;
    int h = body < 0 ? 20 : body > 1000 ? 1000 : int(body);
    if (named)
        h += 30;
    h += extraHeight;
    return qMax(44, h);
}

void CameraCell::setExtra(const QString &e)
{
    BaseCell::setExtra(e);
    if (m_frame)
        m_frame->setExtra(e);
}

void CameraCell::doLayout(QObject *Sender)
{
    // A nested call while a layout is running returns at once.
    if (m_inLayout)
        return;
    m_inLayout = true;
    if (m_onlyIntercom) {
        m_inLayout = false;
        return;
    }
    const bool named = pageComponent && !pageComponent->Name.isEmpty();
    const double ratio = pageComponent ? pageComponent->camFv : 0.75;
    const int extra = pageComponent ? pageComponent->camIv : 0;
    const bool margin = designOne() && pageComponent && pageComponent->bottomShadowMargin;
    const int h = heightFor(width(), ratio, named, extra) + (margin ? 6 : 0);
    // The height is set only when it changes.
    if (height() != h)
        setFixedHeight(h);
    // bodyRect and innerHeight are read after the base layout has run.
    BaseCell::doLayout(Sender);
    // The name stands above the pictures.
    const QRect body = bodyRect();
    leftLabel.geometry = QRect(body.left(), 0, body.width(), named ? 40 : 0);
    leftLabel.visible = named;
    QRect area;
    if (backgroundShape) {
        area = body.adjusted(0, named ? 40 : 0, 0, 0);
        // Under the name only the bottom corners meet the cell's rounded shape.
        m_frame->setCornerRadius(int(backgroundShape->radius), named ? 4 | 8 : 15);
    } else {
        // Without a background shape the frame keeps a 10 px margin (40 at the top under a name);
        // sizes never go below 0.
        area = QRect(10, named ? 40 : 10, qMax(0, width() - 20), qMax(0, innerHeight - (named ? 40 : 10) - 10));
        m_frame->setCornerRadius(0);
    }
    m_frame->setGeometry(area);
    m_inLayout = false;
    update();
}

void CameraCell::willHide()
{
    if (m_frame)
        m_frame->willHide();
}

void CameraCell::didShow()
{
    if (m_frame)
        m_frame->didShow();
}

void CameraCell::pauseDemoVideo()
{
    if (m_frame)
        m_frame->pauseDemoVideo();
}

void CameraCell::showDemoVideo()
{
    if (m_frame)
        m_frame->showDemoVideo();
}

void registerCameraCells()
{
    ListPage::registerCellKind(QStringLiteral("camera"), [](QWidget *owner, PageComponent *pc, bool) {
        return new CameraCell(owner, pc);
    });
    // On a floor plan the camera is a frame of its own; it streams only while its page shows.
    PhotoIcon::registerWidgetKind(QStringLiteral("camera"), [](QWidget *icon, PageComponent *pc, const PhotoWidgetContext &) {
        auto *frame = new CameraFrame(icon, Design::getDesignType() == 1);
        frame->setExtra(pc->extra);
        // The show and hide callbacks outlive nothing they touch: once the frame is deleted the
        // guard is null and they do nothing.
        QPointer<CameraFrame> guard(frame);
        PhotoIconWidget w;
        w.widget = frame;
        w.onShow = [guard] {
            if (guard)
                guard->didShow();
        };
        w.onHide = [guard] {
            if (guard)
                guard->willHide();
        };
        return w;
    });
}
