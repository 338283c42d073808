#pragma once
// The floor-plan page: a plan or photograph of the house with the page's cells placed on it as
// icons, text read-outs and embedded widgets, each at a position given in thousandths of the
// plan's size. A press on an icon opens the node's ordinary cell in a strip docked to the bottom
// of the page; the strip closes after 10 s without activity, on a press on the plan, or when the
// page is rebuilt.
//
// Status records reach the icons through an index by group (three passes per record, as the
// colour icons take their channels by pass), so a burst of records costs lookups, not a walk of
// every icon. The page asks for its icons' values itself and hears the answers as a status page.
//
// Everything timed (the two late relayouts, the strip's tick, the repaint after opening) is a
// timer the page owns, so nothing runs on a page or cell that is gone.

#include "BaseCell.h"
#include "Controller.h"
#include "IPage.h"
#include "StatusRouter.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <unordered_map>
#include <vector>

class BaseCell;
class PageController;
class PhotoIcon;

class PhotoPage : public QWidget, public IPage, public IStatusPage
{
    Q_OBJECT
public:
    // Whether something the strip's cell opened (a popup over the window) is in use: while it
    // is, the strip does not close. The cells layer tells.
    static void setBusyCheck(std::function<bool()> busy);

    PhotoPage(PageController *owner, PageComponent *pci);
    ~PhotoPage() override;

    PageComponent *pc = nullptr;
    std::vector<PhotoIcon *> icons;
    int bordertype = 3;
    bool preferFS = false;
    int pageIconColor = 0;
    int bgImageMode = 0;

    // The plan's rectangle on the page (the whole page without a plan).
    QRectF pictureRect() const { return m_pictureRect; }
    bool hasPicture() const { return !m_fgImage.isNull(); }
    // The opened cell and the strip that holds it (height 0 while closed).
    BaseCell *openCell() const { return m_cell; }
    QWidget *strip() const { return m_strip; }
    // What a press on an icon does (the icons call it; tests too).
    void onIconClick(PhotoIcon *icon, bool longPress);
    void bgClick();
    void tick();
    // Late relayouts pending (tests).
    bool relayoutPending() const { return m_relayout800.isActive() || m_relayout1300.isActive(); }

    // IStatusPage: a status value (three passes per record) or the answer to one of the page's
    // own requests (with the request's tag).
    void processStatusString(const QString &id, const QString &value, int tag) override;

    void setFgColor(Rgba c) override { m_fgColor = c; }
    void setBgColor(Rgba c) override;
    void setSpColor(Rgba c) override { m_spColor = c; }
    Rgba getFgColor() const override { return m_fgColor; }
    Rgba getBgColor() const override { return m_bgColor; }
    Rgba getSpColor() const override { return m_spColor; }

    void iconsVisibilityUpdate() override;
    void rebuildPage() override;
    void doLayout(QObject *Sender) override { doLayoutE(Sender, false); }
    void doLayoutFR() override { doLayoutE(nullptr, true); }
    void doLayoutFR2() override { doLayoutE(nullptr, false); }
    void doLayoutE(QObject *Sender, bool forceRepaint) override;
    void gotoPage(PageComponent *pageComponent) override;
    void goneToPage(PageComponent *) override {}
    void confirm(QObject *Sender, const QString &msg, std::function<void(bool)> then) override;
    void setBGimage(const QImage &bmp, int mode) override;
    void doResize(QObject *Sender) override { doLayout(Sender); }
    void doRealign(QObject *) override {}
    void processStatusData(const QString &S) override;
    void refreshValues(QObject *Sender) override;
    void refreshImages() override;
    void hideWebsites() override;
    void showWebsites() override;
    void pauseDemoVideo() override {}
    void showDemoVideo() override {}
    void willShow() override {}
    void willHide() override;
    void didShow() override;
    void userActive() override;
    void removeAllSenders() override;
    bool isVis() override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    void clearIcons();
    void closeCell();
    void loadForeground();
    void rebuildIndex();
    void index(const QString &id, PhotoIcon *icon);
    void applyStatus(PhotoIcon *icon, const QString &id, const QString &value, int tag);
    void playerStatus(const QString &id, const QString &value, int tag);
    void energyElementStatus(PhotoIcon *icon, const QString &id);
    void placeStrip();
    int stripHeight() const;
    void requestIconValues(PhotoIcon *icon, Controller *d);

    QPointer<PageController> m_owner;
    Rgba m_fgColor = 0, m_bgColor = 0xFF000000, m_spColor = 0;
    QImage m_fgImage;
    QImage m_bgImage;
    QRectF m_pictureRect;
    QRectF m_bgImageRect;
    QWidget *m_strip = nullptr;
    QPointer<BaseCell> m_cell;
    QStringList m_cellGroups;
    qint64 m_lastUserActive = 0;
    QTimer m_tick;
    QTimer m_relayout800;
    QTimer m_relayout1300;
    QTimer m_repaint;
    StatusRouter m_nodeRouter;
    // Group ids are short texts from the device; a plain FNV hash of them is several times
    // cheaper than the seeded one of QHash, and the table is rebuilt with the icons.
    struct GroupHash
    {
        size_t operator()(const QString &s) const noexcept
        {
            size_t h = 1469598103934665603ull;
            for (QChar c : s)
                h = (h ^ c.unicode()) * 1099511628211ull;
            return h;
        }
    };
    std::unordered_map<QString, std::vector<PhotoIcon *>, GroupHash> m_index;
    std::vector<PhotoIcon *> m_playerIcons;
    bool m_routing = false;
    bool m_rebuildPending = false;
};
