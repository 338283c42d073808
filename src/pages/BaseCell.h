#pragma once
// The common ancestor of every row on a page: the component's name on the left, an optional
// value text on the right, optional controls at either end, a separator and, in design one, a
// rounded background shape with a shadow. The base cell owns that look, the height rules of
// the two designs, clicks with their selection animation, long taps, the enabled state, the
// hand-off of status values and the confirmation question; each kind of cell overrides the
// virtual operations it needs.
//
// Cells are painted in one pass (shape, cached shadow, texts, separator); only the controls at
// either end (icons, switches, buttons) are child widgets, so a page of hundreds of cells
// scrolls without per-frame effects.

#include "Controller.h"
#include "Records.h"
#include "StatusRouter.h"
#include "Design.h"

#include <QFont>
#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QStaticText>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

class IPage;
class PageComponent;

// A text the cell paints itself (the name on the left, the value on the right). Device text is
// drawn as plain text, never interpreted as markup.
struct CellLabel
{
    QString text;
    Rgba color = 0;
    QFont font;
    QRect geometry;
    QMargins margins;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool visible = true;
    // Width of the text on one line plus its margins, at least 10 (an empty label has no width
    // of its own).
    int naturalWidth() const;

    // The text as drawn in a room of the given width (cut to fit), shaped once and kept until
    // the text, the font or the room changes, so scrolling repaints draw without shaping.
    struct Layout
    {
        int width = -1;
        QString source;
        QFont font;
        QStaticText text;
        QSizeF size;
    };
    const Layout &laidOut(int width) const;

private:
    mutable Layout m_layout;
};

// An image at one end of a cell. It leaves clicks to the cell and can be tinted while the
// selection animation runs.
class CellImage : public QWidget
{
    Q_OBJECT
public:
    explicit CellImage(QWidget *parent);
    void setImage(const QImage &img);
    const QImage &image() const { return m_image; }
    // 0: the picture's own colours.
    void setTint(Rgba c);
    Rgba tint() const { return m_tint; }
    // The room around the picture inside the control.
    void setInset(QMargins m);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QImage m_image;
    QImage m_tinted;
    Rgba m_tint = 0;
    QMargins m_inset;
};

class BaseCell : public QWidget, public IValueCell, public IStatusTarget
{
    Q_OBJECT
public:
    // Selection animation phases.
    enum class AnimationState { Idle, Forwards, Holding, Reverse, Selected };

    // owner: the page that holds the cell (list page, photo page, scene editor), or none.
    BaseCell(QWidget *owner, PageComponent *pc);
    ~BaseCell() override;

    // ---- Colours and options -------------------------------------------------------------
    Rgba fgColor() const { return m_fgColor; }
    Rgba bgColor() const { return m_bgColor; }
    Rgba spColor() const { return m_spColor; }
    virtual void setFgColor(Rgba c);
    virtual void setBgColor(Rgba c);
    virtual void setSpColor(Rgba c);
    QString eis() const { return m_eis; }
    void setEis(const QString &v);
    // The compact value-type form: a capital A..K stands for the major numbers 10..20.
    static QString expandEIS(const QString &v);
    QString extra() const { return m_extra; }
    virtual void setExtra(const QString &e);

    // ---- Operations the kinds of cell override ------------------------------------------------
    virtual void doLayout(QObject *Sender);
    virtual void selectCell(QObject *Sender);
    void processGroupString(const QString &group, const QString &value, const QString &ttype) override;
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    virtual void refreshValues();
    virtual void refreshImages() {}
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    virtual void willShow() {}
    virtual void willHide() {}
    virtual void didShow() {}
    virtual void hideWebsites() {}
    virtual void showWebsites() {}
    virtual void pauseDemoVideo() {}
    virtual void showDemoVideo() {}
    // A long tap at cell coordinates; true when the cell handled it.
    virtual bool doLongTap(double x, double y);
    virtual void updateGrouping();
    virtual void setEnabledChanged(bool e);
    // The groups whose status records this cell handles (the page routes only those to it).
    virtual void statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                               bool &allGroupAddresses) const;

    // ---- Shared behaviour ------------------------------------------------------------------
    bool designOne() const;
    void removeFromSenders();
    void doAnimation(int aniType);
    void setIcon(bool left, int NR, int ID, bool inv);
    // Asks the user; then runs with the answer only while this cell lives (the page may be
    // closed or rebuilt while the question is open). A cell outside a page is answered "no".
    void confirm(QObject *Sender, const QString &msg, std::function<void(bool)> then);
    bool isVis() const;
    // The nearest page around the cell, and the page that holds it.
    IPage *page() const;
    IPage *ownerPage() const;
    void userActive();
    void setEnabled(bool e);
    // The height the cell takes in its page, the bottom margin below it included.
    int outerHeight() const { return height() + bottomMargin; }
    AnimationState aniState() const { return m_state; }
    // The pending delayed reverse, in ms (0 when none is pending).
    int pendingReverseMs() const;
    // The colour the page shows behind the cell's name right now (animated while selected).
    Rgba currentLeftTextColor() const;
    Rgba currentBackground() const;
    // Unit and prefix escapes of the options ("*s;" space, "*g;" degree, ...).
    static QString unescapeText(const QString &text);
    // Binds the cell to an item of the scenes editor: the name and the starting value come
    // from the item, and changes go into it instead of to the installation.
    virtual void setLinkedItem(SceneListItem *item);
    // The linked item changed: it previews itself when the editor wants previews.
    void linkedChanged();
    // Right label text (the value), laid out again.
    void setRightText(const QString &text);
    void setLeftText(const QString &text);

    // ---- Fields --------------------------------------------------------------------------------
    Rgba m_fgColor = 0;
    Rgba m_fgColorRight = 0;
    Rgba m_spColor = 0x88888888;
    Rgba m_bgColor = 0;
    std::optional<Design::CellShape> backgroundShape;
    QFont m_font;
    double SF = 1.0;
    CellImage *iconImage = nullptr;
    QString m_eis;
    QString m_extra;
    int animationType = 1;
    QObject *xOwner = nullptr;
    bool prevHasShadow = false;
    bool forceClassic = false;
    bool doNotSetHeight = false;
    // In the scenes editor a cell edits an item instead of the installation; with preview it
    // asks the item to preview each change.
    SceneListItem *linkedObject = nullptr;
    bool preview = false;
    int innerHeight = 0;
    int bottomMargin = 0;
    PageComponent *pageComponent = nullptr;
    CellLabel leftLabel;
    CellLabel rightLabel;
    QWidget *leftBox = nullptr;
    QWidget *rightBox = nullptr;
    // Room around the end controls (left, top, right, bottom); top and bottom of 0 centre the
    // control vertically in the cell body.
    QMargins leftBoxMargins;
    QMargins rightBoxMargins;
    std::function<bool()> onClickCheck;
    bool selectAnimation = true;
    bool headerInverted = true;
    bool isHeader = false;
    bool isTopSpacer = false;
    bool doNotSelectCell = false;
    bool isEnabled = true;

    // The long tap: how long a press must be held, and how far it may move.
    static constexpr int kLongTapMs = 700;
    // A press is being timed for a long tap (it has neither come nor been given up yet).
    static bool longTapPending();
    static constexpr int kLongTapSlop = 12;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    // The base click rules (disabled, just scrolled, the click check, the animation); false
    // when the click does not count. Kinds of cell call it first and act only on true.
    bool selectBase(QObject *Sender);
    // Places an end control with its margins; the box becomes leftBox or rightBox.
    void placeBox(bool left, QWidget *box, QMargins margins);
    // The rectangle of the cell body (the design-one shape, or the whole cell).
    QRect bodyRect() const;
    // Tints the pictures at both ends (0: the design's accent, or their own colours).
    void tintBoxes(Rgba c);
    Controller *controller() const { return Controller::instance(); }

private:
    friend class LongTapManager;
    void animationFinished();
    void delayedReverse();
    void startRun(bool reverse);
    void applyHeight();
    void handleLongTap(QPoint pos);
    Rgba halfAlpha(Rgba c) const { return ((c >> 1) & 0xFF000000u) | (c & 0x00FFFFFFu); }

    // Animation colours: from -> to while a run goes.
    struct Pair
    {
        Rgba from = 0, to = 0;
    };
    QVariantAnimation backgroundAnimation;
    Pair m_bg, m_left, m_right, m_icons;
    double m_t = 0;
    bool m_reverseRun = false;
    AnimationState m_state = AnimationState::Idle;
    QTimer m_reverseTimer;
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_longTapDone = false;
};
