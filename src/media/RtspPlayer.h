#pragma once
// A camera's RTSP stream for a view: played by the RTSP module (RtspStream.h), which is loaded
// on the first use, with the pictures handed to the UI thread through a one-slot mailbox.
// Stopping returns at once; the stream's thread ends within one wait of the libraries. Only
// rtsp addresses are played, and no player option is taken from the configuration.

#include "FrameMailbox.h"
#include "RtspStream.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class RtspPlayer
{
public:
    using Options = RtspOptions;

    // A player, or none when the RTSP module cannot be loaded (moduleError() says why).
    static std::unique_ptr<RtspPlayer> create(Options options);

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
    // The stream's thread has not ended yet; after stop() it turns false when it has.
    bool running() const;
    int decoded() const { return m_box ? m_box->decoded() : 0; }

    // Why an address is not played (empty: it is).
    static QString refusal(const QString &url) { return rtspRefusal(url); }
    static bool isPlayableAddress(const QString &url) { return refusal(url).isEmpty(); }

    // The module: in the module folder (getModuleDir), else, for programs in the build tree,
    // where the build put it. Loaded once, on first use.
    static bool moduleAvailable();
    static QString moduleError();
    // The file the module was loaded from; empty when it could not be loaded.
    static QString moduleFile();
    // Tests: the module file to load instead (a missing one shows the failure); empty restores
    // the normal search.
    static void setModuleFileForTests(const QString &path);

    struct EndReport; // where a stream's end is reported, until the player stops

private:
    Options m_options;
    std::shared_ptr<FrameMailbox> m_box;
    std::unique_ptr<RtspStream> m_stream; // kept after stop() to see its thread end
    std::shared_ptr<EndReport> m_report;
    std::unique_ptr<QObject> m_contextOwner; // the end report's context, on this thread
};
