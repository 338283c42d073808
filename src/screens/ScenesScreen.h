#pragma once
// ScenesScreen: the device's scenes. The user lists them, creates, renames and deletes them,
// and edits one scene's parts: which components take part with which values and which device
// commands run with which value. The parts are edited in a scene list (SceneList); the parts
// and commands that can be added slide out in a second one. Changes can be previewed live,
// taken from the installation ("Get current settings") and are saved as one scene document.
//
// Nothing the user edited is dropped without asking: switching scenes, adding and closing ask
// first. An edited scene stays on show until the device took its save (switching, adding and
// "OK" wait for that); a refusal or a lost connection says so and shows the edits again. A
// scene part whose command the device no longer lists is kept as it was and written back
// unchanged.
//
// On a narrow window the scenes list and the scene's parts are shown one after the other (the
// list, a scene's parts, back to the list); on a wider one side by side.

#include "Controller.h"
#include "DocumentParsers.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QFrame;
class AddPanel;
class SceneList;
class SetValueListener;

struct ScenesHooks
{
    // The screen closed with "OK" (true) or "Cancel" (false).
    std::function<void(bool ok)> onDone;
};

class ScenesScreen : public QWidget, public IAnswerReceiver
{
    Q_OBJECT
public:
    explicit ScenesScreen(Controller &controller, QWidget *parent = nullptr);
    ~ScenesScreen() override;

    // Every show starts again: the scenes and the commands are asked for.
    void formShow();
    ScenesHooks hooks;

    void answerReceived(int toDo, bool ok, int statusCode, const QString &text, const QByteArray &data, int nid,
                        const QString &snid) override;

    // ---- State (tests) ----
    int currentScene() const { return m_currentSceneEdit; }
    int loadedScene() const { return m_sceneIdLoaded; }
    bool hasChanged() const;
    bool canAddScene() const { return m_canAddScene; }
    QList<SceneListItem *> enabledParts() const { return m_eml; }
    QList<SceneListItem *> addableParts() const { return m_dml; }
    bool addPanelOpen() const;
    bool renameOpen() const;
    // A save on its way to the device (the scene's id), 0 when none.
    int savingScene() const { return m_savingId; }
    // Too narrow for side by side: the list and the parts take turns.
    bool narrow() const;
    // The scene's parts are on show (always when not narrow).
    bool partsShown() const { return !narrow() || m_partsShown; }
    // Selects the scene of this id in the list, as a click does (asks about unsaved edits).
    bool selectScene(int id);

    // ---- Controls ----
    QListWidget *scenesList = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *currentButton = nullptr;
    QCheckBox *livePreview = nullptr;
    QPushButton *deletePartsButton = nullptr;
    QPushButton *addActionButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QLineEdit *renameEdit = nullptr;
    QPushButton *renameOk = nullptr;
    QPushButton *renameCancel = nullptr;
    // Narrow window: back from the parts to the scenes list.
    QPushButton *backButton = nullptr;
    SceneList *sceneParts() const { return m_scon.get(); }
    SceneList *addList() const { return m_scdi.get(); }

    // ---- Actions (buttons; tests call them too) ----
    void addClicked();
    void deleteClicked();
    void getCurrentSettings();
    void setLivePreview(bool on);
    void setDeleteParts(bool on);
    void showAddPanel(bool show);
    void okClicked();
    void cancelClicked();
    // Opens the rename popup for the scene of a list row.
    void openRename(QListWidgetItem *row);
    void renameConfirmed();
    void saveScene();
    // Narrow window: the scenes list, or the parts of the scene being edited.
    void showScenes();
    void showParts();

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildControls();
    void registerEvents();
    void unregisterEvents();
    void updateScenesList(const std::shared_ptr<ScenesListDocument> &doc);
    void sceneAdded(int id, const QString &name);
    void sceneDetailsLoaded(const std::shared_ptr<SceneDetailDocument> &doc);
    void commandsLoaded(const std::shared_ptr<CommandsDocument> &doc);
    void rowChanged();
    void rowClicked(QListWidgetItem *row);
    // Shows the scene of this id: its row selected, its parts asked for.
    void openScene(int id);
    void startAddScene();
    void buildEditor();
    void rebuildAddList();
    void sceneItemAdded(SceneListItem *item);
    void sceneItemDelete(SceneListItem *item);
    void showPlaceholder(const QString &key);
    void dropEditor();
    void setScenesListRows(const QList<SceneListItem *> &scenes);
    QListWidgetItem *rowOf(int id) const;
    void selectRowQuietly(QListWidgetItem *row);
    void updateDeleteButton();
    void updateTitle();
    void markUnchanged();
    void finishCurrentSettings();
    void close(bool ok);
    // Runs next, after asking whether to save the edited scene when it has changes: "No" runs
    // it at once, "Yes" once the device took the save (not at all when it refused it).
    void askToSaveThen(std::function<void()> next);
    // Saves the scene of this id when it is the one being edited; next runs once the device
    // took the save. False when there was nothing to save.
    bool saveSceneThen(int sceneId, std::function<void()> next);
    void saveAnswered(bool taken);
    // Asks a question (Yes/No, or OK/Cancel when confirm); then gets the answer later, unless
    // the screen is gone or was shown again meanwhile.
    void ask(const QString &text, bool confirm, std::function<void(bool)> then);
    // While a save is on its way nothing else can be edited or chosen.
    void setBusy(bool busy);
    void layoutPanels();
    void placeDetail(const QRect &area);

    Controller &m_d;
    int m_currentSceneEdit = -1;
    int m_sceneIdLoaded = -1;
    bool m_canAddScene = false;
    bool m_delChanged = false;
    bool m_built = false;
    bool m_selecting = false;
    int m_deletingId = 0;
    int m_savingId = 0;
    // What waits for the device to take the save (a switch, a new scene, closing).
    std::function<void()> m_afterSave;
    // Counts the shows: an answer to a question of an earlier show is dropped.
    int m_showCount = 0;
    bool m_partsShown = false;
    std::shared_ptr<ScenesListDocument> m_scenesDoc;
    std::shared_ptr<SceneDetailDocument> m_sceneDoc;
    std::shared_ptr<CommandsDocument> m_commandsDoc;
    // Command parts made here (added from the commands): kept until the next scene loads.
    std::vector<std::unique_ptr<SceneListItem>> m_newParts;
    std::unique_ptr<SceneListItem> m_placeholder;
    QList<SceneListItem *> m_eml;
    QList<SceneListItem *> m_dml;
    std::unique_ptr<SceneList> m_scon;
    std::unique_ptr<SceneList> m_scdi;
    QWidget *m_detail = nullptr;
    QLabel *m_sceneTitle = nullptr;
    AddPanel *m_addPanel = nullptr;
    QFrame *m_renamePopup = nullptr;
    QLabel *m_renameLabel = nullptr;
    int m_renameId = 0;
    SetValueListener *m_listener = nullptr;
    QSet<QString> m_waitingValues;
    QTimer m_valuesTimeout;
};
