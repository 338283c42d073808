#pragma once
// The options of a camera component: entries "key=value" separated by ",". A key may start
// with "CAM" and two digits naming the camera (1-based); without them it is camera 1's.
// Addresses, paths, credentials and templates are hexadecimal UTF-8. Numbers use "." as the
// decimal separator. Every number is clamped to what the views can use: no zero-length timer,
// no picture of zero size, no more cameras than a frame can show.

#include <QList>
#include <QSize>
#include <QString>

struct CameraOptions
{
    QString username, password;
    double refreshSeconds = 3;
    QString url, urlex;         // local and outside base addresses
    QString rtspUrl, rtspUrlex; // either makes the view an RTSP view
    QSize size{320, 240};       // the picture's proportions
    QString imagePath, centerPath, panPath, tiltPath, zoomPath, infoPath;
    double panMin = -100, panMax = 100, tiltMin = -100, tiltMax = 100, zoomMin = -100, zoomMax = 100;
    bool tiltInverted = false;
    QString ptzPath, ptzPayload;
    QByteArray ptzMethod = "GET"; // a plain token, else GET
    bool neverRelay = false;      // "Tunl=0"
    bool noWarning = false;
    bool noCamera = false;
    int demoNumber = -1;
    bool rtspOverUdp = false;

    bool isRtsp() const { return !rtspUrl.isEmpty() || !rtspUrlex.isEmpty(); }
};

struct CameraFrameOptions
{
    bool quad = false;          // four cameras in a 2 x 2 grid
    bool allowSelect = false;   // one camera of the grid may be enlarged
    double sequenceSeconds = 0; // > 0: one camera at a time, each this long
    QList<CameraOptions> cameras; // at least one
};

CameraFrameOptions parseCameraOptions(const QString &extra);

constexpr int kMaxCameras = 16;
