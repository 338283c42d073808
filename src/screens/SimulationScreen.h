#pragma once
// SimulationScreen: the device's presence simulation. It shows the components whose switching
// the device replays, lets the user add components from the device's schedule actions and
// remove them, starts and stops the playback, and sends the changed set back on "OK".
//
// The set and the status belong to the device: a status change is shown as done only once the
// device took it (otherwise the device's status comes back), and "OK" closes only once the
// device took the set. Entries of the set that name no schedule action are not shown and are
// written back unchanged. A read-only simulation changes nothing and says so.

#include "Controller.h"
#include "DocumentParsers.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class AddPanel;
class QFrame;
class QLabel;
class QPushButton;
class SceneList;

struct SimulationHooks
{
    // The screen closed with "OK" (true) or "Cancel" (false).
    std::function<void(bool ok)> onDone;
};

class SimulationScreen : public QWidget, public IAnswerReceiver
{
    Q_OBJECT
public:
    explicit SimulationScreen(Controller &controller, QWidget *parent = nullptr);
    ~SimulationScreen() override;

    // Every show starts again: the schedule actions and the simulation are asked for.
    void formShow();
    SimulationHooks hooks;

    void answerReceived(int toDo, bool ok, int statusCode, const QString &text, const QByteArray &data, int nid,
                        const QString &snid) override;

    // ---- State (tests) ----
    // Both documents are in and the lists show them.
    bool loaded() const { return m_built; }
    bool simulationLoaded() const { return m_simuLoaded; }
    bool hasChanged() const { return m_changed; }
    bool readOnly() const { return m_readOnly; }
    // The status shown (0 stopped, 1 playing, 2 recording, 3 playing in recording mode).
    int status() const { return m_status; }
    bool addPanelOpen() const;
    QList<SceneListItem *> members() const { return m_members; }
    QList<SceneListItem *> offered() const { return m_offered; }

    // ---- Controls ----
    QPushButton *statusButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    SceneList *simulationList() const { return m_scon; }
    SceneList *addList() const { return m_scdi; }
    // The slide-out panel of the add list ("+" while closed; a tap opens or closes it).
    QWidget *addPanel() const;

    // ---- Actions (buttons and lists; tests call them too) ----
    void statusClicked();
    void addPanelClicked();
    void showAddPanel(bool show);
    void okClicked();
    void cancelClicked();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    struct PartsReceiver;
    struct SimulationReceiver;

    void buildControls();
    void layoutPanels();
    void registerEvents();
    void unregisterEvents();
    void partsLoaded(std::shared_ptr<PartsDocument> doc);
    void simulationLoaded(std::shared_ptr<SimulationDocument> doc);
    void completeLoaded();
    void itemAdded(SceneListItem *item);
    void itemRemoved(SceneListItem *item);
    void updateStatus();
    void dropLists();
    void saveAnswered(bool ok);
    void statusAnswered(bool ok);
    void close(bool ok);

    Controller &m_d;
    // The documents the lists point into: kept while any list shows their records.
    std::shared_ptr<PartsDocument> m_partsDoc;
    std::shared_ptr<SimulationDocument> m_simuDoc;
    QList<SceneListItem *> m_members;
    QList<SceneListItem *> m_offered;
    // Entries of the set that name no schedule action (records of m_simuDoc).
    QList<SceneListItem *> m_unknown;
    bool m_open = false;
    // The simulation arrived with access (the status is the device's), and both documents are
    // in and shown.
    bool m_simuLoaded = false;
    bool m_noAccess = false;
    bool m_built = false;
    bool m_changed = false;
    bool m_readOnly = false;
    bool m_saving = false;
    int m_status = 0;
    // The status the device last confirmed, and the one asked for while the device decides.
    int m_deviceStatus = 0;
    int m_statusAsked = -1;

    QWidget *m_panel = nullptr;
    QWidget *m_detail = nullptr;
    AddPanel *m_addPanel = nullptr;
    SceneList *m_scon = nullptr;
    SceneList *m_scdi = nullptr;
};
