/*
 * Shows the device's alert log in a list backed by AlertLogModel, with a snapshot overlay that can
 * cover the list. formShow resets the screen, registers the screen's callbacks with the controller
 * and starts a fetch. The log arrives through LogReceiver into logLoaded, while a failed fetch is
 * reported through answerReceived. A row click either fetches again after a failure, clears the
 * log, or requests that entry's snapshot, whose bytes come back through SnapshotReceiver into
 * snapshotLoaded. okClicked and the destructor both drop the screen's own callbacks and call
 * removeAllSenders, and m_open makes any callback that arrives after closing a no-op.
 */
#include "AlertLogScreen.h"

#include "ActivitySpinner.h"
#include "AlertLogModel.h"
#include "Clock.h"
#include "Design.h"
#include "ResourceImages.h"
#include "ScreenStyle.h"
#include "ScreenTexts.h"
#include "Settings.h"

#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPushButton>

using Design::px;

namespace {
// The starting and minimum sizes are passed to resize and setMinimumSize as they are, while the
// margin goes through px in layoutControls.
constexpr int kScreenWidth = 420;
constexpr int kScreenHeight = 521;
constexpr int kMargin = 8;
constexpr int kMinimumWidth = 260;
constexpr int kMinimumHeight = 260;
// A pointer to screenText, so tr_("OK") is a call to screenText("OK").
constexpr auto tr_ = &screenText;
} // namespace

// The snapshot over the list: the picture fitted into it, proportions kept. A click closes it.
class SnapshotView : public QWidget
{
public:
    using QWidget::QWidget;
    // The screen sets this to hideSnapshot; while it is empty, a click does nothing.
    std::function<void()> onClicked;
    QImage picture;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The nearly opaque backdrop is painted even with no picture, so the spinner stands on
        // dark while the snapshot loads or after it failed to decode.
        p.fillRect(rect(), QColor(0, 0, 0, 235));
        if (picture.isNull())
            return;
        // Fits the picture and centres it: an 800×600 picture in a 400×400 view becomes 400×300,
        // drawn at (0, 50).
        const QSize fitted = picture.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, picture);
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (onClicked)
            onClicked();
    }
};

// The controller's events hold one of these: the screen tells its own registration from
// another's and never clears that one.
struct AlertLogScreen::LogReceiver
{
    // QPointer becomes null once the screen is destroyed, so a receiver still held by the
    // controller then does nothing.
    QPointer<AlertLogScreen> screen;
    void operator()(std::shared_ptr<AlertLogDocument> doc) const
    {
        if (screen)
            screen->logLoaded(std::move(doc));
    }
};

// Same guard for snapshot answers; the third byte array is ignored.
struct AlertLogScreen::SnapshotReceiver
{
    QPointer<AlertLogScreen> screen;
    void operator()(int snapshot, const QByteArray &data, const QByteArray &) const
    {
        if (screen)
            screen->snapshotLoaded(snapshot, data);
    }
};

AlertLogScreen::AlertLogScreen(Controller &controller, QWidget *parent) : QWidget(parent), m_d(controller)
{
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);

    m_model = new AlertLogModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("alertlist"));
    m_list->setModel(m_model);
    // The delegate is parented to the list, so it is deleted with it.
    m_list->setItemDelegate(new AlertLogDelegate(m_list));
    // Every row is as high: a long log is laid out without asking each row.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Through eventFilter, Return, Enter and Space act as a click on the current row.
    m_list->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &i) { rowClicked(i.row()); });

    okButton = new QPushButton(this);
    okButton->setProperty("primary", true);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, [this] { okClicked(); });

    // The overlay starts hidden; layoutControls gives it the list's exact rectangle, and
    // rowClicked raises it above the list.
    m_overlay = new QWidget(this);
    m_overlay->hide();
    m_picture = new SnapshotView(m_overlay);
    m_picture->setFocusPolicy(Qt::StrongFocus);
    // Through eventFilter, Return, Enter, Space and Escape close the snapshot while the picture
    // has focus.
    m_picture->installEventFilter(this);
    m_picture->onClicked = [this] { hideSnapshot(); };
    m_spinner = new ActivitySpinner(m_overlay);

    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kScreenWidth, kScreenHeight);
}

AlertLogScreen::~AlertLogScreen()
{
    // The same two steps as okClicked, so a screen destroyed without pressing OK leaves no
    // receiver of its own in the controller.
    unregisterEvents();
    m_d.removeAllSenders(this);
}

void AlertLogScreen::registerEvents()
{
    // Assignment replaces whatever callback another screen had registered.
    m_d.onAlertsLoaded = LogReceiver{this};
    m_d.onSnapShotLoad = SnapshotReceiver{this};
}

void AlertLogScreen::unregisterEvents()
{
    // target<LogReceiver>() is non-null only when the stored callable is a LogReceiver; the screen
    // comparison clears the callback only if this screen registered it, and leaves a later
    // screen's registration in place.
    if (const auto *r = m_d.onAlertsLoaded.target<LogReceiver>(); r && r->screen == this)
        m_d.onAlertsLoaded = nullptr;
    if (const auto *r = m_d.onSnapShotLoad.target<SnapshotReceiver>(); r && r->screen == this)
        m_d.onSnapShotLoad = nullptr;
}

void AlertLogScreen::resizeEvent(QResizeEvent *)
{
    layoutControls();
}

void AlertLogScreen::layoutControls()
{
    // With a 521 px height, an 8 px margin and a 30 px button, the button top is 483 and the list
    // height is 483 − 16 = 467; qMax keeps sizes at zero on a tiny window.
    const int w = width(), h = height(), m = px(kMargin);
    const int buttonHeight = okButton->sizeHint().height();
    const int buttonWidth = qMax(px(80), okButton->sizeHint().width());
    const int buttonsTop = h - m - buttonHeight;
    const QRect listRect(m, m, qMax(0, w - 2 * m), qMax(0, buttonsTop - m - m));
    m_list->setGeometry(listRect);
    okButton->setGeometry(w - m - buttonWidth, buttonsTop, buttonWidth, buttonHeight);
    // The overlay covers exactly the list, so the button stays usable while a snapshot is shown.
    m_overlay->setGeometry(listRect);
    m_picture->setGeometry(m_overlay->rect());
    const QSize spin = m_spinner->sizeHint();
    // Coordinates are in the overlay, which starts at the list's corner, so only the list's width
    // and height matter for centring.
    m_spinner->setGeometry(QRect(QPoint((listRect.width() - spin.width()) / 2, (listRect.height() - spin.height()) / 2),
                                 spin));
}

// ---- Showing -------------------------------------------------------------------------------------

void AlertLogScreen::formShow()
{
    // The list's own colours follow the design, like the other screens' fields.
    const QColor field = ScreenStyle::fieldBackground(), text = ScreenStyle::textColor();
    // Appended to the shared style sheet, so the list rule adds to the screen-wide style instead
    // of replacing it.
    setStyleSheet(ScreenStyle::styleSheet() +
                  QStringLiteral("QListView#alertlist { background: %1; color: %2; border: none; }")
                      .arg(field.name(QColor::HexArgb), text.name(QColor::HexArgb)));
    setWindowTitle(tr_("Alerts log"));
    okButton->setText(tr_("OK"));
    const int iconSide = px(24);
    // The camera picture in the list's text colour: white on a dark design, dark on a light one.
    const QImage icon = ResourceImages::instance().imageOfColor(QStringLiteral("IM221"), text.rgba(),
                                                                QSize(iconSide, iconSide), devicePixelRatioF());
    // The image was made for devicePixelRatioF, so the pixmap is marked with that ratio to be
    // drawn at 24 logical pixels.
    QPixmap pixmap = QPixmap::fromImage(icon);
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    m_model->setSnapshotIcon(icon.isNull() ? QPixmap() : pixmap);
    // Set before registerEvents so callbacks that arrive right after registering are accepted.
    m_open = true;
    hideSnapshot();
    m_model->setLoading();
    m_list->clearSelection();
    registerEvents();
    layoutControls();
    m_list->setFocus();
    if (m_d.demo > 0) {
        // A demonstration's device records no alerts.
        m_model->setLog(std::make_shared<AlertLogDocument>());
        return;
    }
    fetch();
}

void AlertLogScreen::fetch()
{
    m_model->setLoading();
    const Settings *a = m_d.currentAccount();
    // Without an account, the since-value passed is 0.
    m_d.getAlertLog(this, a ? a->alertSinceWhen : 0);
}

// Acts only while the screen is open and still loading, so a failure reported after a log was
// shown does not replace it; the other arguments are unused.
void AlertLogScreen::answerReceived(int toDo, bool ok, int, const QString &, const QByteArray &, int, const QString &)
{
    // Only a failure comes this way; the screen stops saying "Loading...".
    if (m_open && toDo == 15 && !ok && m_model->loading())
        m_model->setFailed();
}

bool AlertLogScreen::loading() const
{
    return m_model->loading();
}

void AlertLogScreen::logLoaded(std::shared_ptr<AlertLogDocument> doc)
{
    // A log arriving after OK, or a null document, leaves the model as it is.
    if (!m_open || !doc)
        return;
    m_model->setLog(std::move(doc));
    // The rows now stand for other entries, so the old selection is dropped.
    m_list->clearSelection();
}

// ---- Rows ------------------------------------------------------------------------------------------

void AlertLogScreen::rowClicked(int row)
{
    // While loading, every click is ignored, including one on the first row.
    if (!m_open || m_model->loading())
        return;
    // The first row retries after a failure and otherwise clears the log.
    if (row == 0 && m_model->failed()) {
        fetch();
        return;
    }
    if (row == 0) {
        clearLog();
        return;
    }
    const AlertLogItem *e = m_model->entry(row);
    // Entries with a snapshot number of 0 or less have no picture to fetch; 0 also means "none
    // awaited" in m_awaited.
    if (!e || e->snapshot <= 0)
        return;
    // Recorded before the request so snapshotLoaded can match the answer; an earlier request still
    // pending then no longer matches.
    m_awaited = e->snapshot;
    // Drops the previous picture so only the backdrop and spinner show until the new one comes.
    m_picture->picture = QImage();
    m_overlay->show();
    m_overlay->raise();
    m_spinner->show();
    m_picture->update();
    m_picture->setFocus();
    m_d.getSnapShot(e->snapshot, e->snapshotDevice, e->snapac, nullptr);
}

void AlertLogScreen::clearLog()
{
    Settings *a = m_d.currentAccount();
    // Refused while loading or after a failure, so the first row cannot both retry and clear.
    if (!a || m_model->loading() || m_model->failed())
        return;
    // Seconds since 1970 in UTC: the device's log is asked for what came after.
    a->alertSinceWhen = Clock::now().toSecsSinceEpoch();
    // Saved so the new since-value is used by later fetches after a restart.
    m_d.saveSettingsFile();
    // The list empties at once without a fetch.
    m_model->setLog(std::make_shared<AlertLogDocument>());
}

void AlertLogScreen::snapshotLoaded(int snapshot, const QByteArray &data)
{
    // Only the picture asked for last: an earlier one that comes late changes nothing.
    if (!m_open || snapshot != m_awaited || !m_overlay->isVisible())
        return;
    // The spinner stops even when no picture can be shown; an empty or undecodable answer leaves a
    // null image, so only the backdrop is painted.
    m_spinner->hide();
    m_picture->picture = data.isEmpty() ? QImage() : QImage::fromData(data);
    m_picture->update();
}

void AlertLogScreen::hideSnapshot()
{
    // Resetting to 0 means a picture arriving after the overlay closed fails the match in
    // snapshotLoaded.
    m_awaited = 0;
    m_overlay->hide();
    m_spinner->hide();
    m_picture->picture = QImage();
    // After okClicked has cleared m_open, focus is not pulled back to the list.
    if (m_open)
        m_list->setFocus();
}

bool AlertLogScreen::snapshotShown() const
{
    return m_overlay->isVisible();
}

bool AlertLogScreen::spinnerShown() const
{
    return m_overlay->isVisible() && m_spinner->isVisible();
}

QImage AlertLogScreen::shownPicture() const
{
    return m_picture->picture;
}

// ---- Keyboard and closing ----------------------------------------------------------------------------

bool AlertLogScreen::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        const bool press = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        // With no current row, the key goes on to the list unchanged.
        if (watched == m_list && press && m_list->currentIndex().isValid()) {
            rowClicked(m_list->currentIndex().row());
            return true;
        }
        if (watched == m_picture && (press || key == Qt::Key_Escape)) {
            hideSnapshot();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void AlertLogScreen::keyPressEvent(QKeyEvent *e)
{
    // Escape closes the snapshot first, and the screen only on a second press.
    if (e->key() == Qt::Key_Escape) {
        if (snapshotShown())
            hideSnapshot();
        else
            okClicked();
        return;
    }
    QWidget::keyPressEvent(e);
}

void AlertLogScreen::okClicked()
{
    // Closing twice (for example OK, then Escape) calls onDone only once.
    if (!m_open)
        return;
    // Cleared first, so hideSnapshot does not refocus the list and callbacks arriving during the
    // close are ignored.
    m_open = false;
    hideSnapshot();
    unregisterEvents();
    m_d.removeAllSenders(this);
    if (hooks.onDone)
        hooks.onDone();
}
