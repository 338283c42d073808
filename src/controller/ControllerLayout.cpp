// The controller's side of the configuration: reading a configuration answer, caching it per
// account, loading the cache, and the requests of page components.
#include "Controller.h"

#include "Log.h"
#include "DelayedTask.h"
#include "FrameInfo.h"
#include "Settings.h"
#include "ImageInfo.h"
#include "Alerts.h"
#include "Translator.h"

#include <QPointer>

void Controller::replaceTree(std::unique_ptr<PageComponent> tree)
{
    // The layout points into the old tree: it is taken down before the tree goes.
    if (onDeleteLayout)
        onDeleteLayout();
    layout = nullptr;
    // Requests of the old tree's components lose their senders before the tree goes.
    m_componentSenders.clear();
    basePage = std::move(tree);
}

bool Controller::parseProfileXML(const QString &xml)
{
    ParsedConfiguration c;
    QString error;
    ProfileParseOptions options;
    options.demoMode = demo > 0;
    options.stopDemoName = translate(QStringLiteral("Stop demo"));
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
    Settings *account = currentAccount();
    if (demo == 0 && account) {
        // The pictures the layout names: the list is reconciled and the missing ones fetched.
        ImageInfoList images;
        images.loadFromFile(ImageInfoList::listFileName(prefs.accountNumber));
        images.processImageArray(c.images, account->Profile, prefs.accountNumber);
        if (onImagesChanged)
            onImagesChanged();
    }
    if (!c.holdsLayout()) {
        log(QStringLiteral("Domus.parseProfileXML: the document holds no layout"));
        return false;
    }
    if (demo == 0 && account) {
        prefs.deviceNameChanged = true;
        setDeviceToken();
        QString cacheError;
        if (!saveConfigurationCache(c, prefs.accountNumber, &cacheError))
            log(QStringLiteral("Domus.parseProfileXML: cache not written: ") + cacheError);
        applyConfigurationToAccount(c, *account);
        if (account->preferedDesign >= 0 && onApplyDesign)
            onApplyDesign(account->designType, account->designColorScheme);
        saveSettingsFile();
    }
    replaceTree(std::move(c.basePage));
    layoutFrame = std::move(c.xmlStartFrame);
    alerts = std::move(c.alerts);
    imageInfo = std::move(c.images);
    // The layout is rebuilt after the current answer has been handled.
    QPointer<Controller> self(this);
    queueOnMain([self] {
        if (self && self->onLayoutChanged)
            self->onLayoutChanged();
    });
    return true;
}

void Controller::loadLayout()
{
    CachedConfiguration cached = loadConfigurationCache(prefs.accountNumber);
    replaceTree(std::move(cached.basePage));
    layoutFrame = std::move(cached.startFrame);
    alerts = std::move(cached.alerts);
    if (onLayoutChanged)
        onLayoutChanged();
}

void Controller::getValueForGroup(const QString &group, PageComponent *sender, int tag)
{
    // The component is known before the request goes: a demonstration may answer at once.
    bool batched = false;
    DeviceRequest *r = valueRequest(group, nullptr, tag, batched);
    m_componentSenders.insert(r, sender);
    if (!batched)
        send(r, Send::Channel);
}

void Controller::getSEMjson(quint64 id, PageComponent *sender, int tag)
{
    const int sid = int(id);
    DeviceRequest *r = semJsonRequest(nullptr, sid);
    r->tag = tag;
    m_componentSenders.insert(r, sender);
    send(r, sid != 0 ? Send::Channel : Send::OneShot);
}

void Controller::resetVisiblePageComponents()
{
    // Called while status is being delivered: the rebuild runs after it.
    if (m_resetPosted)
        return;
    m_resetPosted = true;
    QPointer<Controller> self(this);
    queueOnMain([self] {
        if (!self)
            return;
        self->m_resetPosted = false;
        if (self->layout)
            self->layout->iconsVisibilityUpdate();
        if (self->onResetVisiblePageComponents)
            self->onResetVisiblePageComponents();
    });
}
