#pragma once
// The page view as its page controller sees it. The list page, the photo page and the blank
// page implement it; the controller drives its view only through these operations.

#include "Records.h"

#include <QImage>
#include <QString>
#include <functional>

class QObject;
class QWidget;
class PageComponent;

class IPage
{
public:
    virtual ~IPage() = default;

    // Text, background and separator colours (ARGB).
    virtual void setFgColor(Rgba c) = 0;
    virtual void setBgColor(Rgba c) = 0;
    virtual void setSpColor(Rgba c) = 0;
    virtual Rgba getFgColor() const = 0;
    virtual Rgba getBgColor() const = 0;
    virtual Rgba getSpColor() const = 0;

    virtual void iconsVisibilityUpdate() = 0;
    virtual void rebuildPage() = 0;
    virtual void doLayout(QObject *Sender) = 0;
    virtual void doLayoutFR() = 0;
    virtual void doLayoutFR2() = 0;
    virtual void doLayoutE(QObject *Sender, bool forceRepaint) = 0;
    // A link on this page asks to open a page; the view hands it to its controller.
    virtual void gotoPage(PageComponent *pageComponent) = 0;
    // The page was opened from this view: mark its link.
    virtual void goneToPage(PageComponent *pageComponent) = 0;
    // Asks the user to confirm; then runs with the answer later, never while Sender is gone.
    virtual void confirm(QObject *Sender, const QString &msg, std::function<void(bool)> then) = 0;
    virtual void setBGimage(const QImage &bmp, int mode) = 0;
    virtual void doResize(QObject *Sender) = 0;
    virtual void doRealign(QObject *Sender) = 0;
    // Status text from the device (records, one per line).
    virtual void processStatusData(const QString &S) = 0;
    // Asks the device for the values the page shows (inside the controller's combined request).
    virtual void refreshValues(QObject *Sender) = 0;
    virtual void refreshImages() = 0;
    virtual void hideWebsites() = 0;
    virtual void showWebsites() = 0;
    virtual void pauseDemoVideo() = 0;
    virtual void showDemoVideo() = 0;
    virtual void willShow() = 0;
    virtual void willHide() = 0;
    virtual void didShow() = 0;
    virtual void userActive() = 0;
    virtual void removeAllSenders() = 0;
    virtual bool isVis() = 0;
};

// A page view made for a controller: the widget (owned by the controller through its Qt
// parent) and the same object as a page.
struct PageView
{
    QWidget *widget = nullptr;
    IPage *page = nullptr;
};
