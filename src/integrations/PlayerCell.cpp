/*
 * Hosts a PlayerControls with its text and full-screen parts inside a list cell, and passes
 * status, values, refreshes, colour and enabled state on to it. The full-screen PlayerFullView
 * shares the controls' PlayerState, so both show the same data. It goes into the top frame of the
 * nearest Layout ancestor, or becomes a window of its own when there is none, and the cell's
 * destructor closes it.
 */
#include "PlayerCell.h"

#include "Layout.h"
#include "PageComponent.h"
#include "PlayerControls.h"
#include "PlayerFullView.h"

PlayerCell::PlayerCell(QWidget *owner, PageComponent *pc) : BaseCell(owner, pc)
{
    selectAnimation = false;
    rightLabel.visible = false;
    m_controls = new PlayerControls(this, pc, {true, true});
    m_controls->onFullScreen = [this] { setFullScreen(true); };
    m_controls->onUserActive = [this] { userActive(); };
    if (pc)
        setLeftText(pc->Name);
}

PlayerCell::~PlayerCell()
{
    // The view lives in the layout's top panel: it goes with the cell that opened it.
    if (m_fullView)
        setFullScreen(false);
}

// m_inLayout blocks re-entry, because setFixedHeight and the base layout can trigger doLayout
// again while it is running.
void PlayerCell::doLayout(QObject *Sender)
{
    if (m_inLayout)
        return;
    m_inLayout = true;
    // The height is a 40-unit name row, plus the controls' preferred height, plus a 10-unit bottom
    // margin.
    const int h = Design::px(40) + m_controls->preferredHeight() + Design::px(10);
    if (height() != h)
        setFixedHeight(h);
    BaseCell::doLayout(Sender);
    const QRect body = bodyRect();
    const int margin = designOne() ? Design::px(20) : Design::px(10);
    leftLabel.geometry = QRect(body.left(), body.top(), body.width(), Design::px(40));
    // The controls start 36 units down, overlapping the 40-unit name row by 4; their width is
    // clamped at zero for narrow bodies.
    m_controls->setGeometry(body.left() + margin, body.top() + Design::px(36), qMax(0, body.width() - 2 * margin),
                            m_controls->preferredHeight());
    m_inLayout = false;
    update();
}

void PlayerCell::statusRouting(QStringList &statusGroups, QStringList &groupAddresses, bool &allStatus,
                               bool &allGroupAddresses) const
{
    BaseCell::statusRouting(statusGroups, groupAddresses, allStatus, allGroupAddresses);
    const QString udn = m_controls->state()->udn();
    // Without a udn no player groups are added, so only the base cell's routing applies.
    if (!udn.isEmpty())
        statusGroups << PlayerState::baseGroup(udn) << PlayerState::extendedGroup(udn);
}

void PlayerCell::processStatusString(const QString &group, const QString &value, const QString &ttype)
{
    BaseCell::processStatusString(group, value, ttype);
    // A hidden cell still feeds the controls while the full-screen view is open, because the view
    // reads the same state.
    if (isVis() || m_fullView)
        m_controls->processStatusString(group, value, ttype);
}

void PlayerCell::setValue(const QString &id, const QString &eis, const QString &value, int tag)
{
    m_controls->setValue(id, eis, value, tag);
}

void PlayerCell::refreshValues()
{
    BaseCell::refreshValues();
    m_controls->refreshValues();
}

void PlayerCell::setFgColor(Rgba c)
{
    BaseCell::setFgColor(c);
    m_controls->setTextColor(c);
}

void PlayerCell::setEnabledChanged(bool e)
{
    BaseCell::setEnabledChanged(e);
    m_controls->setHostEnabled(e);
}

void PlayerCell::setFullScreen(bool on)
{
    Layout *layout = nullptr;
    for (QWidget *w = parentWidget(); w && !layout; w = w->parentWidget())
        layout = qobject_cast<Layout *>(w);
    if (!on) {
        // Deleting a null QPointer does nothing, so a second close only hides the top frame again.
        delete m_fullView.data();
        if (layout)
            layout->hideTopFrame();
        return;
    }
    if (m_fullView)
        return;
    QWidget *panel = layout ? layout->getTopFrame() : nullptr;
    m_fullView = new PlayerFullView(panel, m_controls->state());
    if (!panel) {
        // Outside a layout (tests, a page on its own): a window of its own over the page.
        m_fullView->setAttribute(Qt::WA_DeleteOnClose);
        m_fullView->resize(window()->size());
    }
    m_fullView->onClose = [this] { setFullScreen(false); };
    m_fullView->onRefresh = [this] { m_controls->refreshValues(); };
    m_fullView->onUserActive = [this] { userActive(); };
    m_fullView->show();
    // A refresh is requested at once so the newly opened view fills in from the device.
    m_controls->refreshValues();
}
