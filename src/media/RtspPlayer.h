#pragma once
// A camera's RTSP stream through the FFmpeg libraries: opened over TCP or UDP with time-outs,
// read and decoded on the player's own thread and scaled there to the view's size; pictures go
// to the UI thread through a one-slot mailbox. Stopping interrupts any wait of the libraries at
// once (their interrupt callback asks the stop flag). Only rtsp and rtsps addresses are played,
// and no player option is taken from the configuration.

#include "FrameMailbox.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class RtspPlayer
{
public:
    struct Options
    {
        QString url;
        bool tcp = true;             // interleaved over the RTSP connection, else UDP
        int openTimeoutMs = 10000;   // connecting and reading the stream's description
        int readTimeoutMs = 5000;    // longest silence while playing
        QSize size;                  // decode size (aspect kept, never enlarged); invalid: full
    };

    explicit RtspPlayer(Options options);
    ~RtspPlayer();
    RtspPlayer(const RtspPlayer &) = delete;
    RtspPlayer &operator=(const RtspPlayer &) = delete;

    // The newest picture, on the thread that started the player.
    std::function<void(const QImage &)> onFrame;
    // The stream ended or could not be played (not after stop()).
    std::function<void(const QString &why)> onEnded;

    void start();
    // Returns at once; the player's thread ends within one wait of the libraries.
    void stop();
    bool running() const;
    int decoded() const { return m_box ? m_box->decoded() : 0; }

    static bool isPlayableAddress(const QString &url);

    struct Run; // one playing: its thread and stop flag

private:
    Options m_options;
    std::shared_ptr<FrameMailbox> m_box;
    std::shared_ptr<Run> m_run;
    std::unique_ptr<QObject> m_contextOwner; // the end report's context, on this thread
};
