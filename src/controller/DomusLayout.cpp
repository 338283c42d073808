// The controller's side of the configuration: reading a configuration answer, caching it per
// account, loading the cache, and the requests of page components.
#include "DomusController.h"

#include "Log.h"
#include "TaskDelayed.h"
#include "ThovraFrameInfo.h"
#include "ThovraSettings.h"
#include "TImageInfo.h"
#include "ThovraAlerts.h"
#include "hovraLang.h"

#include <QPointer>

void TDomus::replaceTree(std::unique_ptr<ThovraPageComponent> tree)
{
    // The layout points into the old tree: it is taken down before the tree goes.
    if (onDeleteLayout)
        onDeleteLayout();
    layout = nullptr;
    // Requests of the old tree's components lose their senders before the tree goes.
    m_componentSenders.clear();
    basePage = std::move(tree);
}

bool TDomus::parseProfileXML(const QString &xml)
{
    ParsedConfiguration c;
    QString error;
    ProfileParseOptions options;
    options.demoMode = demo > 0;
    options.stopDemoName = Translate(QStringLiteral("Stop demo"));
    if (!::parseProfileXML(xml, c, &error, options)) {
        // Nothing is cached and nothing changes; the parser logged why.
        log(QStringLiteral("Domus.parseProfileXML: ") + error);
        if (onLoadProfileFailed)
            onLoadProfileFailed();
        return false;
    }
    clearOtherWarnings();
    for (const QString &line : std::as_const(c.logLines))
        log(line);
    ThovraSettings *account = currentAccount();
    if (demo == 0 && account) {
        // The pictures the layout names: the list is reconciled and the missing ones fetched.
        TImageInfoList images;
        images.LoadFromFile(TImageInfoList::listFileName(prefs.accountnr));
        images.processImageArray(c.images, account->Profile, prefs.accountnr);
        if (onImagesChanged)
            onImagesChanged();
    }
    if (!c.holdsLayout()) {
        log(QStringLiteral("Domus.parseProfileXML: the document holds no layout"));
        return false;
    }
    if (demo == 0 && account) {
        prefs.DeviceNameChanged = true;
        SetDeviceToken();
        QString cacheError;
        if (!saveConfigurationCache(c, prefs.accountnr, &cacheError))
            log(QStringLiteral("Domus.parseProfileXML: cache not written: ") + cacheError);
        applyConfigurationToAccount(c, *account);
        if (account->preferedDesign >= 0 && onApplyDesign)
            onApplyDesign(account->designType, account->designColorScheme);
        saveSettingsFile();
    }
    replaceTree(std::move(c.basePage));
    layoutFrame = std::move(c.XMLstartFrame);
    Alerts = std::move(c.Alerts);
    imageinfo = std::move(c.images);
    // The layout is rebuilt after the current answer has been handled.
    QPointer<TDomus> self(this);
    queueOnMain([self] {
        if (self && self->onLayoutChanged)
            self->onLayoutChanged();
    });
    return true;
}

void TDomus::loadLayout()
{
    CachedConfiguration cached = loadConfigurationCache(prefs.accountnr);
    replaceTree(std::move(cached.basePage));
    layoutFrame = std::move(cached.startFrame);
    Alerts = std::move(cached.Alerts);
    if (onLayoutChanged)
        onLayoutChanged();
}

void TDomus::getValueForGroup(const QString &group, ThovraPageComponent *sender, int tag)
{
    // The component is known before the request goes: a demonstration may answer at once.
    bool batched = false;
    ThovraRequest *r = valueRequest(group, nullptr, tag, batched);
    m_componentSenders.insert(r, sender);
    if (!batched)
        sendOrDemo(r, Send::Channel);
}

void TDomus::getSEMjson(quint64 id, ThovraPageComponent *sender, int tag)
{
    const int sid = int(id);
    ThovraRequest *r = semJsonRequest(nullptr, sid);
    r->tag = tag;
    m_componentSenders.insert(r, sender);
    send(r, sid != 0 ? Send::Channel : Send::OneShot);
}

void TDomus::resetVisiblePageComponents()
{
    // Called while status is being delivered: the rebuild runs after it.
    if (m_resetPosted)
        return;
    m_resetPosted = true;
    QPointer<TDomus> self(this);
    queueOnMain([self] {
        if (!self)
            return;
        self->m_resetPosted = false;
        if (self->onResetVisiblePageComponents)
            self->onResetVisiblePageComponents();
    });
}
