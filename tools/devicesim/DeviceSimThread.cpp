/*
 * Runs a DeviceSim on a private QThread behind a context QObject. start moves the context onto the
 * thread, builds and starts the sim there, and caches its ports so the port getters never cross
 * threads. call, execute and fingerprint hop onto that thread and wait for the answer, while log
 * lines reach a mutex-guarded list. stop deletes the sim on its own thread before that thread
 * quits.
 */
#include "DeviceSimThread.h"

#include "Settings.h"

#include <QMetaObject>
#include <cstdio>
#include <future>

namespace devicesim {

namespace {
// Runs f on the context object's thread and waits for it. The hand-over goes through a
// std::promise rather than Qt's blocking connection, so that ThreadSanitizer sees the order.
void runBlocking(QObject *context, const std::function<void()> &f)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    QMetaObject::invokeMethod(
        context,
        [&] {
            f();
            done.set_value();
        },
        Qt::QueuedConnection);
    // The captured references stay valid because the caller blocks here; calling this from the
    // context's own thread would never return, since the queued lambda could not run.
    finished.wait();
}
} // namespace

DeviceSimThread::DeviceSimThread(DeviceSimOptions options) : m_options(std::move(options))
{
    m_thread.setObjectName(QStringLiteral("devicesim"));
}

DeviceSimThread::~DeviceSimThread()
{
    stop();
}

bool DeviceSimThread::start(QString *error)
{
    // A second start leaves the running sim as it is.
    if (m_context)
        return true;
    m_context = std::make_unique<QObject>();
    m_context->moveToThread(&m_thread);
    m_thread.start();
    bool ok = false;
    const bool verbose = qEnvironmentVariableIsSet("HOVRA_DEVICESIM_VERBOSE");
    runBlocking(
        m_context.get(),
        [&] {
            // Parenting to the context puts the sim on m_thread, so its sockets are created there.
            m_sim = new DeviceSim(m_options, m_context.get()); // owned by the context object
            // The sink runs on the sim's thread, and logLines may read from another, hence the
            // lock.
            m_sim->setLogSink([this, verbose](const QString &line) {
                if (verbose)
                    std::fprintf(stderr, "%s\n", qPrintable(line));
                QMutexLocker lock(&m_logMutex);
                m_log << line;
            });
            ok = m_sim->start(error);
            m_devicePort = m_sim->devicePort();
            m_relayPort = m_sim->relayPort();
            m_cloudPort = m_sim->cloudPort();
            m_cameraPort = m_sim->cameraPort();
            m_cameraTlsPort = m_sim->cameraTlsPort();
        });
    // On failure, stop resets m_context so that a later start can try again.
    if (!ok)
        stop();
    return ok;
}

void DeviceSimThread::stop()
{
    if (!m_context)
        return;
    runBlocking(m_context.get(), [this] {
        delete m_sim; // the sockets must go on their own thread
        m_sim = nullptr;
        // Detaching the context lets m_context.reset() destroy it from the calling thread once
        // m_thread has ended.
        m_context->moveToThread(nullptr);
    });
    m_thread.quit();
    m_thread.wait();
    m_context.reset();
}

void DeviceSimThread::call(const std::function<void(DeviceSim &)> &f)
{
    if (!m_sim)
        return;
    runBlocking(m_context.get(), [&] { f(*m_sim); });
}

QString DeviceSimThread::execute(const QString &command)
{
    // Kept when call does nothing because there is no sim.
    QString answer = QStringLiteral("ERR not running");
    call([&](DeviceSim &s) { answer = s.execute(command); });
    return answer;
}

QString DeviceSimThread::fingerprint()
{
    QString fp;
    call([&](DeviceSim &s) { fp = s.device().fingerprint(); });
    return fp;
}

QStringList DeviceSimThread::logLines() const
{
    QMutexLocker lock(&m_logMutex);
    return m_log;
}

void DeviceSimThread::clearLog()
{
    QMutexLocker lock(&m_logMutex);
    m_log.clear();
}

} // namespace devicesim

void devicesim::DeviceSimThread::fillAccount(Settings &account)
{
    account.LocalHost = QStringLiteral("127.0.0.1");
    account.LocalPort = m_devicePort;
    account.Username = QStringLiteral("demo");
    account.Password = QStringLiteral("demo1234");
    account.SharedKey = QStringLiteral("house-key");
    account.Profile = 1;
    // A fingerprint "AB:CD" becomes "abcd"; it is empty when no sim is running.
    account.appCertificate = fingerprint().remove(QLatin1Char(':')).toLower();
}
