#include "SimulationScreen.h"

#include "Dialogs.h"
#include "DocumentBuilders.h"
#include "ResourceImages.h"
#include "SceneEditing.h"
#include "AddPanel.h"
#include "SceneList.h"
#include "ScreenStyle.h"
#include "ScreenTexts.h"
#include "SimulationSet.h"
#include "Translator.h"

#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

// Answers of the device to what this screen sends (the controller's toDo codes).
constexpr int kSaveSet = 56;
constexpr int kSetStatus = 57;

constexpr int kScreenWidth = 403;
constexpr int kScreenHeight = 505;
constexpr int kMargin = 8;
constexpr int kStatusHeight = 41;
constexpr int kStatusIcon = 32;
constexpr int kButtonWidth = 80;
// Below this the screen does not shrink: the window's popup layer scrolls it instead.
constexpr int kMinimumWidth = 300;
constexpr int kMinimumHeight = 300;
constexpr Rgba kTextColor = kSceneListTextColor;

constexpr auto tr_ = &screenText;

bool knownStatus(int status)
{
    return status >= 0 && status <= 3;
}

} // namespace

// The controller's document events hold one of these: the screen can tell its own
// registration from another screen's and never clears that one.
struct SimulationScreen::PartsReceiver
{
    QPointer<SimulationScreen> screen;
    void operator()(std::shared_ptr<PartsDocument> doc) const
    {
        if (screen)
            screen->partsLoaded(std::move(doc));
    }
};

struct SimulationScreen::SimulationReceiver
{
    QPointer<SimulationScreen> screen;
    void operator()(std::shared_ptr<SimulationDocument> doc) const
    {
        if (screen)
            screen->simulationLoaded(std::move(doc));
    }
};

SimulationScreen::SimulationScreen(Controller &controller, QWidget *parent) : QWidget(parent), m_d(controller)
{
    // The screens' style paints the page background behind a widget of this name.
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    buildControls();
}

SimulationScreen::~SimulationScreen()
{
    unregisterEvents();
    // The lists' cells point at the documents' records: they go first.
    m_scon->clear();
    m_scdi->clear();
}

void SimulationScreen::buildControls()
{
    statusButton = new QPushButton(this);
    statusButton->setIconSize(QSize(kStatusIcon, kStatusIcon));
    okButton = new QPushButton(this);
    okButton->setProperty("primary", true);
    cancelButton = new QPushButton(this);
    connect(statusButton, &QPushButton::clicked, this, [this] { statusClicked(); });
    connect(okButton, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelClicked(); });

    m_panel = new QWidget(this);
    m_detail = new QWidget(m_panel);
    m_detail->setObjectName(QStringLiteral("simudetail"));
    m_detail->setAttribute(Qt::WA_StyledBackground);
    m_detail->setStyleSheet(QStringLiteral("#simudetail { background: white; border: 1px solid #d6d6dc; }"));

    m_addPanel = new AddPanel(m_panel);
    m_addPanel->onClicked = [this] { addPanelClicked(); };

    m_scon = new SceneList(m_detail, true);
    m_scon->fgColor = kTextColor;
    m_scon->onPartSelectItem = [this](SceneListItem *i) { itemRemoved(i); };
    m_scdi = new SceneList(m_addPanel, true);
    m_scdi->fgColor = kTextColor;
    m_scdi->onPartSelectItem = [this](SceneListItem *i) { itemAdded(i); };

    ScreenStyle::apply(this);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kScreenWidth, kScreenHeight);
}

void SimulationScreen::resizeEvent(QResizeEvent *)
{
    layoutPanels();
}

void SimulationScreen::layoutPanels()
{
    const int w = width(), h = height();
    const int innerW = qMax(0, w - 2 * kMargin);
    statusButton->setGeometry(kMargin, kMargin, innerW, kStatusHeight);
    const int panelTop = kMargin + kStatusHeight + 7;
    // The buttons as wide and high as their texts in the language and design need.
    const int buttonHeight = okButton->sizeHint().height();
    const int okWidth = qMax(kButtonWidth, okButton->sizeHint().width());
    const int cancelWidth = qMax(kButtonWidth, cancelButton->sizeHint().width());
    const int buttonsTop = h - kMargin - buttonHeight;
    m_panel->setGeometry(kMargin, panelTop, innerW, qMax(0, buttonsTop - 7 - panelTop));
    okButton->setGeometry(w - kMargin - okWidth - 7, buttonsTop, okWidth, buttonHeight);
    cancelButton->setGeometry(w - kMargin - okWidth - cancelWidth - 16, buttonsTop, cancelWidth, buttonHeight);

    const int pw = m_panel->width(), ph = m_panel->height();
    m_detail->setGeometry(0, 0, qMax(0, pw - AddPanel::kClosedWidth), ph);
    m_scon->setGeometry(0, 5, m_detail->width(), qMax(0, ph - 10));
    m_addPanel->place(m_panel->size());
    m_scdi->setGeometry(20, 5, qMax(0, m_addPanel->width() - 25), qMax(0, ph - 10));
    m_scdi->setVisible(m_addPanel->isOpen());
}

// ---- Showing and the controller's events -------------------------------------------------------------

void SimulationScreen::formShow()
{
    setWindowTitle(tr_("Presence simulation"));
    okButton->setText(tr_("OK"));
    cancelButton->setText(tr_("Cancel"));
    m_open = true;
    m_changed = false;
    m_saving = false;
    m_readOnly = false;
    m_statusAsked = -1;
    showAddPanel(false);
    dropLists();
    m_partsDoc.reset();
    m_simuDoc.reset();
    m_simuLoaded = false;
    m_noAccess = false;
    m_status = 0;
    m_deviceStatus = 0;
    updateStatus();
    registerEvents();
    m_d.getScheduleParts(this);
    m_d.getSimulation(this);
    layoutPanels();
}

void SimulationScreen::registerEvents()
{
    m_d.onPartsItemsLoaded = PartsReceiver{this};
    m_d.onSimuItemsLoaded = SimulationReceiver{this};
}

void SimulationScreen::unregisterEvents()
{
    if (const auto *r = m_d.onPartsItemsLoaded.target<PartsReceiver>(); r && r->screen == this)
        m_d.onPartsItemsLoaded = nullptr;
    if (const auto *r = m_d.onSimuItemsLoaded.target<SimulationReceiver>(); r && r->screen == this)
        m_d.onSimuItemsLoaded = nullptr;
}

void SimulationScreen::partsLoaded(std::shared_ptr<PartsDocument> doc)
{
    // The lists are built once per show: an answer to an earlier show's request changes nothing.
    if (!doc || m_built)
        return;
    m_partsDoc = std::move(doc);
    if (m_simuDoc)
        completeLoaded();
}

void SimulationScreen::simulationLoaded(std::shared_ptr<SimulationDocument> doc)
{
    if (!doc || m_built)
        return;
    if (!doc->access) {
        // Nothing to show and nothing to change; said once per show.
        if (m_simuLoaded || m_noAccess)
            return;
        m_noAccess = true;
        showWarning(QStringLiteral("No access"));
        return;
    }
    m_simuDoc = std::move(doc);
    m_simuLoaded = true;
    m_readOnly = m_simuDoc->readonly;
    m_status = m_deviceStatus = m_simuDoc->status;
    updateStatus();
    if (m_partsDoc)
        completeLoaded();
}

void SimulationScreen::completeLoaded()
{
    const SimulationSet set = matchSimulationSet(itemPointers(m_simuDoc->items), itemPointers(m_partsDoc->parts));
    m_members = set.members;
    m_unknown = set.unknown;
    m_offered = set.offered;
    sortSceneItems(m_members);
    sortSceneItems(m_offered);
    m_changed = false;
    m_built = true;
    m_scon->setItems(m_members);
    m_scdi->setItems(m_offered);
    layoutPanels();
}

void SimulationScreen::dropLists()
{
    // The lists let go of the records before anything can free them.
    m_scon->clear();
    m_scdi->clear();
    m_members.clear();
    m_offered.clear();
    m_unknown.clear();
    m_built = false;
}

// ---- Editing the set ------------------------------------------------------------------------------------

void SimulationScreen::itemAdded(SceneListItem *item)
{
    if (!m_built || !item || !m_offered.contains(item))
        return;
    if (m_readOnly) {
        showWarning(QStringLiteral("No access"));
        return;
    }
    m_changed = true;
    m_scon->clearDeleteItem();
    item->changed = true;
    m_offered.removeAll(item);
    m_members << item;
    sortSceneItems(m_members);
    m_scon->setItems(m_members);
    m_scdi->setItems(m_offered);
    showAddPanel(false);
}

void SimulationScreen::itemRemoved(SceneListItem *item)
{
    if (!m_built || !item || !m_members.contains(item))
        return;
    if (m_readOnly) {
        showWarning(QStringLiteral("No access"));
        return;
    }
    m_changed = true;
    m_members.removeAll(item);
    // A scene or script the device had in the set leaves it, but is not one to add.
    if (offeredForSimulation(*item)) {
        m_offered << item;
        sortSceneItems(m_offered);
    }
    m_scon->setItems(m_members);
    m_scdi->setItems(m_offered);
    showAddPanel(false);
}

void SimulationScreen::showAddPanel(bool show)
{
    m_addPanel->setOpen(show && m_built);
    if (m_addPanel->isOpen())
        m_scdi->setToMainItem();
    layoutPanels();
}

QWidget *SimulationScreen::addPanel() const
{
    return m_addPanel;
}

void SimulationScreen::addPanelClicked()
{
    showAddPanel(!m_addPanel->isOpen());
}


// ---- Status ------------------------------------------------------------------------------------------

void SimulationScreen::updateStatus()
{
    static const char *const pictures[] = {"stop", "play", "rec", "play"};
    static const char *const texts[] = {"Status stopped", "Status playing", "Status recording", "Status playing"};
    if (m_simuLoaded && knownStatus(m_status)) {
        const qreal dpr = devicePixelRatioF();
        const QImage img = ResourceImages::instance().image(QString::fromLatin1(pictures[m_status]),
                                                            QSize(kStatusIcon, kStatusIcon), dpr);
        statusButton->setIcon(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
        statusButton->setText(tr_(texts[m_status]));
    } else {
        statusButton->setIcon(QIcon());
        statusButton->setText(m_simuLoaded ? tr_("Status unknown") : tr_(texts[0]));
    }
    // Until the device told its status there is nothing to toggle; read-only keeps the button
    // so that a press can say why nothing happens.
    statusButton->setEnabled(m_simuLoaded && knownStatus(m_status) && m_statusAsked < 0);
}

void SimulationScreen::statusClicked()
{
    if (!m_simuLoaded || !knownStatus(m_status) || m_statusAsked >= 0)
        return;
    if (m_readOnly) {
        showWarning(QStringLiteral("No access"));
        return;
    }
    // Within its pair: stopped and playing, or recording and playing back what was recorded.
    m_statusAsked = m_status ^ 1;
    m_status = m_statusAsked;
    updateStatus();
    m_d.setSimulationStatus(m_statusAsked, this);
}

void SimulationScreen::statusAnswered(bool ok)
{
    if (m_statusAsked < 0)
        return;
    if (ok)
        m_deviceStatus = m_statusAsked;
    else
        m_status = m_deviceStatus;
    m_statusAsked = -1;
    updateStatus();
    if (!ok)
        showWarning(QStringLiteral("Error changing simulation status"));
}

// ---- Closing ------------------------------------------------------------------------------------------

void SimulationScreen::answerReceived(int toDo, bool ok, int statusCode, const QString &, const QByteArray &, int,
                                      const QString &)
{
    if (!m_open)
        return;
    // Only a plain 200 means the device took it; a refusal (408 while read-only) or a lost
    // connection leaves the screen as it was.
    const bool taken = ok && statusCode == 200;
    if (toDo == kSaveSet)
        saveAnswered(taken);
    else if (toDo == kSetStatus)
        statusAnswered(taken);
}

void SimulationScreen::okClicked()
{
    if (!m_open || m_saving)
        return;
    if (!m_changed || !m_built) {
        close(true);
        return;
    }
    m_saving = true;
    m_d.saveSimulation(buildSimulationDocument(m_members + m_unknown), this);
}

void SimulationScreen::saveAnswered(bool ok)
{
    if (!m_saving)
        return;
    m_saving = false;
    if (!ok) {
        showWarning(QStringLiteral("Error setting simulation data"));
        return;
    }
    m_changed = false;
    close(true);
}

void SimulationScreen::cancelClicked()
{
    if (m_open)
        close(false);
}

void SimulationScreen::close(bool ok)
{
    m_open = false;
    m_saving = false;
    m_statusAsked = -1;
    unregisterEvents();
    // What is still on its way answers nobody: the next show asks again.
    m_d.removeAllSenders(this);
    showAddPanel(false);
    if (hooks.onDone)
        hooks.onDone(ok);
}

bool SimulationScreen::addPanelOpen() const
{
    return m_addPanel->isOpen();
}
