#pragma once
// Blocking HTTPS form posts, and the maker's cloud API that the client reaches with them.
// The cloud has no built-in host: its base URL comes from --cloud-url or HOVRA_CLOUD_URL;
// without one every cloud call fails at once and sends nothing.

#include <QString>
#include <QUrl>
#include <functional>

struct FormResult
{
    int status = 0;   // HTTP status, 0 when no answer came
    QString body;
};

using FormPoster = std::function<FormResult(const QUrl &url, const QString &body)>;

// One HTTPS POST (application/x-www-form-urlencoded) with the platform's certificate checks
// plus the extra trusted authority, redirects followed; blocks the calling thread (at most
// timeoutMs). Usable from any thread.
// stop, when given, is asked every kStopSliceMs while the answer is awaited: true ends the wait
// at once (the request is aborted, nothing is returned).
constexpr int kFormTimeoutMs = 30000;
constexpr int kStopSliceMs = 50;
FormResult postForm(const QUrl &url, const QString &body, int timeoutMs = kFormTimeoutMs,
                    const std::function<bool()> &stop = {});

void setCloudBaseUrl(const QString &url);
QString cloudBaseUrl();
// One more certificate authority the cloud's certificates may chain to (PEM file).
void setCloudCaFile(const QString &path);
QString cloudCaFile();

// The https address of a cloud API path, or an invalid URL when no https cloud is configured.
QUrl cloudApiUrl(const QString &path);

// Posts to the cloud API path; {0, ""} at once when no cloud is configured or the base URL
// is not an https address.
FormResult cloudPost(const QString &path, const QString &body, const std::function<bool()> &stop = {});

// Replaces the poster used by cloudPost (tests). An empty function restores postForm.
void setFormPosterForTests(FormPoster poster);
