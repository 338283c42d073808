/*
 * Sets up real web servers on loopback for tests. makeCertificates runs the openssl program to
 * make an authority and two signed server certificates. The site writers pick ports with freePort
 * and write a configuration and content files, and the argument helpers give foreground command
 * lines for them. ServerProcess runs such a program under a small shell, waits until its port
 * accepts connections, and ends it with SIGTERM, or with SIGKILL after five seconds. A lighttpd
 * site names the certificate paths, so makeCertificates must run before writeLighttpdSite, and a
 * site must be written before its server is started on the site's ports.
 */
#include "WebServers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace webservers {

namespace {

// Creates any missing parent folders and truncates an existing file. Fails if the file cannot be
// opened or if fewer bytes are written than given; error is filled only when it is non-null.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

// Runs openssl in dir, so its relative file names such as ca.key land there. Merged channels put
// its stdout and stderr into one error text. A timeout after 60 s, a crash or a nonzero exit code
// all count as failure.
bool runOpenssl(const QString &dir, const QStringList &arguments, QString *error)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("openssl %1: %2").arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

// The server programs read the site as another user when started by root.
void openToAll(const QString &dir)
{
    // Adds read and search for group and others while keeping the owner's existing bits.
    QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                   QFile::ExeGroup);
}

// Builds one htdigest line, user:realm:hex MD5 of "user:realm:password". The password is hashed as
// UTF-8, so its non-ASCII letter adds two bytes.
QByteArray htdigestLine(const QString &user, const QString &password)
{
    const QByteArray u = user.toUtf8();
    return u + ':' + kRealm + ':' +
           QCryptographicHash::hash(u + ':' + kRealm + ':' + password.toUtf8(), QCryptographicHash::Md5).toHex() + '\n';
}

} // namespace

// Port 0 lets the system choose a port. The listener closes when s goes out of scope, so the
// number is only known to have been unused at that moment.
quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

bool installed(const QString &program)
{
    return QFileInfo(program).isExecutable();
}

// The ec options make a P-256 key written without a passphrase (-nodes). The authority is
// self-signed for two days and carries critical CA and certificate-signing usages.
bool makeCertificates(const QString &dir, TestCertificates &out, QString *error)
{
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    if (!runOpenssl(dir, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                             QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                         QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                         QStringLiteral("-subj"), QStringLiteral("/CN=Hovra Test Authority"),
                                         QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                         QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                    error))
        return false;
    // Writes an extension file with serverAuth and the given subjectAltName, makes a key and CSR,
    // then signs the CSR with the authority. -CAcreateserial makes the serial file on the first
    // signing and reuses it on the second. && skips signing if the CSR step failed.
    const auto issue = [&](const QString &name, const QString &cn, const QString &altNames) {
        const QString ext = name + QStringLiteral(".ext");
        if (!writeFile(dir + QLatin1Char('/') + ext,
                       "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=" + altNames.toUtf8() + '\n',
                       error))
            return false;
        return runOpenssl(dir, QStringList{QStringLiteral("req")} + ec +
                                   QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                                               name + QStringLiteral(".csr"), QStringLiteral("-subj"), QStringLiteral("/CN=") + cn},
                          error) &&
               runOpenssl(dir, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), name + QStringLiteral(".csr"),
                                QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                                QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                                QStringLiteral("-extfile"), ext, QStringLiteral("-out"), name + QStringLiteral(".pem")},
                          error);
    };
    if (!issue(QStringLiteral("server"), QStringLiteral("127.0.0.1"), QStringLiteral("IP:127.0.0.1,DNS:localhost")) ||
        !issue(QStringLiteral("other"), QStringLiteral("other.invalid"), QStringLiteral("DNS:other.invalid")))
        return false;
    out.caFile = dir + QStringLiteral("/ca.pem");
    out.serverCert = dir + QStringLiteral("/server.pem");
    out.serverKey = dir + QStringLiteral("/server.key");
    out.otherCert = dir + QStringLiteral("/other.pem");
    out.otherKey = dir + QStringLiteral("/other.key");
    // Reading the PEM back checks that it parses, and it yields the SHA-256 digest stored in
    // serverSha256.
    const QList<QSslCertificate> server = QSslCertificate::fromPath(out.serverCert, QSsl::Pem);
    if (server.isEmpty()) {
        if (error)
            *error = QStringLiteral("the server certificate does not read back");
        return false;
    }
    out.serverSha256 = server.first().digest(QCryptographicHash::Sha256);
    // Every file here, private keys included, becomes readable by group and others, so a server
    // that has switched users can still load its key.
    for (const QString &f : QDir(dir).entryList(QDir::Files))
        QFile::setPermissions(dir + QLatin1Char('/') + f, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    openToAll(dir);
    return true;
}

ServerProcess::~ServerProcess()
{
    stop();
}

// Stops any earlier program first, so one object runs at most one server.
bool ServerProcess::start(const QString &program, const QStringList &arguments, quint16 port, QString *error)
{
    stop();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // A test that dies takes its server with it: the shell hears of it (a server that changes
    // its user forgets such a wish of its own) and ends the server, as it does when stopped.
    m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // "sh" becomes $0, so "$@" is the program and its arguments. Starting it in the background
    // lets the trap run while the shell waits. On TERM or INT the trap kills the child, waits for
    // it and exits 0.
    const QString keeper = QStringLiteral("trap 'kill $child 2>/dev/null; wait $child; exit 0' TERM INT\n"
                                          "\"$@\" &\nchild=$!\nwait $child\n");
    m_process->start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), keeper, QStringLiteral("sh"), program} + arguments);
    // Each round breaks out if the shell has ended and tries a 200 ms connect. Otherwise it
    // processes events for up to 50 ms and waits 50 ms so QProcess notices an exit. That is
    // roughly 300 ms a round within 15 s.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (m_process->state() == QProcess::NotRunning)
            break;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        m_process->waitForFinished(50);
    }
    // With merged channels, readAll holds whatever the shell and server printed.
    if (error)
        *error = QStringLiteral("%1 did not come up on port %2: %3")
                     .arg(program)
                     .arg(port)
                     .arg(QString::fromLocal8Bit(m_process->readAll()));
    stop();
    return false;
}

void ServerProcess::stop()
{
    if (!m_process)
        return;
    // terminate sends SIGTERM to the shell, whose trap passes it on to the server. kill is used
    // only if the shell has not ended within five seconds.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    // Dropping the QProcess makes running() false and leaves start free to make a new one.
    m_process.reset();
}

bool ServerProcess::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

bool writeLighttpdSite(const QString &dir, const TestCertificates &certs, LighttpdSite &site, QString *error)
{
    // Each of the three ports comes from its own freePort call.
    site.dir = dir;
    site.port = freePort();
    site.tlsPort = freePort();
    site.otherPort = freePort();
    site.configFile = dir + QStringLiteral("/lighttpd.conf");
    const QString www = dir + QStringLiteral("/www");
    // A picture-like body that holds every byte value, NULs and line ends, larger than one read.
    site.picture = QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF\x00\r\n\r\n", 16);
    // Fills to 300000 bytes with (i*7 + i/256) & 0xff; for example i=300 gives 2100+1=2101, which
    // is 53. The trailing two bytes make 300002 in all.
    for (int i = 0; site.picture.size() < 300000; ++i)
        site.picture += char((i * 7 + i / 256) & 0xff);
    site.picture += "\xff\xd9";
    // Sends no Content-Length and pauses 0.3 s between the two parts, so the body arrives in
    // pieces.
    const QByteArray chunks = "printf 'Content-Type: text/plain; charset=utf-8\\r\\n\\r\\n'\n"
                              "printf 'part one\\n'\nsleep 0.3\nprintf 'part two \\303\\251\\n'\n";
    // Prints the request method, then copies CONTENT_LENGTH bytes of the request body from stdin
    // when that variable is set.
    const QByteArray echo = "printf 'Content-Type: text/plain; charset=utf-8\\r\\n\\r\\n'\n"
                            "printf '%s\\n' \"$REQUEST_METHOD\"\n"
                            "[ -n \"$CONTENT_LENGTH\" ] && head -c \"$CONTENT_LENGTH\"\n";
    const QByteArray p = QByteArray::number(site.port), tls = QByteArray::number(site.tlsPort);
    const QByteArray d = dir.toUtf8();
    // /digest/ and /basic/ share one htdigest user file. The redirect rules apply on every
    // listener, so /up served on the plain port points to https and /down points back to http. The
    // two $SERVER blocks add the TLS listeners with their certificates.
    const QByteArray conf =
        "server.document-root = \"" + d + "/www\"\n"
        "server.bind = \"127.0.0.1\"\n"
        "server.port = " + p + "\n"
        "server.errorlog = \"" + d + "/lighttpd-error.log\"\n"
        "server.modules = (\"mod_openssl\", \"mod_auth\", \"mod_authn_file\", \"mod_redirect\", \"mod_cgi\")\n"
        "server.stream-response-body = 2\n"
        "mimetype.assign = (\".txt\" => \"text/plain; charset=utf-8\", \".l1\" => \"text/plain; charset=iso-8859-1\",\n"
        "                   \".jpg\" => \"image/jpeg\")\n"
        "auth.backend = \"htdigest\"\n"
        "auth.backend.htdigest.userfile = \"" + d + "/users.htdigest\"\n"
        "auth.require = (\"/digest/\" => (\"method\" => \"digest\", \"realm\" => \"" + kRealm + "\", \"require\" => \"valid-user\"),\n"
        "                \"/basic/\" => (\"method\" => \"basic\", \"realm\" => \"" + kRealm + "\", \"require\" => \"valid-user\"))\n"
        "cgi.assign = (\".sh\" => \"/bin/sh\")\n"
        "url.redirect-code = 302\n"
        "url.redirect = (\"^/old/rel$\" => \"/index.txt\",\n"
        "                \"^/old/abs$\" => \"http://127.0.0.1:" + p + "/index.txt\",\n"
        "                \"^/old/digest$\" => \"/digest/a.txt\",\n"
        "                \"^/down$\" => \"http://127.0.0.1:" + p + "/index.txt\",\n"
        "                \"^/up$\" => \"https://127.0.0.1:" + tls + "/index.txt\")\n"
        "$SERVER[\"socket\"] == \"127.0.0.1:" + tls + "\" {\n"
        "  ssl.engine = \"enable\"\n  ssl.pemfile = \"" + certs.serverCert.toUtf8() + "\"\n"
        "  ssl.privkey = \"" + certs.serverKey.toUtf8() + "\"\n}\n"
        "$SERVER[\"socket\"] == \"127.0.0.1:" + QByteArray::number(site.otherPort) + "\" {\n"
        "  ssl.engine = \"enable\"\n  ssl.pemfile = \"" + certs.otherCert.toUtf8() + "\"\n"
        "  ssl.privkey = \"" + certs.otherKey.toUtf8() + "\"\n}\n";
    // Writes in order and stops at the first failure, whose message is left in error. Files ending
    // in .l1 are served as ISO-8859-1.
    const bool ok = writeFile(site.configFile, conf, error) &&
                    writeFile(dir + QStringLiteral("/users.htdigest"), htdigestLine(kUser, kPassword), error) &&
                    writeFile(www + QStringLiteral("/index.txt"), "hello from lighttpd \xc3\xa9\n", error) &&
                    writeFile(www + QStringLiteral("/latin1.l1"), "gr\xfc\xdf\n", error) &&
                    writeFile(www + QStringLiteral("/pic.jpg"), site.picture, error) &&
                    writeFile(www + QStringLiteral("/digest/a.txt"), "digest area\n", error) &&
                    writeFile(www + QStringLiteral("/digest/echo.sh"), echo, error) &&
                    writeFile(www + QStringLiteral("/basic/a.txt"), "basic area\n", error) &&
                    writeFile(www + QStringLiteral("/cgi/chunks.sh"), chunks, error);
    return ok;
}

QStringList lighttpdArguments(const LighttpdSite &site)
{
    // -D keeps lighttpd in the foreground, so the shell in ServerProcess can wait for it.
    return {QStringLiteral("-D"), QStringLiteral("-f"), site.configFile};
}

bool writeApacheSite(const QString &dir, ApacheSite &site, QString *error)
{
    site.dir = dir;
    site.port = freePort();
    site.configFile = dir + QStringLiteral("/httpd.conf");
    const QByteArray d = dir.toUtf8();
    // Modules are loaded from this fixed folder, so the configuration works only where apache2
    // keeps its modules there.
    const QByteArray modules = "/usr/lib/apache2/modules/";
    QByteArray conf = "ServerRoot \"" + d + "\"\n"
                      "ServerName 127.0.0.1\n"
                      "Listen 127.0.0.1:" + QByteArray::number(site.port) + "\n"
                      "PidFile \"" + d + "/httpd.pid\"\n"
                      "ErrorLog \"" + d + "/apache-error.log\"\n";
    // prefork supplies the required MPM. The remaining modules provide Digest authentication
    // against the user file and the valid-user check.
    for (const char *m : {"mpm_prefork", "authz_core", "authn_core", "auth_digest", "authn_file", "authz_user"})
        conf += "LoadModule " + QByteArray(m) + "_module " + modules + "mod_" + m + ".so\n";
    // Started by root it must name a user to become; otherwise it stays who it is.
    if (geteuid() == 0)
        conf += "User daemon\nGroup daemon\n";
    conf += "DocumentRoot \"" + d + "/www\"\n"
            "<Directory \"" + d + "/www/cam\">\n"
            "  AuthType Digest\n  AuthName \"" + kRealm + "\"\n  AuthDigestProvider file\n"
            "  AuthUserFile \"" + d + "/users.htdigest\"\n  Require valid-user\n"
            "</Directory>\n";
    const bool ok = writeFile(site.configFile, conf, error) &&
                    writeFile(dir + QStringLiteral("/users.htdigest"), htdigestLine(kUser, kPassword), error) &&
                    writeFile(dir + QStringLiteral("/www/cam/a.txt"), "apache camera\n", error);
    // Opens the site folder, www and www/cam to group and others so a server that has switched to
    // daemon can reach the files.
    if (ok)
        for (const QString &sub : {QString(), QStringLiteral("/www"), QStringLiteral("/www/cam")})
            openToAll(dir + sub);
    return ok;
}

QStringList apacheArguments(const ApacheSite &site)
{
    // -X runs one process in the foreground, and -d sets the server root to the site folder.
    return {QStringLiteral("-X"), QStringLiteral("-f"), site.configFile, QStringLiteral("-d"), site.dir};
}

} // namespace webservers
