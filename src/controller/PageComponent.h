#pragma once
// A node of the page tree: the root ("base" page), sections, pages and every component that
// becomes a cell. One class serves every kind; the kind is cType. The node keeps the texts of
// the layout document, its children (owned), the colours and visibility rules read from its
// options, and reaches its current values in the shared value store under
// "<account>.<value key>.<slot>", so nodes with one value key share their values and the
// values outlive rebuilds and restarts.

#include "Records.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class PageComponent;
class ValueWriter;
class ValueReader;

// What a node asks of the controller. The controller implements it; tests fake it.
class IComponentController
{
public:
    virtual ~IComponentController() = default;
    // Ask the device for a group's value; the answer comes back as sender->setValue(.., tag).
    virtual void getValueForGroup(const QString &group, PageComponent *sender, int tag) = 0;
    // The energy manager's JSON for element id; the answer comes back through setValue.
    virtual void getSEMjson(quint64 id, PageComponent *sender, int tag) = 0;
    // A watched visibility value changed: the shown cells must be rebuilt. This is called
    // while status is being delivered, so the rebuild must be posted, not run at once.
    virtual void resetVisiblePageComponents() = 0;
};

// The page icon a page node names (widget code turns it into a bitmap).
struct PageImageRef
{
    bool present = false;
    int number = 0;
    int iconId = 0;
    bool inverted = false;
};

class PageComponent
{
public:
    using Children = std::vector<std::unique_ptr<PageComponent>>;

    static constexpr int kEnableTag = 55551;
    static constexpr int kVisibilityTag = 55552;
    static constexpr quint8 kWatchUnknown = 255;
    static constexpr quint8 kWatchRequested = 254;

    PageComponent() = default;
    PageComponent(const PageComponent &) = delete;
    PageComponent &operator=(const PageComponent &) = delete;
    ~PageComponent() = default;

    // A new node with the layout document's texts.
    static std::unique_ptr<PageComponent> make(const QString &cType, const QString &name = {},
                                                     const QString &statusGroup = {}, const QString &sendGroup = {},
                                                     const QString &value = {}, const QString &extra = {},
                                                     const QString &extraraw = {}, int iex = 0);
    // A deep copy of this node and its subtree (texts and derived state).
    std::unique_ptr<PageComponent> clone() const;

    // Process-wide: the controller that nodes ask, and the account whose values they read.
    static void setController(IComponentController *controller);
    static IComponentController *controller();
    static void setAccountNumber(int account);
    static int accountNumber();

    // ---- Texts of the layout document -----------------------------------------------------
    bool topOfGroup = false;
    bool bottomOfGroup = false;
    bool bottomShadowMargin = false;
    QString Name;
    QString cType;
    QString statusGroup;
    QString sendGroup;
    QString value;
    QString extra;
    QString extraraw;
    int iex = 0;
    Children children;

    // ---- Derived from the options -----------------------------------------------------------
    bool bgColorSet = false, fgColorSet = false, spColorSet = false, bgBarColorSet = false, fgBarColorSet = false;
    Rgba bgColor = 0, fgColor = 0, spColor = 0, bgBarColor = 0, fgBarColor = 0;
    int bgImageID = -1;
    int bgImageDisplayType = 0;
    int pageIconColor = 0;
    QString sValue1;
    int camIv = 0;
    double camFv = 0;
    bool linked = false;
    bool inPhotoPage = false;
    quint8 en = 1, vis = 1;
    quint64 encid = 0, viscid = 0;
    quint8 enval = kWatchUnknown, visval = kWatchUnknown;

    // ---- Current values (kept in the shared value store) ---------------------------------------
    int currentIValue() const;
    int currentIValue2() const;
    int currentIValue3() const;
    double currentFValue() const;
    double currentFValue2() const;
    double currentFValue3() const;
    QString currentSValue() const;
    void setCurrentIValue(int v);
    void setCurrentIValue2(int v);
    void setCurrentIValue3(int v);
    void setCurrentFValue(double v);
    void setCurrentFValue2(double v);
    void setCurrentFValue3(double v);
    void setCurrentSValue(const QString &v);
    // statusGroup, or the option "RSt" when statusGroup is "0".
    QString valueKey() const;
    // "<account>.<value key>.<slot>"
    QString storeName(const char *slot) const;

    // ---- Tree -----------------------------------------------------------------------------
    // Resets the derived state after the texts are set. The stored current values are left
    // alone: they must survive a reload of the cached tree.
    void init();
    void addChildComponent(std::unique_ptr<PageComponent> pc);
    int getNumberOfSections() const;
    PageComponent *getSection(int secnr) const;
    int getNumberOfCells() const;
    PageComponent *getCell(int cellnr) const;
    // Puts withpc in the child slot of cell cellnr and hands back the node it replaced
    // (nothing, and withpc is dropped, for a number without a cell).
    std::unique_ptr<PageComponent> replaceCell(int cellnr, std::unique_ptr<PageComponent> withpc);
    // Path from this node down to page pageNr (this node first); empty when not found.
    std::vector<PageComponent *> findPage(int pageNr, int curdep, int maxdep);
    // Number of nodes in this subtree, this one included.
    qsizetype treeSize() const;

    static bool isCellType(const QString &type);
    bool isPageType() const;
    bool isSpacer() const;

    // ---- Options --------------------------------------------------------------------------
    // Option value; keys compare exactly, the last item wins; preferRaw looks in extraraw first.
    QString getExtraValue(const QString &param, bool preferRaw = false) const;
    void fillColors();
    QString getPIN() const;
    PageImageRef getPageImage() const;

    // ---- Values ---------------------------------------------------------------------------
    void setValue(const QString &svalue, const QString &EIS, int Tag);
    void refreshValues() { refreshValuesDept(1); }
    void refreshValuesDept(int d);
    void processStatusString(const QString &group, const QString &value, const QString &vtype, int d);

    // ---- Visibility and enable rules ------------------------------------------------------
    void initVisEn();
    void refreshVisEnStatus();
    bool isEnabled();
    bool isVisible();
    void resetBaseVisibleEnabled();
    void resetVisEnToAppOpenD(int d);
    void resetVisEnToAppOpen() { resetVisEnToAppOpenD(10); }

    // The group flags of the children; the flags beyond the reset apply in design one only.
    void setGrouping(bool designOne);

    // ---- Components file ------------------------------------------------------------------
    // "components." + account + ".xcf" in the data folder.
    static QString componentsFileName(int account);
    void saveToWriter(ValueWriter &w) const;
    // Reads a whole file's stream (header and root record) into this node.
    bool loadFromReader(ValueReader &r);
    // Writes the tree atomically; on failure the user is warned and false returned.
    bool saveToFile(const QString &fn) const;
    // A missing file leaves the node as it is and answers true; a damaged one answers false
    // with the reason and leaves the node as it was.
    bool loadFromFile(const QString &fn, QString *error = nullptr);

private:
    friend class ComponentFileReader;
    void copyFrom(const PageComponent &o);
    void camInit();
    bool watchedAllowed(quint8 mode, quint64 id, quint8 &val, int tag);
};
