#pragma once
// The profile list answer, the configuration document of a profile and the account's cached
// copy of what that document defines: the page tree, the frame tree, the alerts and the
// picture list.
//
// Parsing builds everything into a fresh result; only a document that parses completely
// replaces the caller's result, so a bad document changes nothing.

#include "Alerts.h"
#include "FrameInfo.h"
#include "PageComponent.h"
#include "Settings.h"
#include "ImageInfo.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct ParsedConfiguration
{
    std::unique_ptr<PageComponent> basePage; // root "base" page
    std::unique_ptr<FrameInfo> xmlStartFrame; // first frame of the document, or none
    std::unique_ptr<Alerts> alerts;
    std::vector<ImageInfo> images;

    bool xmlBeta = false;
    bool xmlDeviceHasSemSetup = false;
    bool xmlMainConfigSemEnabled = true;
    int xmlReturnpage = 0;
    int xmlReturnpageTime = 60;
    int xmlStartpage = 0;
    QString xmlMd5;
    int xmlPreferredProfile = -1;

    // The start page named by the document exists (it stands first under the root).
    bool hasStartPage = false;
    // Lines for the controller's log ("subpage: <desc> [<value>]").
    QStringList logLines;

    // A document with a frame and a start page holds a layout: it is cached and shown.
    bool holdsLayout() const { return xmlStartFrame && hasStartPage; }
};

struct ProfileParseOptions
{
    // Demonstrations get a "stop" cell on the start page; stopDemoName is its (translated) name.
    bool demoMode = false;
    QString stopDemoName = QStringLiteral("Stop demo");
};

// Parses a configuration document. On success the result replaces out and true is returned;
// on failure (not well-formed, a non-numeric integer, limits exceeded) out is left exactly as
// it was, the reason goes to *error and a line to the log.
bool parseProfileXML(const QString &xml, ParsedConfiguration &out, QString *error = nullptr,
                     const ProfileParseOptions &options = {});

// The profile list answer: "<id> <name>" lines; the folder sign becomes "☰". Lines without a
// numeric id are skipped.
std::vector<ProfileItem> parseProfileList(const QString &text);

// Writes a freshly parsed layout to the account's cache files: the account's stored values
// are dropped first (they belonged to the old layout), then "components.n.xcf",
// "layouts.n.xcf" and "alerts.n.xcf". Does nothing for a result without a layout.
bool saveConfigurationCache(const ParsedConfiguration &c, int account, QString *error = nullptr);

// What the account takes from a newly cached document: checksum, design preference (unless
// the account fixed its design, -2), return page and time, energy-manager flags; a
// preference of 0 or more sets the design and colour scheme with automatic dark mode.
void applyConfigurationToAccount(const ParsedConfiguration &c, Settings &account);

struct CachedConfiguration
{
    std::unique_ptr<PageComponent> basePage; // none when the cache could not be read
    std::unique_ptr<FrameInfo> startFrame;   // always set; defaults when not cached
    std::unique_ptr<Alerts> alerts;          // none when the cache could not be read
};

// Reads the account's cache files. Missing files give an empty tree; when any file is
// damaged the page tree and the alerts are dropped (and a line goes to the log). Stored
// values are not touched.
CachedConfiguration loadConfigurationCache(int account);
