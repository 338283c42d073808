/*
 * Shows one camera's picture, taken from an MJPEG stream over HTTP, an RTSP player or a locally
 * painted demonstration scene, and sends the camera pan, tilt, zoom and centre-on-click commands.
 * updateStreaming starts or stops the picture from shouldStream, which combines the caller's wish,
 * page and widget visibility, the demo pause and the window's minimised state; streamEnded frees
 * the ended stream and sets the retry delay. Commands pass through m_queued one at a time by
 * pumpCommands, and any answer may carry the camera's position into the sliders. route and
 * rtspAddress choose between the local and the outside address, over the account's relay when
 * m_network says so. Single clicks wait out the double-click interval; a double click or long
 * press asks the owner to toggle full screen.
 */
#include "CameraView.h"

#include "Controller.h"
#include "Clock.h"
#include "CloudApi.h"
#include "DelayedTask.h"
#include "Dialogs.h"
#include "Log.h"
#include "MjpegStream.h"
#include "NumberFormat.h"
#include "PtzPosition.h"
#include "ResourceImages.h"
#include "RtspPlayer.h"
#include "Settings.h"
#include "Translator.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QSlider>
#include <QToolButton>
#include <cmath>

namespace {

constexpr int kConnectTimeoutMs = 10000;
constexpr int kReadTimeoutMs = 15000;
constexpr int kRtspOpenTimeoutMs = 10000;
// A demonstration frame every 100 ms; each adds 0.1 to the scene's clock, so the scene runs in
// seconds.
constexpr int kDemoFrameMs = 100;

// Values are clamped to ±1e9 before rounding so that the result fits an int: a slider limit of 1e6
// passes unchanged, 1e12 becomes 1e9.
int rounded(double v)
{
    return int(std::lround(qBound(-1e9, v, 1e9)));
}

} // namespace

// Each lambda looks up the controller when called, not when the view is made; without one the view
// counts as local, uses no relay and builds call options that add only cloudCaFile.
CameraView::Network CameraView::controllerNetwork()
{
    Network n;
    n.remote = [] {
        const Controller *c = Controller::instance();
        return c && c->connectedRemotely();
    };
    n.accountUsesRelay = [] {
        const Controller *c = Controller::instance();
        return c && c->currentAccount() && c->currentAccount()->useTunnel;
    };
    n.callOptions = [](const QUrl &url) {
        if (const Controller *c = Controller::instance())
            return c->webCallOptions(url);
        HttpCallOptions o;
        o.url = url;
        o.extraCaFile = cloudCaFile();
        return o;
    };
    n.relay = []() -> std::optional<HttpRelay> {
        const Controller *c = Controller::instance();
        return c ? c->accountRelay() : std::nullopt;
    };
    return n;
}

CameraView::CameraView(QWidget *parent, bool designOne) : QWidget(parent), m_network(controllerNetwork()), m_designOne(designOne)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(false);
    m_retryTimer.setSingleShot(true);
    // The retry starts nothing if the view is no longer wanted or a stream already runs.
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (shouldStream() && !streaming())
            startStream();
    });
    m_demoTimer.setInterval(kDemoFrameMs);
    connect(&m_demoTimer, &QTimer::timeout, this, &CameraView::drawDemoFrame);
    m_infoTimer.setSingleShot(true);
    connect(&m_infoTimer, &QTimer::timeout, this, &CameraView::askPosition);
    m_hideTimer.setSingleShot(true);
    // The controls hide only after kControlsHideMs without activity: if userActive ran during the
    // countdown, the timer starts again for the time still missing, e.g. activity 1000 ms ago
    // restarts it for kControlsHideMs - 1000.
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        const qint64 idle = m_lastActive.isValid() ? m_lastActive.elapsed() : kControlsHideMs;
        if (idle >= kControlsHideMs)
            hideControls();
        else
            m_hideTimer.start(int(kControlsHideMs - idle));
    });
    m_clickTimer.setSingleShot(true);
    // Fires when no second click came within the double-click interval, at the position saved on
    // release.
    connect(&m_clickTimer, &QTimer::timeout, this, [this] { clickAt(m_clickPos); });
    m_longPressTimer.setSingleShot(true);
    // A press still held when the timer ends is a long press: m_longPressDone makes the coming
    // release produce no click, and a click still waiting is dropped.
    connect(&m_longPressTimer, &QTimer::timeout, this, [this] {
        if (!m_pressed)
            return;
        m_longPressDone = true;
        m_clickTimer.stop();
        if (onToggleFullScreen)
            onToggleFullScreen(this);
    });

    // The three sliders share one style, take no focus and stay hidden until showControls; their
    // values reach sliderMoved, which ignores changes made by code while m_updatingSlider is set.
    const auto slider = [this](Qt::Orientation o, Axis axis) {
        auto *s = new QSlider(o, this);
        s->setFocusPolicy(Qt::NoFocus);
        s->hide();
        s->setStyleSheet(QStringLiteral("QSlider { background: transparent; }"
                                        "QSlider::groove { background: rgba(255,255,255,70); border-radius: 3px; }"
                                        "QSlider::groove:horizontal { height: 6px; }"
                                        "QSlider::groove:vertical { width: 6px; }"
                                        "QSlider::handle { background: rgba(255,255,255,220); border-radius: 9px;"
                                        " width: 18px; height: 18px; margin: -6px; }"));
        connect(s, &QSlider::valueChanged, this, [this, axis](int v) { sliderMoved(axis, v); });
        connect(s, &QSlider::sliderPressed, this, &CameraView::userActive);
        return s;
    };
    m_zoomSlider = slider(Qt::Horizontal, Axis::Zoom);
    m_panSlider = slider(Qt::Horizontal, Axis::Pan);
    m_tiltSlider = slider(Qt::Vertical, Axis::Tilt);
    m_selectButton = new QToolButton(this);
    m_selectButton->setAutoRaise(true);
    m_selectButton->setFocusPolicy(Qt::NoFocus);
    m_selectButton->setIconSize(QSize(26, 26));
    m_selectButton->hide();
    connect(m_selectButton, &QToolButton::clicked, this, [this] {
        userActive();
        if (onSelect)
            onSelect(this);
    });
    // Gives the select button its first icon.
    setSelected(false);
    applySliderRanges();
}

CameraView::~CameraView()
{
    stopStream();
}

// Whether a stream ran is read first so that the new camera is started only in that case.
void CameraView::setOptions(const CameraOptions &options)
{
    const bool was = streaming();
    stopStream();
    // Commands for the camera configured before go with it.
    m_queued.clear();
    if (m_commandCall) {
        // Its answer may still come before the call is freed: it must reach no view (this one
        // may be gone by then).
        m_commandCall->onFinished = nullptr;
        m_commandCall->cancel();
        // Freed later with its handler already cleared, so a late answer reaches nothing.
        freeObjectLater(std::move(m_commandCall), 0);
    }
    m_infoTimer.stop();
    // Clicks are mapped with the new options.size until a picture of the new camera reports its
    // real size.
    m_cameraPictureSize = QSize();
    m_options = options;
    // The next connectStream then sets the slider ranges and asks the new camera where it points.
    m_firstConnect = true;
    m_ptzDone = false;
    m_relayRefused = false;
    m_nextBackoffMs = 1000;
    applySliderRanges();
    layoutControls();
    if (was)
        updateStreaming();
}

void CameraView::setDesignOne(bool yes)
{
    m_designOne = yes;
    layoutControls();
}

// Hides the button at once; showing it waits for showControls.
void CameraView::setAllowSelect(bool yes)
{
    m_allowSelect = yes;
    if (!yes)
        m_selectButton->hide();
}

// The icon is picked from the selection state and rendered at the screen's device pixel ratio.
void CameraView::setSelected(bool yes)
{
    const QString name = yes ? QStringLiteral("camnormal") : QStringLiteral("camfull");
    const QImage icon = ResourceImages::instance().image(name, QSize(26, 26), devicePixelRatioF());
    m_selectButton->setIcon(QIcon(QPixmap::fromImage(icon)));
}

// corners is a bit mask read by paintEvent: 1 top-left, 2 top-right, 4 bottom-left, 8
// bottom-right. A negative radius counts as zero, and an unchanged setting causes no repaint.
void CameraView::setRoundedCorners(int radius, int corners)
{
    radius = qMax(0, radius);
    if (radius == m_cornerRadius && corners == m_corners)
        return;
    m_cornerRadius = radius;
    m_corners = corners;
    update();
}

// ---- Wanted, shown, streaming ----------------------------------------------------------------

void CameraView::connectStream()
{
    m_wanted = true;
    // Only the first call after construction or setOptions does this: the position is asked only
    // of a non-demo camera with an info path whose position is unknown, and m_infoQueries restarts
    // the count that limits repeats in commandFinished.
    if (m_firstConnect) {
        m_firstConnect = false;
        applySliderRanges();
        if (m_options.demoNumber < 0 && !m_options.infoPath.isEmpty() && !m_ptzDone) {
            m_infoQueries = 0;
            askPosition();
        }
    }
    updateStreaming();
}

void CameraView::disconnectStream()
{
    m_wanted = false;
    updateStreaming();
}

void CameraView::willHide()
{
    m_pageHidden = true;
    updateStreaming();
}

// Goes through connectStream, so showing the page also marks the stream as wanted.
void CameraView::didShow()
{
    m_pageHidden = false;
    connectStream();
}

void CameraView::pauseDemoVideo()
{
    m_demoPaused = true;
    updateStreaming();
}

void CameraView::showDemoVideo()
{
    m_demoPaused = false;
    updateStreaming();
}

bool CameraView::streaming() const
{
    // A waiting retry is not streaming: between attempts all three are off.
    return m_mjpeg || m_rtsp || m_demoTimer.isActive();
}

bool CameraView::shouldStream() const
{
    // Every condition must hold: the caller wants the picture, page and widget are shown, the
    // camera exists, a demo is not paused and the top window is not minimised.
    if (!m_wanted || m_pageHidden || m_options.noCamera || !isVisible())
        return false;
    if (m_options.demoNumber >= 0 && m_demoPaused)
        return false;
    const QWidget *w = window();
    return !(w && (w->windowState() & Qt::WindowMinimized));
}

void CameraView::updateStreaming()
{
    if (shouldStream()) {
        // A waiting retry is left to run, so show or state changes do not cut a back-off short;
        // stopStream cancels it.
        if (!streaming() && !m_retryTimer.isActive())
            startStream();
    } else {
        stopStream();
    }
}

// With one address that one is used directly. With both, a local connection takes url directly; a
// remote one takes url over the relay when the account uses it, the relay has not refused this
// camera and Tunl=0 was not set, else urlex directly. Two empty addresses give an empty base,
// which pumpCommands treats as nothing to send to.
CameraView::Route CameraView::route() const
{
    const QString &url = m_options.url;
    const QString &urlex = m_options.urlex;
    if (urlex.isEmpty())
        return {url, false};
    if (url.isEmpty())
        return {urlex, false};
    if (!m_network.remote || !m_network.remote())
        return {url, false};
    const bool relay = m_network.accountUsesRelay && m_network.accountUsesRelay() && !m_relayRefused &&
                       !m_options.neverRelay;
    return relay ? Route{url, true} : Route{urlex, false};
}

QString CameraView::rtspAddress() const
{
    const bool remote = m_network.remote && m_network.remote();
    // The outside address is used when it is the only one or the connection is remote.
    if (!m_options.rtspUrlex.isEmpty() && (m_options.rtspUrl.isEmpty() || remote))
        return m_options.rtspUrlex;
    return m_options.rtspUrl;
}

// The picture's area in device pixels, at least 64x48: 200x150 at ratio 2 gives 400x300, 20x15 at
// ratio 1 gives 64x48. Before the first layout it is an invalid size.
QSize CameraView::decodeSize() const
{
    if (m_pictureRect.isEmpty())
        return {};
    const qreal dpr = devicePixelRatioF();
    return QSize(qMax(64, int(m_pictureRect.width() * dpr)), qMax(48, int(m_pictureRect.height() * dpr)));
}

void CameraView::startStream()
{
    m_retryTimer.stop();
    // Read by streamEnded to tell a stream that delivered pictures from one that failed outright.
    m_gotFrameThisStream = false;
    m_decodeSize = decodeSize();
    if (m_options.demoNumber >= 0) {
        // The first demonstration frame is drawn at once rather than 100 ms later.
        drawDemoFrame();
        m_demoTimer.start();
        return;
    }
    if (m_options.isRtsp()) {
        RtspPlayer::Options o;
        o.url = rtspAddress();
        o.tcp = !m_options.rtspOverUdp;
        o.openTimeoutMs = kRtspOpenTimeoutMs;
        o.size = m_decodeSize;
        if (const QString refused = RtspPlayer::refusal(o.url); !refused.isEmpty()) {
            warnOnce(QStringLiteral("Camera stream: ") + refused, QString());
            return; // nothing to retry: the configuration must change
        }
        m_lastStreamUrl = QUrl(o.url);
        m_lastStreamRelayed = false;
        m_rtsp = RtspPlayer::create(o);
        if (!m_rtsp) {
            warnOnce(QStringLiteral("Camera stream: ") + RtspPlayer::moduleError(), QString());
            return; // failed for good: without its module no RTSP camera plays
        }
        m_rtsp->onFrame = [this](const QImage &image) { showFrame(image); };
        // An RTSP end carries no HTTP status or code, so streamEnded treats it as a connection
        // failure: a retry after one second when frames came, else after the back-off.
        m_rtsp->onEnded = [this](const QString &why) { streamEnded(HttpStatus::Connect, 0, RelayFailure::None, why); };
        m_rtsp->start();
        return;
    }
    const Route r = route();
    // The base and the image path are joined as text.
    const QUrl url(r.base + m_options.imagePath, QUrl::TolerantMode);
    // No retry is scheduled, but the next updateStreaming call tries again.
    if (url.host().isEmpty()) {
        warnOnce(QStringLiteral("Camera stream: no camera address"), QString());
        return; // nothing to retry: the configuration must change
    }
    // The controller's options come first; address, credentials and timeouts then override them.
    HttpCallOptions o = m_network.callOptions ? m_network.callOptions(url) : HttpCallOptions{};
    o.url = url;
    o.username = m_options.username;
    o.password = m_options.password;
    o.connectTimeoutMs = kConnectTimeoutMs;
    o.readTimeoutMs = kReadTimeoutMs;
    if (r.relay && m_network.relay)
        o.relay = m_network.relay();
    m_lastStreamUrl = url;
    m_lastStreamRelayed = o.relay.has_value();
    m_mjpeg = std::make_unique<MjpegStream>(std::move(o), m_decodeSize);
    m_mjpeg->onFrame = [this](const QImage &image) {
        // The camera's own picture size, kept for mapping clicks to camera pixels.
        m_cameraPictureSize = m_mjpeg->cameraSize();
        showFrame(image);
    };
    m_mjpeg->onEnded = [this](int status, int httpCode, const QString &why) {
        streamEnded(status, httpCode, m_mjpeg ? m_mjpeg->relayFailure() : RelayFailure::None, why);
    };
    m_mjpeg->start();
}

// Resetting the stream objects ends them, and with both timers stopped nothing starts a stream
// again until startStream.
void CameraView::stopStream()
{
    m_retryTimer.stop();
    m_demoTimer.stop();
    m_mjpeg.reset(); // cancels the call: nothing of it runs afterwards
    m_rtsp.reset();
}

void CameraView::streamEnded(int status, int httpCode, RelayFailure relay, const QString &why)
{
    // The stream reports from inside its own handler: it is freed once that has returned. A
    // picture stream tells this view nothing more until then (the view may go first).
    if (m_mjpeg) {
        m_mjpeg->onFrame = nullptr;
        m_mjpeg->onEnded = nullptr;
        freeObjectLater(std::move(m_mjpeg), 0);
    }
    if (m_rtsp)
        freeObjectLater(std::move(m_rtsp), 0);
    const bool gotFrame = m_gotFrameThisStream;
    // A view no longer wanted frees the stream and schedules nothing.
    if (!shouldStream())
        return;
    if (relay == RelayFailure::Refused) {
        // The relay cannot reach this camera: from now on the outside address, at once.
        m_relayRefused = true;
        // route no longer picks the relay; the retry timer starts the new stream from the event
        // loop, after this handler has returned.
        scheduleRetry(0);
        return;
    }
    if (status == HttpStatus::Ok && gotFrame) {
        // A still picture (or a stream the camera ended): the next one at the refresh pace.
        m_nextBackoffMs = 1000;
        // E.g. refreshSeconds 3 fetches the next picture after 3000 ms.
        scheduleRetry(int(m_options.refreshSeconds * 1000));
        return;
    }
    const QString tunnelText = translate(QStringLiteral("connectTunlStreamInitError"));
    // Only the first failure since the last picture is logged and shown, as showFrame resets
    // warnOnce.
    if (relay == RelayFailure::Handshake)
        warnOnce(QStringLiteral("Camera stream: Tunl connect failed"), tunnelText);
    else if (relay == RelayFailure::Token)
        warnOnce(QStringLiteral("Camera stream: Tunl hash failed"), tunnelText);
    else if (status == HttpStatus::Status && httpCode == 401)
        warnOnce(QStringLiteral("Camera stream: Authentication failed"),
                 translate(QStringLiteral("Username or password of the camera are not valid.")));
    else if (!gotFrame)
        warnOnce(QStringLiteral("Camera stream: failed (%1%2)%3")
                     .arg(status)
                     .arg(httpCode ? QStringLiteral(", HTTP %1").arg(httpCode) : QString())
                     .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why),
                 QString());
    // Without frames the delay doubles each time up to kMaxRetryMs: 1000, 2000, 4000 ms and so on;
    // after a stream that showed pictures the wait is 1000 ms and the next 2000.
    const int wait = gotFrame ? 1000 : m_nextBackoffMs;
    m_nextBackoffMs = qMin(kMaxRetryMs, (gotFrame ? 1000 : m_nextBackoffMs) * 2);
    scheduleRetry(wait);
}

void CameraView::scheduleRetry(int ms)
{
    // A negative delay runs as zero.
    m_retryDelayMs = qMax(0, ms);
    m_retryTimer.start(m_retryDelayMs);
}

void CameraView::warnOnce(const QString &logLine, const QString &text)
{
    // m_warned is cleared by showFrame, so each outage gives one log line; the log is written even
    // when no text is shown or noWarning is set.
    if (m_warned)
        return;
    m_warned = true;
    writeLog(logLine);
    if (text.isEmpty() || m_options.noWarning)
        return;
    // Shown from the event loop, never from inside a stream's report; the popup touches no view.
    queueOnMain([text] { showWarning(text); });
}

void CameraView::showFrame(const QImage &image)
{
    // A null image is dropped and counts as no frame.
    if (image.isNull())
        return;
    m_picture = image;
    ++m_framesShown;
    m_gotFrameThisStream = true;
    // A picture ends the outage: the next failure warns again and starts its back-off at one
    // second.
    m_warned = false;
    m_nextBackoffMs = 1000;
    update(m_pictureRect);
}

// ---- The demonstration camera ---------------------------------------------------------------

void CameraView::drawDemoFrame()
{
    // A small animated scene drawn here: the demonstrations use no network address.
    const QSize size = m_options.size.scaled(QSize(480, 360), Qt::KeepAspectRatio);
    // The scene fits 480x360 with the camera's proportions: 320x240 gives 480x360, 1920x1080 gives
    // 480x270.
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = qMax(0, m_options.demoNumber);
    const double t = m_demoTick++ / 10.0;
    const int w = size.width(), h = size.height();
    QLinearGradient sky(0, 0, 0, h);
    // Four scenes: a garden by day, a driveway, the garden at night, a winter dusk.
    const QColor skies[4] = {QColor(90, 150, 220), QColor(120, 160, 200), QColor(40, 50, 90), QColor(200, 120, 80)};
    // n % 4 picks one of the four colour sets, so demo numbers 0 and 4 look alike apart from the
    // label.
    const QColor top = skies[n % 4];
    sky.setColorAt(0, top);
    sky.setColorAt(1, top.lighter(160));
    p.fillRect(img.rect(), sky);
    // Clouds drift across.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    for (int i = 0; i < 3; ++i) {
        // Each cloud moves at 12, 17 or 22 pixels per second and wraps over w + 120, shifted by 60
        // so that it leaves and re-enters beyond the edges: at t = 0 the first sits at x = -60.
        const double x = std::fmod(t * (12 + 5 * i) + i * w / 3.0, w + 120.0) - 60;
        p.drawEllipse(QPointF(x, h * (0.12 + 0.08 * i)), 40, 14);
    }
    // Ground, a house and a tree.
    const QColor grounds[4] = {QColor(70, 140, 60), QColor(120, 120, 125), QColor(40, 80, 40), QColor(235, 235, 240)};
    p.setBrush(grounds[n % 4]);
    p.drawRect(QRectF(0, h * 0.7, w, h * 0.3));
    p.setBrush(QColor(200, 180, 150));
    p.drawRect(QRectF(w * 0.15, h * 0.42, w * 0.3, h * 0.28));
    p.setBrush(QColor(150, 60, 50));
    p.drawPolygon(QPolygonF({QPointF(w * 0.12, h * 0.43), QPointF(w * 0.3, h * 0.26), QPointF(w * 0.48, h * 0.43)}));
    p.setBrush(QColor(60, 90, 50));
    p.drawEllipse(QPointF(w * 0.75, h * 0.5), w * 0.07, h * 0.12);
    // A passer-by walks to and fro.
    const double px = w * (0.5 + 0.4 * std::sin(t / 3));
    p.setBrush(QColor(30, 30, 40));
    p.drawEllipse(QPointF(px, h * 0.72), 6, 6);
    p.drawRect(QRectF(px - 5, h * 0.74, 10, 22));
    // The camera's time stamp.
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(qMax(10, h / 18));
    p.setFont(f);
    p.drawText(QRect(6, 4, w - 12, h / 8), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("CAM %1  %2").arg(n + 1).arg(Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    p.end();
    showFrame(img);
}

// ---- Pan, tilt, zoom ------------------------------------------------------------------------

void CameraView::applySliderRanges()
{
    // Setting a range may move a slider's value; with m_updatingSlider set no such change is sent
    // to the camera. Reversed limits are swapped: pan-min 50 with pan-max -50 gives -50..50.
    const QScopedValueRollback<bool> quiet(m_updatingSlider, true);
    m_panSlider->setRange(rounded(qMin(m_options.panMin, m_options.panMax)), rounded(qMax(m_options.panMin, m_options.panMax)));
    m_tiltSlider->setRange(rounded(qMin(m_options.tiltMin, m_options.tiltMax)), rounded(qMax(m_options.tiltMin, m_options.tiltMax)));
    m_zoomSlider->setRange(rounded(qMin(m_options.zoomMin, m_options.zoomMax)), rounded(qMax(m_options.zoomMin, m_options.zoomMax)));
    m_panSlider->setValue(rounded(m_pan));
    m_tiltSlider->setValue(rounded(m_tilt));
    m_zoomSlider->setValue(rounded(m_zoom));
}

void CameraView::setSlider(QSlider *s, double v)
{
    // Moves the slider for a value that came from the camera or the code without sending it back.
    const QScopedValueRollback<bool> quiet(m_updatingSlider, true);
    s->setValue(rounded(v));
}

void CameraView::setPan(double v)
{
    // The unrounded value is kept; only the slider shows it rounded.
    m_pan = v;
    setSlider(m_panSlider, v);
}

void CameraView::setTilt(double v)
{
    m_tilt = v;
    setSlider(m_tiltSlider, v);
}

void CameraView::setZoom(double v)
{
    m_zoom = v;
    setSlider(m_zoomSlider, v);
}

void CameraView::sliderMoved(Axis axis, int value)
{
    // Changes made by code are not commands.
    if (m_updatingSlider)
        return;
    userActive();
    switch (axis) {
    case Axis::Pan: m_pan = value; break;
    case Axis::Tilt: m_tilt = value; break;
    case Axis::Zoom: m_zoom = value; break;
    }
    sendPtz(axis);
}

void CameraView::sendPtz(Axis axis)
{
    // The camera's tilt runs the other way round when inverted.
    const double tilt = m_options.tiltInverted ? m_options.tiltMax - m_tilt + m_options.tiltMin : m_tilt;
    QString error;
    if (!m_options.ptzPath.isEmpty()) {
        const QList<double> all{m_pan, tilt, m_zoom};
        // The template gets pan, tilt and zoom in that order; a refused template is logged and
        // nothing is queued.
        const auto path = formatNumbers(m_options.ptzPath, all, &error);
        std::optional<QString> body;
        if (path && !m_options.ptzPayload.isEmpty())
            body = formatNumbers(m_options.ptzPayload, all, &error);
        if (!path || (!m_options.ptzPayload.isEmpty() && !body)) {
            writeLog(QStringLiteral("Camera: pan/tilt/zoom template refused: ") + error);
            return;
        }
        // One combined command carries all three values: a newer one replaces any queued.
        for (auto it = m_queued.begin(); it != m_queued.end();)
            it = it->axis ? m_queued.erase(it) : it + 1;
        // Position queries and centre clicks carry no axis and stay queued; this command takes the
        // place of every queued slider command, whatever its axis.
        m_queued.push_back({*path, m_options.ptzMethod, body ? body->toUtf8() : QByteArray(), axis});
        pumpCommands();
        return;
    }
    const QString &format = axis == Axis::Pan ? m_options.panPath : axis == Axis::Tilt ? m_options.tiltPath : m_options.zoomPath;
    if (format.isEmpty())
        return;
    const double value = axis == Axis::Pan ? m_pan : axis == Axis::Tilt ? tilt : m_zoom;
    const auto path = formatNumbers(format, {value}, &error);
    if (!path) {
        writeLog(QStringLiteral("Camera: pan/tilt/zoom template refused: ") + error);
        return;
    }
    // Only the queued command for the same axis is replaced, so a fast drag sends its newest
    // value.
    for (auto it = m_queued.begin(); it != m_queued.end();)
        it = it->axis == axis ? m_queued.erase(it) : it + 1;
    m_queued.push_back({*path, m_options.ptzMethod, QByteArray(), axis});
    pumpCommands();
}

void CameraView::sendCommand(const QString &path, const QByteArray &method, const QByteArray &body, bool positionQuery)
{
    // Without an axis these are never replaced by slider commands.
    m_queued.push_back({path, method, body, std::nullopt, positionQuery});
    pumpCommands();
}

void CameraView::pumpCommands()
{
    // One command in flight per camera; the queue keeps only the newest value of each slider.
    if (m_commandCall || m_queued.empty())
        return;
    // The address is chosen for each command, so a relay refusal met by the stream applies here
    // too.
    const Route r = route();
    if (r.base.isEmpty()) {
        // No address to send to: none of the queue can go.
        m_queued.clear();
        return;
    }
    // Copied before removal, since erase would leave a reference to the front dangling.
    const Command c = m_queued.front();
    m_queued.erase(m_queued.begin());
    const QUrl url(r.base + c.path, QUrl::TolerantMode);
    HttpCallOptions o = m_network.callOptions ? m_network.callOptions(url) : HttpCallOptions{};
    o.url = url;
    o.method = c.method.isEmpty() ? QByteArray("GET") : c.method;
    o.body = c.body;
    o.username = m_options.username;
    o.password = m_options.password;
    o.connectTimeoutMs = kConnectTimeoutMs;
    o.readTimeoutMs = kReadTimeoutMs;
    // Answers are capped at 1 MiB.
    o.maxBody = 1024 * 1024;
    if (r.relay && m_network.relay)
        o.relay = m_network.relay();
    m_commandCall = std::make_unique<HttpCall>(std::move(o));
    m_commandCall->onFinished = [this, positionQuery = c.positionQuery](HttpCall &, const HttpResult &result) {
        // The call is freed once its handler has returned.
        freeObjectLater(std::move(m_commandCall), 0);
        commandFinished(result, positionQuery);
    };
    ++m_commandsSent;
    m_commandCall->start();
}

void CameraView::commandFinished(const HttpResult &r, bool positionQuery)
{
    // Every answer may tell where the camera points, until a position has been read.
    if (!m_ptzDone && r.ok() && r.bodyIsText) {
        // Any text answer is read, not only position queries, until one gives a position; the
        // readings go to the sliders without being sent back.
        const PtzPosition pos = readPtzPosition(
            r.text, PtzRanges{m_options.tiltMin, m_options.tiltMax, m_options.zoomMin, m_options.zoomMax, m_options.tiltInverted});
        if (pos.found()) {
            if (pos.pan)
                setPan(*pos.pan);
            if (pos.tilt)
                setTilt(*pos.tilt);
            if (pos.zoom)
                setZoom(*pos.zoom);
            m_ptzDone = true;
            m_infoTimer.stop();
        }
    }
    // Only an unanswered position query is repeated, after kInfoRepeatMs: connectStream resets the
    // count and askPosition raises it, so for one setOptions at most four queries go out (counts 1
    // to 4; the fourth is not repeated).
    if (positionQuery && !m_ptzDone && m_infoQueries <= 3 && !m_infoTimer.isActive())
        m_infoTimer.start(kInfoRepeatMs);
    pumpCommands();
}

void CameraView::askPosition()
{
    // Nothing is asked once a position is known.
    if (m_ptzDone || m_options.infoPath.isEmpty())
        return;
    ++m_infoQueries;
    sendCommand(m_options.infoPath, "GET", QByteArray(), true);
}

// ---- Controls and gestures ------------------------------------------------------------------

void CameraView::userActive()
{
    // The activity time is kept even while the controls are hidden; only a shown set restarts its
    // countdown.
    m_lastActive.start();
    if (m_controlsShown)
        m_hideTimer.start(kControlsHideMs);
}

void CameraView::showControls()
{
    m_controlsShown = true;
    // A combined template shows all three sliders; otherwise each slider needs its own template.
    const bool combined = !m_options.ptzPath.isEmpty();
    m_selectButton->setVisible(m_allowSelect);
    m_zoomSlider->setVisible(combined || !m_options.zoomPath.isEmpty());
    m_panSlider->setVisible(combined || !m_options.panPath.isEmpty());
    m_tiltSlider->setVisible(combined || !m_options.tiltPath.isEmpty());
    // Raised to the top among the view's children so they stay reachable.
    for (QWidget *w : {static_cast<QWidget *>(m_selectButton), static_cast<QWidget *>(m_zoomSlider),
                       static_cast<QWidget *>(m_panSlider), static_cast<QWidget *>(m_tiltSlider)})
        w->raise();
    userActive();
}

void CameraView::hideControls()
{
    m_controlsShown = false;
    m_hideTimer.stop();
    m_selectButton->hide();
    m_zoomSlider->hide();
    m_panSlider->hide();
    m_tiltSlider->hide();
}

void CameraView::clickAt(QPoint pos)
{
    // While the controls are hidden a click only brings them up.
    if (!m_controlsShown) {
        showControls();
        return;
    }
    userActive();
    if (m_options.centerPath.isEmpty() || !m_pictureRect.contains(pos) || m_pictureRect.isEmpty())
        return;
    // The pointer in the camera's own pixels (its pictures may be decoded smaller than sent);
    // until a picture tells them, those the configuration names.
    const QSize bitmap = m_cameraPictureSize.isEmpty() ? m_options.size : m_cameraPictureSize;
    // Maps into the camera's pixels: with the picture at x 0, 400 wide, and a 1280-wide camera, a
    // click at x 100 gives 320. The 64-bit product cannot overflow.
    const int x = int(qint64(pos.x() - m_pictureRect.x()) * bitmap.width() / m_pictureRect.width());
    const int y = int(qint64(pos.y() - m_pictureRect.y()) * bitmap.height() / m_pictureRect.height());
    QString path = m_options.centerPath;
    // The [x] and [y] marks in the centre path are replaced by the coordinates.
    path.replace(QLatin1String("[x]"), QString::number(x)).replace(QLatin1String("[y]"), QString::number(y));
    sendCommand(path, "GET", QByteArray());
}

void CameraView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    m_pressed = true;
    m_longPressDone = false;
    // A new gesture: a double click whose release never came (the view moved to or from full
    // screen under the pointer) is over.
    m_doubleClickPending = false;
    // Held for kLongPressMs this press becomes a long press.
    m_longPressTimer.start(kLongPressMs);
}

void CameraView::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(e);
    m_pressed = false;
    m_longPressTimer.stop();
    if (m_longPressDone || m_doubleClickPending) {
        // The press was a long press, or the second half of a double click: no click.
        m_longPressDone = false;
        m_doubleClickPending = false;
        return;
    }
    // A single click waits to see whether it is the first half of a double click.
    m_clickPos = e->position().toPoint();
    m_clickTimer.start(QApplication::doubleClickInterval());
}

void CameraView::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(e);
    // The double click takes the place of the second press: the waiting single click is dropped,
    // and m_doubleClickPending makes the release that follows produce no click.
    m_clickTimer.stop();
    m_longPressTimer.stop();
    m_doubleClickPending = true;
    m_pressed = true;
    if (onToggleFullScreen)
        onToggleFullScreen(this);
}

// ---- Layout and painting --------------------------------------------------------------------

void CameraView::layoutControls()
{
    const int w = width(), h = height();
    // An empty option size falls back to 320x240, so nothing below divides by zero.
    const QSize csize = m_options.size.isEmpty() ? QSize(320, 240) : m_options.size;
    // The picture keeps the camera's proportions: full width centred vertically, or full
    // height centred horizontally, whichever side limits.
    if (qint64(w) * csize.height() <= qint64(h) * csize.width()) {
        // E.g. a 400x400 view and a 320x240 camera: 400·240 ≤ 400·320, so the picture is 400x300
        // at y = 50.
        const int ph = int(qint64(w) * csize.height() / csize.width());
        m_pictureRect = QRect(0, (h - ph) / 2, w, ph);
    } else {
        const int pw = int(qint64(h) * csize.width() / csize.height());
        m_pictureRect = QRect((w - pw) / 2, 0, pw, h);
    }
    if (m_designOne) {
        // The slider places depend on the design; qMax keeps sizes non-negative in a very small
        // view.
        m_zoomSlider->setGeometry(75, 20, qMax(0, w - 150), 22);
        m_tiltSlider->setGeometry(w - 45, 50, 22, qMax(0, h - 100));
        m_panSlider->setGeometry(75, h - 75, qMax(0, w - 150), 22);
    } else {
        m_zoomSlider->setGeometry(5, 2, qMax(0, w - 15), 18);
        m_tiltSlider->setGeometry(w - 20, 20, 18, qMax(0, h - 40));
        m_panSlider->setGeometry(5, h - 20, qMax(0, w - 15), 18);
    }
    m_selectButton->setGeometry(5, 25, 30, 30);
}

void CameraView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    layoutControls();
    // Pictures are decoded at the size shown: an MJPEG stream takes the new size for its next
    // pictures; the RTSP player is started again when the view grew much (full screen).
    if (m_mjpeg) {
        m_decodeSize = decodeSize();
        m_mjpeg->setSize(m_decodeSize);
    } else if (m_rtsp && m_decodeSize.isValid()) {
        // Example: decoded at 400x300, the player restarts only beyond 500 wide or 375 high;
        // shrinking never restarts it. A player started before the first layout has an invalid
        // size and is not restarted here.
        const QSize want = decodeSize();
        if (want.width() > m_decodeSize.width() * 5 / 4 || want.height() > m_decodeSize.height() * 5 / 4) {
            stopStream();
            startStream();
        }
    }
}

void CameraView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Without rounded corners the view is black with the picture letterboxed on it.
    if (m_cornerRadius <= 0 || !m_corners) {
        p.fillRect(rect(), Qt::black);
        if (!m_picture.isNull() && !m_pictureRect.isEmpty())
            p.drawImage(m_pictureRect, m_picture);
        return;
    }
    // Rounded at the frame's outer corners: the picture is drawn off screen and filled into
    // the rounded outline, so its edge is smooth (a clip would be jagged).
    const qreal dpr = devicePixelRatioF();
    // The canvas is made in device pixels so the picture stays sharp on high-density screens.
    QImage canvas(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    if (!m_picture.isNull() && !m_pictureRect.isEmpty()) {
        QPainter c(&canvas);
        c.scale(dpr, dpr);
        c.setRenderHint(QPainter::SmoothPixmapTransform);
        c.drawImage(m_pictureRect, m_picture);
    }
    const QRectF r = rect();
    // The radius is limited to half the shorter side: 20 on a 30-high view gives 15.
    const qreal d = qMin<qreal>(m_cornerRadius, qMin(r.width(), r.height()) / 2);
    QPainterPath path;
    // Each corner whose bit is set is cut by d and bent with a quadratic curve through the corner
    // point; a clear bit leaves a square corner.
    path.moveTo(r.left() + ((m_corners & 1) ? d : 0), r.top());
    path.lineTo(r.right() - ((m_corners & 2) ? d : 0), r.top());
    if (m_corners & 2)
        path.quadTo(r.topRight(), QPointF(r.right(), r.top() + d));
    path.lineTo(r.right(), r.bottom() - ((m_corners & 8) ? d : 0));
    if (m_corners & 8)
        path.quadTo(r.bottomRight(), QPointF(r.right() - d, r.bottom()));
    path.lineTo(r.left() + ((m_corners & 4) ? d : 0), r.bottom());
    if (m_corners & 4)
        path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - d));
    path.lineTo(r.left(), r.top() + ((m_corners & 1) ? d : 0));
    if (m_corners & 1)
        path.quadTo(r.topLeft(), QPointF(r.left() + d, r.top()));
    path.closeSubpath();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QBrush brush(canvas);
    // Scales the device-pixel canvas back to widget units so it lines up with the outline.
    brush.setTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    p.setBrush(brush);
    p.drawPath(path);
}

void CameraView::watchWindow()
{
    // Minimising the window stops the stream: its state changes are watched.
    QWidget *w = window();
    if (w == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    // A view that is itself a window watches nothing.
    m_watchedWindow = w != this ? w : nullptr;
    if (m_watchedWindow)
        m_watchedWindow->installEventFilter(this);
}

void CameraView::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The window is checked again because the view may have moved into another one while hidden.
    watchWindow();
    updateStreaming();
}

void CameraView::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    // isVisible is now false, so the stream stops.
    updateStreaming();
}

void CameraView::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ParentChange)
        watchWindow(); // moved to another window (full screen and back)
}

bool CameraView::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_watchedWindow && e->type() == QEvent::WindowStateChange)
        QTimer::singleShot(0, this, &CameraView::updateStreaming);
    return QWidget::eventFilter(watched, e);
}
