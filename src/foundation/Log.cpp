/*
 * Keeps one process-wide log file and an optional listener behind a single mutex. writeLog stamps
 * each line with the time and masks secrets. Under the lock it rotates the file if needed, writes
 * and flushes, and copies the listener. The listener then runs with the lock released, queued to
 * the application's thread when the caller is on another one. Until openLogFile succeeds, and
 * after closeLogFile or a failed reopen during rotation, lines reach only the listener.
 */
#include "Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>
#include <QThread>
#include <QTime>
#include <mutex>

namespace {
std::mutex g_logMutex;
std::unique_ptr<QFile> g_file;
QString g_path;
// Default rotation size of 10 MiB; setLogRotateSize replaces it under the lock.
qint64 g_rotateSize = 10 * 1024 * 1024;
std::function<void(const QString &)> g_listener;

QString previousCopyPath(const QString &path)
{
    const QFileInfo fi(path);
    // The previous copy sits beside the log with ".1" before the suffix: "log.txt" gives
    // "log.1.txt".
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".1.") + fi.suffix());
}

// Called with the lock held.
void rotateIfNeeded(qint64 incoming)
{
    // The incoming bytes are counted, so a 9 MiB file about to receive a 2 MiB line is rotated
    // first. A single line larger than the limit is still written after rotating.
    if (!g_file || g_file->size() + incoming <= g_rotateSize)
        return;
    g_file->close();
    const QString old = previousCopyPath(g_path);
    // The old copy is removed first because QFile::rename does not overwrite an existing file.
    QFile::remove(old);
    QFile::rename(g_path, old);
    g_file->setFileName(g_path);
    // If reopening fails the file is dropped, and later lines go only to the listener until
    // openLogFile is called again.
    if (!g_file->open(QIODevice::WriteOnly | QIODevice::Append))
        g_file.reset();
}
} // namespace

// The quick check skips both expressions for lines with neither sign. Each match keeps the key and
// separator and replaces the value with "***", and a value stops at whitespace, "&", "," or ";":
// "password=abc&x=1" becomes "password=***&x=1".
QString redactSecrets(const QString &text)
{
    // Every secret follows a "=" or a ":"; most lines have neither.
    if (!text.contains(QLatin1Char('=')) && !text.contains(QLatin1Char(':')))
        return text;
    static const QRegularExpression header(QStringLiteral("\\b(AppToken\\s*:\\s*)\\S+"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression field(
        QStringLiteral("\\b((?:password|pass|passwd|pw|pwd|sk|sharedkey|token|apptoken|hash|tunlhash|"
                       "authorization)\\s*[=:]\\s*)[^\\s&,;]+"),
        QRegularExpression::CaseInsensitiveOption);
    QString s = text;
    s.replace(header, QStringLiteral("\\1***"));
    s.replace(field, QStringLiteral("\\1***"));
    return s;
}

void writeLog(const QString &text)
{
    const QString line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) +
                         QStringLiteral(" - ") + redactSecrets(text);
    std::function<void(const QString &)> listener;
    {
        std::lock_guard lock(g_logMutex);
        if (g_file) {
            const QByteArray bytes = line.toUtf8() + "\r\n";
            rotateIfNeeded(bytes.size());
            // Checked again because rotateIfNeeded may have dropped the file.
            if (g_file) {
                g_file->write(bytes);
                g_file->flush();
            }
        }
        // Copied under the lock so a concurrent setLogListener cannot swap it while it is being
        // called.
        listener = g_listener;
    }
    if (!listener)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object, the listener is called directly on the caller's thread.
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, [listener, line] { listener(line); }, Qt::QueuedConnection);
    else
        listener(line);
}

bool openLogFile(const QString &path)
{
    std::lock_guard lock(g_logMutex);
    auto f = std::make_unique<QFile>(path);
    if (!f->open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // The previous file is replaced only after the new one opens, so a failed open leaves logging
    // as it was.
    g_file = std::move(f);
    g_path = path;
    return true;
}

void closeLogFile()
{
    std::lock_guard lock(g_logMutex);
    g_file.reset();
}

bool logFileOpen()
{
    std::lock_guard lock(g_logMutex);
    return g_file != nullptr;
}

void setLogRotateSize(qint64 bytes)
{
    std::lock_guard lock(g_logMutex);
    g_rotateSize = bytes;
}

void setLogListener(std::function<void(const QString &)> listener)
{
    std::lock_guard lock(g_logMutex);
    g_listener = std::move(listener);
}
