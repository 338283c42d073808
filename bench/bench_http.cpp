// HTTP calls with Digest against lighttpd on loopback, each next to its floor in the same run:
//   - wall time of N sequential HttpCalls (each: the request, the 401, the request with its
//     Authorization line) against a bare QTcpSocket loop on the main thread doing the same
//     two exchanges with the same bytes (its Authorization line computed once beforehand);
//   - the main thread's CPU time per call, as a share of the call's wall time.
// The two loops take turns in rounds, so a change of the machine's load hits both.
// Run: build/default/bench/bench_http [--calls N]
#include "CpuTime.h"
#include "HttpCall.h"
#include "HttpMessage.h"
#include "WebServers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// One exchange on a connection of its own; the whole answer (the server closes).
QByteArray exchange(quint16 port, const QByteArray &request)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000))
        return {};
    s.write(request);
    QByteArray answer;
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(5000))
        answer += s.readAll();
    return answer + s.readAll();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("HOVRA_SEARCH_ADDRESS", "127.0.0.1");
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    const QCommandLineOption callsOption(QStringLiteral("calls"), QStringLiteral("calls of each kind"), QStringLiteral("N"), QStringLiteral("200"));
    p.addOption(callsOption);
    p.addHelpOption();
    p.process(app);
    const int calls = qMax(10, p.value(callsOption).toInt());
    // Short rounds, so that both loops see the same load of the machine.
    const int rounds = calls / 10;

    using namespace webservers;
    if (!installed(kLighttpd)) {
        std::fprintf(stderr, "%s is not installed (tools/install-deps)\n", qPrintable(kLighttpd));
        return 1;
    }
    QTemporaryDir dir;
    TestCertificates certs;
    LighttpdSite site;
    ServerProcess lighttpd;
    QString error;
    if (!dir.isValid() || !makeCertificates(dir.path(), certs, &error) ||
        !writeLighttpdSite(dir.filePath(QStringLiteral("lighttpd")), certs, site, &error) ||
        !lighttpd.start(kLighttpd, lighttpdArguments(site), site.port, &error)) {
        std::fprintf(stderr, "lighttpd: %s\n", qPrintable(error));
        return 1;
    }

    HttpCallOptions options;
    options.url = QUrl(QStringLiteral("http://127.0.0.1:%1/digest/a.txt").arg(site.port));
    options.username = kUser;
    options.password = kPassword;
    const QByteArray expected = "digest area\n";

    // The floor's bytes: the same request, once bare and once with the answer to the challenge.
    const QByteArray target = HttpMessage::requestTarget(options.url);
    const auto requestWith = [&](const QByteArray &authorization) {
        return *HttpMessage::buildRequest({"GET", options.url.host(), site.port, false, target, options.contentType, {}, authorization});
    };
    const QByteArray bare = requestWith({});
    HttpMessage::AnswerReader challenge(1 << 20);
    challenge.feed(exchange(site.port, bare));
    challenge.finish();
    QList<HttpMessage::Challenge> offered;
    for (const QByteArray &line : challenge.head().authenticate)
        offered += HttpMessage::parseChallenges(line);
    const auto authorization = HttpMessage::authorizationFor(offered, {"GET", target, {}, kUser, kPassword, {}, 1}, false);
    if (challenge.head().code != 401 || !authorization) {
        std::fprintf(stderr, "lighttpd sent no usable digest challenge (status %d)\n", challenge.head().code);
        return 1;
    }
    const QByteArray authorized = requestWith(*authorization);

    int failures = 0;
    const auto floorRound = [&](int n) {
        for (int i = 0; i < n; ++i) {
            HttpMessage::AnswerReader first(1 << 20), second(1 << 20);
            first.feed(exchange(site.port, bare));
            second.feed(exchange(site.port, authorized));
            second.finish();
            if (first.head().code != 401 || second.head().code != 200 || second.body() != expected)
                ++failures;
        }
    };
    // The calls run one after the other from the completions, under one event loop, as an
    // application's would.
    const auto callRound = [&](int n) {
        QEventLoop loop;
        std::unique_ptr<HttpCall> call, finished;
        int left = n;
        std::function<void()> next = [&] {
            call = std::make_unique<HttpCall>(options);
            call->onFinished = [&](HttpCall &, const HttpResult &r) {
                if (!r.ok() || r.body != expected)
                    ++failures;
                finished = std::move(call); // not destroyed from inside its own completion
                if (--left > 0)
                    next();
                else
                    loop.quit();
            };
            call->start();
        };
        next();
        loop.exec();
    };

    // Warm-up: the server's, the socket's and the thread's first time are not measured.
    floorRound(5);
    callRound(5);
    if (failures) {
        std::fprintf(stderr, "%d exchanges failed during the warm-up\n", failures);
        return 1;
    }

    qint64 floorNs = 0, callNs = 0;
    double callCpu = 0;
    QElapsedTimer t;
    for (int round = 0; round < rounds; ++round) {
        const int n = calls / rounds + (round < calls % rounds ? 1 : 0);
        t.start();
        floorRound(n);
        floorNs += t.nsecsElapsed();
        const double cpu0 = cpuSeconds(true);
        t.start();
        callRound(n);
        callNs += t.nsecsElapsed();
        callCpu += cpuSeconds(true) - cpu0;
    }
    HttpCall::waitForAll(1000);
    lighttpd.stop();

    const double floorMs = double(floorNs) / 1e6, callMs = double(callNs) / 1e6;
    std::printf("%d digest GETs against lighttpd on loopback (401, then the authorized request; %d rounds taking turns)\n",
                calls, rounds);
    std::printf("  floor, bare QTcpSocket on the main thread: %8.1f ms, %.3f ms per GET\n", floorMs, floorMs / calls);
    std::printf("  HttpCall, own thread, one event loop:      %8.1f ms, %.3f ms per GET\n", callMs, callMs / calls);
    std::printf("  ratio HttpCall / floor: %.2f (target <= 1.3)\n", callMs / floorMs);
    std::printf("  main thread CPU per call: %.1f us, %.3f of the call's wall time (target <= 0.05)\n",
                callCpu * 1e6 / calls, callCpu * 1e3 / callMs);
    if (failures) {
        std::fprintf(stderr, "%d exchanges failed\n", failures);
        return 1;
    }
    return 0;
}
