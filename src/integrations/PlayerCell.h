#pragma once
// The audio player on a list page: the component's name, the now-playing line, the transport
// buttons, mute and volume, and a button that opens the full-screen view over the layout.

#include "BaseCell.h"

#include <QPointer>

class PlayerControls;
#include "PlayerFullView.h"

class PlayerCell : public BaseCell
{
    Q_OBJECT
public:
    PlayerCell(QWidget *owner, PageComponent *pc);
    ~PlayerCell() override;

    void doLayout(QObject *Sender) override;
    void processStatusString(const QString &group, const QString &value, const QString &ttype) override;
    void setValue(const QString &id, const QString &eis, const QString &value, int tag) override;
    void refreshValues() override;
    void setFgColor(Rgba c) override;
    void setEnabledChanged(bool e) override;
    void statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                       bool &allGroupAddresses) const override;

    // Opens (true) or closes the full-screen view in the layout's top panel.
    void setFullScreen(bool on);
    PlayerFullView *fullView() const { return m_fullView; }
    PlayerControls *controls() const { return m_controls; }

private:
    PlayerControls *m_controls = nullptr;
    QPointer<PlayerFullView> m_fullView;
    bool m_inLayout = false;
};
