#pragma once
// The cameras of one camera component: one camera, four in a 2 x 2 grid (one of which may be
// enlarged), or a sequence showing each camera in turn. A double click (or a long press) on a
// camera shows the frame full screen and back; only one frame is full screen at a time, and
// an alert ends it (leaveFullScreen).

#include "CameraOptions.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

class CameraView;
class CameraFullScreen;

class CameraFrame : public QWidget
{
    Q_OBJECT
public:
    enum ViewType { Single = 1, Sequence = 2, Quad = 4 };

    explicit CameraFrame(QWidget *parent = nullptr, bool designOne = false);
    ~CameraFrame() override;

    void setExtra(const QString &extra);
    void setCameraCount(int count);
    int cameraCount() const { return int(m_cams.size()); }
    // 1-based; none out of range.
    CameraView *camera(int number) const;
    ViewType viewType() const { return m_viewType; }
    // The radius of the frame's outer corners (0: square), and which of them are rounded
    // (1 top left, 2 top right, 4 bottom left, 8 bottom right).
    void setCornerRadius(int radius, int corners = 15);

    void connectStreams();
    void disconnectStreams();
    void didShow();
    void willHide();
    void pauseDemoVideo();
    void showDemoVideo();

    // The grid shows only this camera (1-based), or all again.
    void beginSelect(int number);
    void endSelect();
    int selectedCamera() const { return m_selected; }
    // The camera the sequence shows (1-based).
    int sequenceCamera() const { return m_seqCam; }

    void toggleFullScreen();
    void endFullScreen();
    bool isFullScreen() const { return m_fullScreen != nullptr; }
    // Ends the full screen of whichever frame shows one (an alert arrived).
    static void leaveFullScreen();
    // The full-screen window while one is shown (tests).
    static QWidget *fullScreenWindow();

    void makeLayout();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void nextInSequence();

    bool m_designOne = false;
    int m_cornerRadius = 0;
    int m_corners = 15;
    CameraFrameOptions m_frameOptions;
    ViewType m_viewType = Single;
    int m_selected = -1;
    int m_seqCam = 1;
    QTimer m_seqTimer;
    QWidget *m_stage = nullptr; // holds the cameras; moves to the full-screen window and back
    std::vector<CameraView *> m_cams;
    std::unique_ptr<CameraFullScreen> m_fullScreen;
    static QPointer<CameraFrame> s_fullScreenFrame;
};

// The black, borderless, always-on-top window a frame is shown full screen in, with a close
// square at its top right; the square, Escape and leaving the window system's full-screen
// state all end it.
class CameraFullScreen : public QWidget
{
    Q_OBJECT
public:
    CameraFullScreen();
    ~CameraFullScreen() override;
    std::function<void()> onClose;
    QRect closeSquare() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void requestClose();
    QWidget *m_closeButton = nullptr;
    bool m_wasFullScreen = false;
};
