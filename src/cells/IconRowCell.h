/*
 * Declares RowIcon, one button of the row drawn from two picture pairs, and IconRowCell, which
 * creates the icons as its children, configures them from its extra text and forwards status
 * values, layout and timer polling to them. Each RowIcon calls back into its row for the design,
 * confirmation, user activity and clearing of navigation marks.
 */
#pragma once
// A row of up to ten image buttons, each a switch, scene, command or navigation button with its
// own status rule.

#include "BaseCell.h"
#include "CellValueFormat.h"
#include "DeadlineTimer.h"
#include "OpenTarget.h"

#include <memory>
#include <vector>

class IconRowCell;

class RowIcon : public QWidget
{
    Q_OBJECT
public:
    explicit RowIcon(IconRowCell *row);

    void setBGSel(const QString &bgcs);
    void setBGUnsel(const QString &bgcu);
    void setFGSel(const QString &s);
    void setFGUnsel(const QString &s, bool lightText);
    void setStat(const QString &s);
    void setStatus(bool selected);
    void setStatusInt(int v);
    void setStatusFloat(double v);
    void setStatusStr(const QString &v);
    void iconClick();
    void pulseEnd();
    // Clears the selection at once.
    void doSelectup() { setStatus(false); }
    void unsetGotoPage();
    void resetMargins();
    void setButtonEnabled(bool e);
    // Runs the pulse and the delayed deselect when due (the Qt timers call it; tests too).
    void pollTimers();
    bool pulsePending() const { return m_pulseTimer.isActive(); }
    qint64 pulseRemaining() const { return m_pulseTimer.remaining(); }
    bool deselectPending() const { return m_deselect.isActive(); }
    // The pictures shown now (tests and grabs).
    QImage shownBackground() const;
    QImage shownForeground() const;

    // Chooses which picture pair is shown and decides what a switch sends on its next click.
    bool m_selected = false;
    double fgMargin = 4;
    bool fgInvertedSelected = false, fgInvertedUnselected = false;
    bool buttonEnabled = true;
    bool readonly = false;
    // "ga", "gp", "gm", "gw", "se" and "sc" name the button kinds iconClick knows; any other text,
    // the empty one included, is a switch.
    QString btype;
    QString actionValue, actionEvent;
    // The selected telegram (group, type, value) and, on the next line, the unselected one; each
    // is sent only when all three of its fields are set.
    QString slgr, sles, slva;
    QString unslgr, unsles, unslva;
    QString statusId, statusCondition, statusValueType;
    int statusValueInt = 0;
    double statusValueFloat = 0;
    bool sceneLearn = false, longPress = false;
    qint64 onMouseDown = 0;
    bool isMouseDown = false;
    // A puls of 1 or 0 makes a switch pulse from the selected or the unselected state, with pulst
    // as the length; -1 means no pulse.
    int puls = -1, pulst = -1;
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
    IconRowCell *m_row;
    // Pictures as loaded, and as shown (tinted for the design and the enabled state).
    QImage m_bgSelRaw, m_bgUnselRaw, m_fgSelRaw, m_fgUnselRaw;
    QImage bgBmpSel, bgBmpUnsel, fgBmpSel, m_unselectedImage;
    QMargins m_fgMargins;
    DeadlineTimer m_pulseTimer;
    DeadlineTimer m_deselect;
};

class IconRowCell : public BaseCell
{
    Q_OBJECT
public:
    IconRowCell(QWidget *owner, PageComponent *pc);
    ~IconRowCell() override;

    void setExtra(const QString &ee) override;
    // Parses the whole extra text again, so pictures and settings are rebuilt.
    void refreshImages() override { setExtra(m_extra); }
    void doLayout(QObject *Sender) override;
    void refreshValues() override;
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    void statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                       bool &allGroupAddresses) const override;
    void setEnabledChanged(bool e) override;
    void unsetAllGotoPages();
    void pollTimers();
    bool confirmOpen() const { return m_confirmOpen; }

    std::vector<RowIcon *> icons; // children of the cell
    // iconMargin is the horizontal margin and iconMargin2 the vertical one; doLayout computes
    // iconSize from both.
    int iconMargin = 6;
    int iconMargin2 = 6;
    int iconSize = 0;

private:
    bool m_confirmOpen = false;
};
