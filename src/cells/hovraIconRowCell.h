/*
 * Declares the icon-row cell and its buttons: each TRowIcon is a child widget that points back to
 * its row through m_row, and the row lists them in icons. Every icon keeps the pictures it loaded
 * apart from the pictures it shows, so retint can redraw them for the design and the enabled state
 * without loading them again. Pulses and delayed deselects run on two deadline timers per icon,
 * and the accessors let callers inspect those timers without waiting for them.
 */
#pragma once
// A row of up to ten image buttons, each a switch, scene, command or navigation button with its
// own status rule.

#include "ThovraBaseCell.h"
#include "hovraCellParts.h"

#include <memory>
#include <vector>

class ThovraIconRowCell;

class TRowIcon : public QWidget
{
    Q_OBJECT
public:
    explicit TRowIcon(ThovraIconRowCell *row);

    void setBGSel(const QString &bgcs);
    void setBGUnsel(const QString &bgcu);
    void setFGSel(const QString &s);
    void setFGUnsel(const QString &s, bool lightText);
    void setStat(const QString &s);
    void setStatus(bool selected);
    void setStatusInt(int v);
    void setStatusFloat(double v);
    void setStatusStr(const QString &v);
    void IconClick();
    void PulsEnd();
    // Clearing the selection here goes through the same path as any other status change.
    void doSelectup() { setStatus(false); }
    void unsetGotoPage();
    void resetMargins();
    void setButtonEnabled(bool e);
    // Runs the pulse and the delayed deselect when due (the Qt timers call it; tests too).
    void pollTimers();
    // These three report the pulse and deselect timers as they stand, so a caller can check what
    // is due without running it.
    bool pulsePending() const { return pulstimer.isActive(); }
    qint64 pulseRemaining() const { return pulstimer.remaining(); }
    bool deselectPending() const { return m_deselect.isActive(); }
    // The pictures shown now (tests and grabs).
    QImage shownBackground() const;
    QImage shownForeground() const;

    bool FSelected = false;
    double fgmarge = 4;
    bool fginvsel = false, fginvunsel = false;
    bool buttonEnabled = true;
    bool readonly = false;
    QString btype;
    QString actionv, actionev;
    QString slgr, sles, slva;
    QString unslgr, unsles, unslva;
    QString statusid, statuscondition, statusvaluetype;
    int statusvalueint = 0;
    double statusvaluefloat = 0;
    bool scenelearn = false, longpress = false;
    qint64 onmousedown = 0;
    bool ismousedown = false;
    int puls = -1, pulst = -1;
    // slsl is true only when slgr, sles and slva are all non-empty; a single empty field turns it
    // off. unsl applies the same test to the three unsl fields.
    bool slsl() const { return !slgr.isEmpty() && !sles.isEmpty() && !slva.isEmpty(); }
    bool unsl() const { return !unslgr.isEmpty() && !unsles.isEmpty() && !unslva.isEmpty(); }

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    void retint();
    void deselectLater();
    void send(const QString &group, const QString &eis, const QString &value, QObject *sender);
    QString storeName(char kind) const;
    ThovraIconRowCell *m_row;
    // Pictures as loaded, and as shown (tinted for the design and the enabled state).
    QImage m_bgSelRaw, m_bgUnselRaw, m_fgSelRaw, m_fgUnselRaw;
    // The shown pictures are rebuilt from the raw ones, so a raw image that is replaced must be
    // followed by a retint before it appears.
    QImage bgBmpSel, bgBmpUnsel, fgBmpSel, fgBmpUnsel;
    QMargins m_fgMargins;
    TDeadlineTimer pulstimer;
    TDeadlineTimer m_deselect;
};

class ThovraIconRowCell : public ThovraBaseCell
{
    Q_OBJECT
public:
    ThovraIconRowCell(QWidget *owner, ThovraPageComponent *pc);
    ~ThovraIconRowCell() override;

    void Setextra(const QString &ee) override;
    // Images reload by parsing the stored option text Fextra again, so they go through exactly the
    // same path as a fresh Setextra.
    void RefreshImages() override { Setextra(Fextra); }
    void doLayout(QObject *Sender) override;
    void RefreshValues() override;
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    void statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                       bool &allGroupAddresses) const override;
    void setEnabledChanged(bool e) override;
    void unsetAllGotoPages();
    void pollTimers();
    bool confirmOpen() const { return m_confirmOpen; }

    // These are raw pointers: the Qt parent owns the widgets and deletes them, and the vector only
    // refers to them.
    std::vector<TRowIcon *> icons; // children of the cell
    int iconmarge = 6;
    int iconmarge2 = 6;
    int iconsize = 0;

private:
    // This flag is only read through confirmOpen().
    bool m_confirmOpen = false;
};
