#pragma once
// The opening of addresses and programs named by the configuration (value, icon-row and
// start cells).

#include <QString>
#include <QUrl>
#include <functional>

// What a configured "url" or "gw" text opens.
struct OpenTarget
{
    enum class Kind { None, Web, File };
    Kind kind = Kind::None;
    QUrl url;
};

// Reads a configured text: "open <path>" (any case; XML entities in the path decoded) names a
// file or program for the desktop's default handler; anything else is a web address, with
// "http://" put in front when it carries no scheme. Only http and https addresses and local
// paths come out; other schemes (javascript:, file:, smb:, ...) give Kind::None.
OpenTarget resolveOpenTarget(const QString &text);

struct CellHooks
{
    // Opens a resolved target. Unset: the desktop's open call (one argument, no shell).
    std::function<void(const QUrl &)> openUrl;
};
CellHooks &cellHooks();

// Resolves and opens; false when the text names nothing that may be opened.
bool openConfiguredTarget(const QString &text);
