#pragma once
// One camera on a page: its pictures (an MJPEG stream or still picture over HTTP, an RTSP
// stream, or a demonstration camera drawn here), kept in the proportions the configuration
// gives, with pan, tilt and zoom sliders, click-to-centre and the camera's position read back.
//
// A view streams only while it is wanted (connectStream), shown, and its window is not
// minimised: hiding the page, the frame or the window stops the stream, showing it again
// starts a new one. A stream that fails or ends is started again after 1, 2, 4 ... 30 s; a
// still picture is fetched again at the refresh pace. Warnings about a camera are shown once
// until a picture arrives.

#include "CameraOptions.h"
#include "HttpCall.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class MjpegStream;
class RtspPlayer;
class QSlider;
class QToolButton;

class CameraView : public QWidget
{
    Q_OBJECT
public:
    // Where the view's calls go: the relay and the remote state of the current connection.
    // The default asks the controller; tests give their own.
    struct Network
    {
        // The channel to the device runs over its remote endpoint.
        std::function<bool()> remote;
        // The account wants cameras reached through the relay when remote.
        std::function<bool()> accountUsesRelay;
        // The options of a call to the address (trust), and the relay route.
        std::function<HttpCallOptions(const QUrl &url)> callOptions;
        std::function<std::optional<HttpRelay>()> relay;
    };
    static Network controllerNetwork();

    explicit CameraView(QWidget *parent = nullptr, bool designOne = false);
    ~CameraView() override;

    void setOptions(const CameraOptions &options);
    const CameraOptions &options() const { return m_options; }
    void setNetwork(Network network) { m_network = std::move(network); }
    void setDesignOne(bool yes);
    // The grid allows enlarging this camera: its controls have the select icon.
    void setAllowSelect(bool yes);
    void setSelected(bool yes);
    // Rounded corners (radius in pixels; corners: 1 top left, 2 top right, 4 bottom left,
    // 8 bottom right); outside them the view draws nothing.
    void setRoundedCorners(int radius, int corners);

    // Wanted or not; the stream runs while wanted and shown.
    void connectStream();
    void disconnectStream();
    // The page around the view goes or comes (the stream stops and starts with it).
    void willHide();
    void didShow();
    void pauseDemoVideo();
    void showDemoVideo();

    // Move a slider without sending a command (a position read back).
    void setPan(double v);
    void setTilt(double v);
    void setZoom(double v);
    double pan() const { return m_pan; }
    double tilt() const { return m_tilt; }
    double zoom() const { return m_zoom; }

    // A double click, or a long press, on the picture.
    std::function<void(CameraView *)> onToggleFullScreen;
    // The select icon was pressed.
    std::function<void(CameraView *)> onSelect;

    // ---- State, for the frame and for tests ----
    bool streaming() const;
    bool wanted() const { return m_wanted; }
    bool controlsShown() const { return m_controlsShown; }
    // A click waits to see whether a second one makes it a double click.
    bool clickPending() const { return m_clickTimer.isActive(); }
    const QImage &picture() const { return m_picture; }
    int framesShown() const { return m_framesShown; }
    // The address the last picture request went to, and whether it went through the relay.
    QUrl lastStreamUrl() const { return m_lastStreamUrl; }
    bool lastStreamRelayed() const { return m_lastStreamRelayed; }
    // The wait before the next attempt after a failure, in ms (0: none pending).
    int retryDelayMs() const { return m_retryTimer.isActive() ? m_retryDelayMs : 0; }
    bool relayRefused() const { return m_relayRefused; }
    QRect pictureRect() const { return m_pictureRect; }
    QSlider *panSlider() const { return m_panSlider; }
    QSlider *tiltSlider() const { return m_tiltSlider; }
    QSlider *zoomSlider() const { return m_zoomSlider; }
    QToolButton *selectButton() const { return m_selectButton; }
    // Pan/tilt/zoom and centre commands sent, and position queries.
    int commandsSent() const { return m_commandsSent; }
    bool commandPending() const { return m_commandCall || !m_queued.empty(); }

    // Gesture times.
    static constexpr int kControlsHideMs = 4000;
    static constexpr int kLongPressMs = 700;
    static constexpr int kMaxRetryMs = 30000;
    static constexpr int kInfoRepeatMs = 3000;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    enum class Axis { Pan, Tilt, Zoom };
    struct Route
    {
        QString base;
        bool relay = false;
    };
    Route route() const;
    QString rtspAddress() const;
    bool shouldStream() const;
    void watchWindow();
    void updateStreaming();
    void startStream();
    void stopStream();
    void streamEnded(int status, int httpCode, RelayFailure relay, const QString &why);
    void scheduleRetry(int ms);
    void showFrame(const QImage &image);
    void warnOnce(const QString &logLine, const QString &text);
    QSize decodeSize() const;
    void layoutControls();
    void showControls();
    void hideControls();
    void userActive();
    void sliderMoved(Axis axis, int value);
    void sendPtz(Axis axis);
    void sendCommand(const QString &path, const QByteArray &method, const QByteArray &body, bool positionQuery = false);
    void pumpCommands();
    void commandFinished(const HttpResult &r, bool positionQuery);
    void askPosition();
    void clickAt(QPoint pos);
    void drawDemoFrame();
    void applySliderRanges();
    void setSlider(QSlider *s, double v);

    CameraOptions m_options;
    Network m_network;
    bool m_designOne = false;
    bool m_allowSelect = false;
    int m_cornerRadius = 0;
    int m_corners = 0;

    bool m_wanted = false;
    bool m_pageHidden = false;
    bool m_demoPaused = false;
    bool m_firstConnect = true;
    bool m_relayRefused = false; // the relay refused the camera: go straight to the outside address
    std::unique_ptr<MjpegStream> m_mjpeg;
    std::unique_ptr<RtspPlayer> m_rtsp;
    QSize m_decodeSize;
    bool m_gotFrameThisStream = false;
    QTimer m_retryTimer;
    int m_retryDelayMs = 0;
    int m_nextBackoffMs = 1000;
    bool m_warned = false;
    QUrl m_lastStreamUrl;
    bool m_lastStreamRelayed = false;

    QImage m_picture;
    QSize m_cameraPictureSize; // the last picture's size in the camera's own pixels
    int m_framesShown = 0;
    QRect m_pictureRect;

    // Demonstration camera.
    QTimer m_demoTimer;
    int m_demoTick = 0;

    // Pan, tilt, zoom.
    double m_pan = 0, m_tilt = 0, m_zoom = 0;
    QSlider *m_panSlider = nullptr;
    QSlider *m_tiltSlider = nullptr;
    QSlider *m_zoomSlider = nullptr;
    QToolButton *m_selectButton = nullptr;
    bool m_updatingSlider = false;
    bool m_ptzDone = false;
    int m_infoQueries = 0;
    QTimer m_infoTimer;
    struct Command
    {
        QString path;
        QByteArray method, body;
        std::optional<Axis> axis; // a slider command: a newer one of the same axis replaces it
        bool positionQuery = false;
    };
    std::unique_ptr<HttpCall> m_commandCall;
    std::vector<Command> m_queued;
    int m_commandsSent = 0;

    // Controls and gestures.
    bool m_controlsShown = false;
    QElapsedTimer m_lastActive;
    QTimer m_hideTimer;
    QTimer m_clickTimer; // a single click waits to see whether a double click follows
    QTimer m_longPressTimer;
    QPoint m_clickPos;
    bool m_pressed = false;
    bool m_longPressDone = false;
    bool m_doubleClickPending = false;
    QPointer<QWidget> m_watchedWindow;
};
