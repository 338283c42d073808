#include "RtspPlayer.h"

#include "Helpers.h"

#include <QLibrary>
#include <QMetaObject>
#include <mutex>

struct RtspPlayer::EndReport
{
    std::mutex mutex;
    QObject *context = nullptr; // cleared when the player stops or goes
};

namespace {

struct Module
{
    bool tried = false;
    QString overrideFile;
    std::unique_ptr<QLibrary> library; // never unloaded: stopped streams' threads run its code
    OpenRtspStream open = nullptr;
    QString error;
};

Module &module()
{
    static Module m;
    return m;
}

OpenRtspStream openFunction()
{
    Module &m = module();
    if (m.tried)
        return m.open;
    m.tried = true;
    QStringList files;
    if (!m.overrideFile.isEmpty()) {
        files << m.overrideFile;
    } else {
        const QString moduleDir = getModuleDir();
        if (!moduleDir.isEmpty())
            files << moduleDir + QStringLiteral("hovra_rtsp");
#ifdef HOVRA_RTSP_MODULE_BUILD_DIR
        // Programs in the build tree (the tests) share the one module the build made. An
        // installed program never looks there: that folder may be anyone's on this machine.
        if (!isInstalledLayout(getProgramDir()))
            files << QStringLiteral(HOVRA_RTSP_MODULE_BUILD_DIR "/hovra_rtsp");
#endif
    }
    QStringList errors;
    for (const QString &file : std::as_const(files)) {
        auto library = std::make_unique<QLibrary>(file);
        if (!library->load()) {
            errors << library->errorString();
            continue;
        }
        m.open = reinterpret_cast<OpenRtspStream>(library->resolve(kOpenRtspStreamSymbol));
        if (!m.open) {
            errors << library->errorString();
            continue;
        }
        m.library = std::move(library);
        m.error.clear();
        return m.open;
    }
    m.error = QStringLiteral("RTSP cameras cannot be played: the module hovra_rtsp is missing (%1)")
                  .arg(errors.join(QStringLiteral("; ")));
    return nullptr;
}

} // namespace

std::unique_ptr<RtspPlayer> RtspPlayer::create(Options options)
{
    if (!openFunction())
        return nullptr;
    return std::make_unique<RtspPlayer>(std::move(options));
}

RtspPlayer::RtspPlayer(Options options) : m_options(std::move(options)) {}

RtspPlayer::~RtspPlayer()
{
    stop();
}

bool RtspPlayer::moduleAvailable()
{
    return openFunction() != nullptr;
}

QString RtspPlayer::moduleFile()
{
    openFunction();
    return module().library ? module().library->fileName() : QString();
}

QString RtspPlayer::moduleError()
{
    openFunction();
    return module().error;
}

void RtspPlayer::setModuleFileForTests(const QString &path)
{
    Module &m = module();
    m.overrideFile = path;
    m.tried = false;
    m.open = nullptr;
    // A module already loaded stays in memory (QLibrary never unloads on destruction).
    m.library.reset();
    m.error.clear();
}

void RtspPlayer::start()
{
    stop();
    m_stream.reset(); // a stopped stream's thread ends on its own
    m_box = FrameMailbox::create([this](const QImage &image) {
        if (onFrame)
            onFrame(image);
    });
    // The end report comes through a context object that goes with the player (and with it any
    // report still queued).
    m_contextOwner = std::make_unique<QObject>();
    auto report = std::make_shared<EndReport>();
    report->context = m_contextOwner.get();
    m_report = report;
    const auto ended = [this, report](const QString &why) {
        std::lock_guard lock(report->mutex);
        if (!report->context || why.isEmpty())
            return;
        QMetaObject::invokeMethod(report->context, [this, why] {
            if (onEnded)
                onEnded(why);
        }, Qt::QueuedConnection);
    };
    const QString refused = refusal(m_options.url);
    if (!refused.isEmpty()) {
        ended(refused);
        return;
    }
    const OpenRtspStream open = openFunction();
    if (!open) {
        ended(moduleError());
        return;
    }
    RtspSinks sinks;
    sinks.picture = [box = m_box](QImage image) { box->put(std::move(image)); };
    sinks.ended = ended;
    m_stream.reset(open(m_options, std::move(sinks)));
}

void RtspPlayer::stop()
{
    if (m_box)
        m_box->close();
    if (m_stream)
        m_stream->stop();
    if (m_report) {
        std::lock_guard lock(m_report->mutex);
        m_report->context = nullptr;
    }
    m_report.reset();
    m_contextOwner.reset();
    m_box.reset();
}

bool RtspPlayer::running() const
{
    return m_stream && m_stream->running();
}
