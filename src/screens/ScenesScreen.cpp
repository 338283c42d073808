/*
 * Lets the user pick a scenario from the device's list, edit its parts (components and commands),
 * and add, delete, rename or save scenarios through the Controller. formShow resets the screen and
 * asks for commands and scenes. From then on, the controller's callbacks set in registerEvents and
 * answerReceived drive the screen. A scene's editor is built only once both its details and the
 * command list have arrived for the selected scene, m_currentSceneEdit: m_scon shows its parts and
 * m_scdi shows what can be added. Saves are asynchronous: m_savingId blocks other changes until
 * the device answers, and m_afterSave holds what runs after a taken save.
 */
#include "ScenesScreen.h"

#include "DocumentBuilders.h"
#include "Dialogs.h"
#include "SceneEditing.h"
#include "AddPanel.h"
#include "SceneList.h"
#include "ScenePreviewQueue.h"
#include "ScreenStyle.h"
#include "ScreenTexts.h"
#include "Translator.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr int kTagRole = Qt::UserRole;
// Each row keeps the scene's id under kTagRole and whether it may be deleted under kCanDeleteRole.
// The loading row carries -1, so checks for an id above 0 skip it.
constexpr int kCanDeleteRole = Qt::UserRole + 1;
// The device's answers to what this screen sends (the controller's toDo codes).
constexpr int kSaveScene = 8;
constexpr int kAddScene = 24;
constexpr int kDeleteScene = 25;
constexpr int kRenameScene = 26;
constexpr Rgba kTextColor = kSceneListTextColor;
// What a partial answer to "Get current settings" waits for the rest.
constexpr int kValuesTimeoutMs = 5000;

constexpr auto tr_ = &screenText;

} // namespace

ScenesScreen::ScenesScreen(Controller &controller, QWidget *parent) : QWidget(parent), m_d(controller)
{
    // The screens' style paints the page background behind a widget of this name.
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    buildControls();
    m_listener = new SetValueListener(this);
    m_listener->setValue = [this](const QString &id, const QString &, const QString &value, int) {
        // Ids not waited for, such as late answers, are ignored. An answer is applied to each
        // non-command part with that id, and the last awaited answer finishes the request.
        if (!m_waitingValues.remove(id))
            return;
        for (SceneListItem *p : std::as_const(m_eml))
            if (!p->isCommand && QString::number(p->id) == id)
                applyCurrentValue(*p, value);
        if (m_waitingValues.isEmpty())
            finishCurrentSettings();
    };
    // The all-set signal and the timeout also finish, so a partial answer never leaves the screen
    // waiting.
    m_listener->allSet = [this] { finishCurrentSettings(); };
    m_valuesTimeout.setSingleShot(true);
    connect(&m_valuesTimeout, &QTimer::timeout, this, [this] { finishCurrentSettings(); });
}

ScenesScreen::~ScenesScreen()
{
    unregisterEvents();
    // The lists go before the records they show.
    m_scon.reset();
    m_scdi.reset();
}

// ---- Showing and the controller's events -------------------------------------------------------------

void ScenesScreen::formShow()
{
    addButton->setText(tr_("Add"));
    deleteButton->setText(tr_("Delete"));
    currentButton->setText(tr_("Get current settings"));
    livePreview->setText(tr_("Live preview"));
    deletePartsButton->setText(tr_("Delete parts"));
    addActionButton->setText(tr_("Add action"));
    okButton->setText(tr_("OK"));
    cancelButton->setText(tr_("Cancel"));
    m_renameLabel->setText(tr_("Rename scenario"));
    renameOk->setText(tr_("OK"));
    renameCancel->setText(tr_("Cancel"));
    backButton->setText(QStringLiteral("\u2039 ") + tr_("Scenarios"));
    setWindowTitle(tr_("Scenarios"));
    // The show count goes up on each show, so answers to questions asked in an earlier show are
    // dropped (see ask).
    ++m_showCount;

    m_renamePopup->hide();
    livePreview->setChecked(false);
    deletePartsButton->setChecked(false);
    m_currentSceneEdit = -1;
    m_sceneIdLoaded = -1;
    m_deletingId = 0;
    // State from a save or delete still pending from an earlier show is dropped, so it cannot
    // block this show.
    m_savingId = 0;
    m_afterSave = nullptr;
    m_partsShown = false;
    setBusy(false);
    m_waitingValues.clear();
    m_valuesTimeout.stop();
    dropEditor();
    m_sceneDoc.reset();
    m_commandsDoc.reset();
    m_scenesDoc.reset();
    m_newParts.clear();
    showAddPanel(false);
    // While the list is rebuilt, m_selecting keeps rowChanged from opening a scene.
    m_selecting = true;
    scenesList->clear();
    auto *loading = new QListWidgetItem(tr_("Loading scenarios..."), scenesList);
    loading->setData(kTagRole, -1);
    loading->setFlags(Qt::ItemIsEnabled);
    scenesList->setCurrentRow(-1);
    m_selecting = false;
    // The callbacks are set before the requests go out, so the answers find them.
    registerEvents();
    m_d.getCommands(this);
    m_d.getScenes(this);
    m_canAddScene = false;
    // Add and Delete stay off until the list has arrived and a scene is open.
    addButton->setEnabled(false);
    deleteButton->setEnabled(false);
    layoutPanels();
}

void ScenesScreen::registerEvents()
{
    // Each callback holds a guarded pointer, so an answer that arrives after the screen is gone
    // does nothing.
    QPointer<ScenesScreen> self(this);
    m_d.onScenesListLoaded = [self](std::shared_ptr<ScenesListDocument> d) {
        if (self)
            self->updateScenesList(d);
    };
    m_d.onSceneAdded = [self](int id, const QString &name) {
        if (self)
            self->sceneAdded(id, name);
    };
    m_d.onSceneItemsLoaded = [self](std::shared_ptr<SceneDetailDocument> d) {
        if (self)
            self->sceneDetailsLoaded(d);
    };
    m_d.onCommandsLoaded = [self](std::shared_ptr<CommandsDocument> d) {
        if (self)
            self->commandsLoaded(d);
    };
}

void ScenesScreen::unregisterEvents()
{
    m_d.onScenesListLoaded = nullptr;
    m_d.onSceneAdded = nullptr;
    m_d.onSceneItemsLoaded = nullptr;
    m_d.onCommandsLoaded = nullptr;
}

void ScenesScreen::updateScenesList(const std::shared_ptr<ScenesListDocument> &doc)
{
    m_scenesDoc = doc;
    // A demonstration has its own fixed scenes: they can be edited, not added to.
    m_canAddScene = doc->canadd && m_d.demo == 0;
    addButton->setEnabled(m_canAddScene);
    // The rows are built from sorted pointers into the document's records, and m_scenesDoc keeps
    // that document.
    QList<SceneListItem *> scenes = itemPointers(doc->scenes);
    sortSceneItems(scenes);
    setScenesListRows(scenes);
    // The scene being edited stays selected (a rename reloads the list).
    if (QListWidgetItem *row = rowOf(m_currentSceneEdit))
        selectRowQuietly(row);
    updateDeleteButton();
}

void ScenesScreen::setScenesListRows(const QList<SceneListItem *> &scenes)
{
    m_selecting = true;
    scenesList->clear();
    for (const SceneListItem *s : scenes) {
        auto *row = new QListWidgetItem(s->name, scenesList);
        row->setData(kTagRole, s->id);
        row->setData(kCanDeleteRole, s->canDelete);
    }
    scenesList->setCurrentRow(-1);
    m_selecting = false;
}

QListWidgetItem *ScenesScreen::rowOf(int id) const
{
    for (int i = 0; i < scenesList->count(); ++i)
        if (scenesList->item(i)->data(kTagRole).toInt() == id && id > 0)
            return scenesList->item(i);
    return nullptr;
}

void ScenesScreen::selectRowQuietly(QListWidgetItem *row)
{
    m_selecting = true;
    scenesList->setCurrentItem(row);
    m_selecting = false;
}

void ScenesScreen::updateDeleteButton()
{
    const QListWidgetItem *row = scenesList->currentItem();
    const int id = row ? row->data(kTagRole).toInt() : -1;
    // Delete is enabled only for the scene open in the editor, when it is deletable, outside demo
    // mode, and with no delete or save pending.
    deleteButton->setEnabled(m_d.demo == 0 && row && id > 0 && id == m_currentSceneEdit &&
                             row->data(kCanDeleteRole).toBool() && m_deletingId == 0 && m_savingId == 0);
}

bool ScenesScreen::selectScene(int id)
{
    QListWidgetItem *row = rowOf(id);
    if (!row)
        return false;
    scenesList->setCurrentItem(row);
    return true;
}

void ScenesScreen::ask(const QString &text, bool confirm, std::function<void(bool)> then)
{
    // The answer belongs to this show of the screen: once it was closed and shown again, the
    // scene asked about is gone from it.
    const int show = m_showCount;
    // Example: a question asked in show 3 and answered after the screen was closed and shown
    // again, in show 4, never calls then.
    QuestionAnswer answered = [this, show, then = std::move(then)](bool yes) {
        if (show == m_showCount)
            then(yes);
    };
    if (confirm)
        askConfirm(this, text, std::move(answered));
    else
        askWarning(this, text, std::move(answered));
}

void ScenesScreen::askToSaveThen(std::function<void()> next)
{
    if (!hasChanged()) {
        next();
        return;
    }
    // The edited scene is captured now, because m_sceneIdLoaded may change before the answer
    // comes.
    const int edited = m_sceneIdLoaded;
    ask(QStringLiteral("Scenario has changed, save the changed?"), false, [this, edited, next](bool save) {
        if (!save) {
            next();
            return;
        }
        // Another scene on show by now: the one asked about cannot be saved any more, and
        // nothing that was to follow its save happens.
        if (!saveSceneThen(edited, next))
            selectRowQuietly(rowOf(m_currentSceneEdit));
    });
}

void ScenesScreen::rowChanged()
{
    if (m_selecting)
        return;
    QListWidgetItem *row = scenesList->currentItem();
    const int id = row ? row->data(kTagRole).toInt() : -1;
    // The loading row, the scene already open, or a change during a pending save only refreshes
    // the Delete button.
    if (id <= 0 || id == m_currentSceneEdit || m_savingId != 0) {
        updateDeleteButton();
        return;
    }
    // The add panel, part deletion and preview are switched off before another scene may open.
    showAddPanel(false);
    setDeleteParts(false);
    setLivePreview(false);
    askToSaveThen([this, id] { openScene(id); });
}

void ScenesScreen::rowClicked(QListWidgetItem *row)
{
    // On a narrow window a tap on the scene being edited shows its parts again.
    if (row && row->data(kTagRole).toInt() == m_currentSceneEdit && m_savingId == 0)
        showParts();
}

void ScenesScreen::openScene(int id)
{
    QListWidgetItem *row = rowOf(id);
    if (!row) {
        // The scene went while the user was asked about another one.
        selectRowQuietly(rowOf(m_currentSceneEdit));
        updateDeleteButton();
        return;
    }
    selectRowQuietly(row);
    // Until the details arrive, hasChanged is false and saveSceneThen refuses this scene.
    m_sceneIdLoaded = -1;
    m_currentSceneEdit = id;
    showPlaceholder(QStringLiteral("Loading scenario..."));
    m_d.getScene(id, this);
    updateDeleteButton();
    showParts();
}

void ScenesScreen::sceneDetailsLoaded(const std::shared_ptr<SceneDetailDocument> &doc)
{
    // Details for a scene that is no longer selected are dropped.
    if (!doc || doc->sceneId != m_currentSceneEdit)
        return;
    dropEditor();
    m_newParts.clear();
    m_sceneDoc = doc;
    m_sceneIdLoaded = doc->sceneId;
    m_built = false;
    // If the commands are still missing, commandsLoaded builds the editor when they arrive.
    if (m_commandsDoc)
        buildEditor();
}

void ScenesScreen::commandsLoaded(const std::shared_ptr<CommandsDocument> &doc)
{
    m_commandsDoc = doc;
    if (m_sceneDoc && m_sceneIdLoaded == m_currentSceneEdit && m_sceneIdLoaded > 0)
        buildEditor();
}

void ScenesScreen::buildEditor()
{
    if (!m_sceneDoc || !m_commandsDoc || m_sceneIdLoaded != m_currentSceneEdit)
        return;
    if (!m_built) {
        // The parts as the device sent them; command parts learn their command.
        m_eml = itemPointers(m_sceneDoc->enabled);
        for (SceneListItem *p : std::as_const(m_eml))
            if (p->isCommand)
                linkCommandPart(*p, m_commandsDoc->top);
        sortSceneItems(m_eml);
        // Freshly loaded parts count as unchanged.
        markUnchanged();
        m_built = true;
    } else {
        // Another command list: the parts that had no command may have one now.
        for (SceneListItem *p : std::as_const(m_eml))
            if (p->isCommand && p->readOnly)
                linkCommandPart(*p, m_commandsDoc->top);
    }
    if (!m_scon) {
        // The parts list is made once per editor, and setItems then replaces what it shows.
        m_scon = std::make_unique<SceneList>(m_detail, false);
        m_scon->fgColor = kTextColor;
        m_scon->allowDelete = true;
        m_scon->onDeleteItem = [this](SceneListItem *i) { sceneItemDelete(i); };
        m_scon->show();
    }
    m_scon->preview = livePreview->isChecked();
    m_scon->setItems(m_eml);
    if (!m_scdi) {
        m_scdi = std::make_unique<SceneList>(m_addPanel, true);
        m_scdi->fgColor = kTextColor;
        m_scdi->onPartSelectItem = [this](SceneListItem *i) { sceneItemAdded(i); };
    }
    rebuildAddList();
    // The add panel is raised above the parts list.
    m_addPanel->raise();
    layoutPanels();
}

void ScenesScreen::rebuildAddList()
{
    // Built from scratch every time: the scene's components not in use, then the commands.
    m_dml.clear();
    if (m_sceneDoc) {
        // Components come from both the enabled and disabled lists, skipping commands and those
        // already in use. The commands come from commandsDoc->top, and everything is sorted again.
        for (const auto &list : {&m_sceneDoc->enabled, &m_sceneDoc->disabled})
            for (const auto &p : *list)
                if (!p->isCommand && !m_eml.contains(p.get()))
                    m_dml << p.get();
    }
    if (m_commandsDoc)
        m_dml = m_commandsDoc->top + m_dml;
    sortSceneItems(m_dml);
    if (m_scdi)
        m_scdi->setItems(m_dml);
}

void ScenesScreen::markUnchanged()
{
    for (SceneListItem *p : std::as_const(m_eml))
        p->changed = false;
    m_delChanged = false;
}

bool ScenesScreen::hasChanged() const
{
    // Before a scene is loaded and built, nothing counts as changed.
    if (m_sceneIdLoaded <= 0 || !m_built)
        return false;
    if (m_delChanged)
        return true;
    for (const SceneListItem *p : m_eml)
        if (p->changed)
            return true;
    return false;
}

void ScenesScreen::showPlaceholder(const QString &key)
{
    dropEditor();
    // While the scene loads, a single item with the translated text fills the parts list.
    m_placeholder = std::make_unique<SceneListItem>();
    m_placeholder->name = translate(key);
    m_placeholder->rtype = -1;
    m_scon = std::make_unique<SceneList>(m_detail, false);
    m_scon->fgColor = kTextColor;
    m_scon->setItems({m_placeholder.get()});
    m_scon->show();
    layoutPanels();
}

void ScenesScreen::dropEditor()
{
    // The lists go first: their cells point at the records.
    if (m_scon)
        m_scon->clear();
    if (m_scdi)
        m_scdi->clear();
    m_scon.reset();
    m_scdi.reset();
    m_eml.clear();
    m_dml.clear();
    m_built = false;
    m_delChanged = false;
}

// ---- Editing the parts ------------------------------------------------------------------------------------

void ScenesScreen::sceneItemAdded(SceneListItem *item)
{
    if (!item || !m_built)
        return;
    setDeleteParts(false);
    SceneListItem *part = item;
    if (item->isCommand) {
        // A command can be added any number of times: each use makes a new part owned by
        // m_newParts. A component is added at most once.
        m_newParts.push_back(newCommandPart(*item));
        part = m_newParts.back().get();
    } else {
        if (m_eml.contains(item))
            return;
        // The changed flag lets hasChanged see the addition.
        item->changed = true;
    }
    m_eml << part;
    sortSceneItems(m_eml);
    m_scon->setItems(m_eml);
    rebuildAddList();
    showAddPanel(false);
    // A choice not made yet has nothing to preview.
    if (livePreview->isChecked() && !choiceUnset(*part))
        part->preview();
}

void ScenesScreen::sceneItemDelete(SceneListItem *item)
{
    if (!item || !m_eml.contains(item))
        return;
    // A removed component goes back to the add list; a removed command is dropped (its record
    // stays until the next scene loads, so nothing that still shows it points nowhere).
    m_eml.removeAll(item);
    // A removal leaves no changed part behind, so it is recorded separately.
    m_delChanged = true;
    m_scon->setItems(m_eml);
    m_scon->setCanDelete(deletePartsButton->isChecked());
    rebuildAddList();
}

void ScenesScreen::setDeleteParts(bool on)
{
    deletePartsButton->setChecked(on && m_scon && m_built);
    if (m_scon)
        m_scon->setCanDelete(deletePartsButton->isChecked());
}

void ScenesScreen::showAddPanel(bool show)
{
    // The panel opens only once the editor is built.
    show = show && m_scdi && m_built;
    m_addPanel->setOpen(show);
    addActionButton->setChecked(show);
    if (show) {
        setDeleteParts(false);
        m_scdi->setToMainItem();
    }
    layoutPanels();
}

void ScenesScreen::setLivePreview(bool on)
{
    if (!m_scon || !m_built) {
        livePreview->setChecked(false);
        return;
    }
    livePreview->setChecked(on);
    m_scon->preview = on;
    if (on) {
        for (SceneListItem *p : std::as_const(m_eml))
            if (!p->readOnly && !choiceUnset(*p))
                p->preview();
    }
    m_scon->rebuild();
}

void ScenesScreen::getCurrentSettings()
{
    showAddPanel(false);
    if (!m_built)
        return;
    m_waitingValues.clear();
    // Only component parts whose rtype is from 0 to 99 are asked for. Ids are kept as strings to
    // match the ids the listener receives.
    for (const SceneListItem *p : std::as_const(m_eml))
        if (!p->isCommand && p->rtype >= 0 && p->rtype < 100)
            m_waitingValues.insert(QString::number(p->id));
    if (m_waitingValues.isEmpty())
        return;
    // The loop walks a copy, because answers remove ids from m_waitingValues.
    const QSet<QString> ids = m_waitingValues;
    // The requests are batched between initMultiRequest and doMultiRequest.
    m_d.initMultiRequest();
    for (const QString &id : ids)
        m_d.getValueForGroup(id, m_listener, 0);
    m_d.doMultiRequest();
    // After 5000 ms the request finishes with whatever values have arrived.
    m_valuesTimeout.start(kValuesTimeoutMs);
}

void ScenesScreen::finishCurrentSettings()
{
    m_valuesTimeout.stop();
    m_waitingValues.clear();
    if (m_scon && m_built)
        m_scon->rebuild();
    showAddPanel(false);
}

// ---- Scenes: add, delete, rename, save --------------------------------------------------------------

void ScenesScreen::addClicked()
{
    if (!m_canAddScene || m_d.demo != 0 || m_savingId != 0)
        return;
    askToSaveThen([this] { startAddScene(); });
}

void ScenesScreen::startAddScene()
{
    if (!m_canAddScene || m_d.demo != 0)
        return;
    m_sceneIdLoaded = -1;
    // The value -2 marks a scene being added. sceneAdded accepts an id only in this state, and a
    // failed kAddScene is undone only then.
    m_currentSceneEdit = -2;
    showPlaceholder(QStringLiteral("Loading scenario..."));
    selectRowQuietly(nullptr);
    updateDeleteButton();
    showParts();
    m_d.addScene(this);
}

void ScenesScreen::sceneAdded(int id, const QString &name)
{
    if (m_currentSceneEdit != -2 || id <= 0)
        return;
    // The new row is added directly, as deletable, without reloading the list.
    auto *row = new QListWidgetItem(name, scenesList);
    row->setData(kTagRole, id);
    row->setData(kCanDeleteRole, true);
    m_currentSceneEdit = id;
    selectRowQuietly(row);
    updateDeleteButton();
    updateTitle();
    m_d.getScene(id, this);
}

void ScenesScreen::deleteClicked()
{
    const QListWidgetItem *row = scenesList->currentItem();
    const int id = row ? row->data(kTagRole).toInt() : -1;
    if (m_d.demo != 0 || id <= 0 || id != m_currentSceneEdit || !row->data(kCanDeleteRole).toBool() ||
        m_savingId != 0)
        return;
    ask(QStringLiteral("Are you sure?"), true, [this, id](bool yes) {
        // The scene asked about is deleted, whichever is on show now, as long as it is there.
        if (!yes || !rowOf(id) || m_deletingId != 0)
            return;
        if (id == m_currentSceneEdit) {
            setDeleteParts(false);
            showAddPanel(false);
        }
        m_deletingId = id;
        updateDeleteButton();
        m_d.deleteScene(id, this);
    });
}

void ScenesScreen::openRename(QListWidgetItem *row)
{
    const int id = row ? row->data(kTagRole).toInt() : -1;
    if (id <= 0 || m_d.demo != 0)
        return;
    m_renameId = id;
    renameEdit->setText(row->text());
    // OK is allowed only for a name that is not blank; a name is trimmed before use.
    renameOk->setEnabled(!row->text().trimmed().isEmpty());
    m_renamePopup->show();
    m_renamePopup->raise();
    renameEdit->setFocus();
    renameEdit->selectAll();
}

bool ScenesScreen::renameOpen() const
{
    return m_renamePopup->isVisible();
}

void ScenesScreen::renameConfirmed()
{
    const QString name = renameEdit->text().trimmed();
    if (name.isEmpty() || m_renameId <= 0)
        return;
    m_renamePopup->hide();
    if (QListWidgetItem *row = rowOf(m_renameId))
        row->setText(name);
    updateTitle();
    m_d.renameScene(m_renameId, name, this);
}

void ScenesScreen::saveScene()
{
    saveSceneThen(m_sceneIdLoaded, nullptr);
}

bool ScenesScreen::saveSceneThen(int sceneId, std::function<void()> next)
{
    setDeleteParts(false);
    // Only the loaded, built scene is saved, one save at a time. A false result tells
    // askToSaveThen that no save started.
    if (!m_built || sceneId <= 0 || m_sceneIdLoaded != sceneId || m_savingId != 0)
        return false;
    m_savingId = sceneId;
    m_afterSave = std::move(next);
    // The edits stay on show, unchangeable, until the device answers: taken, they are saved;
    // refused, they are the user's to change again.
    setBusy(true);
    m_d.saveScene(buildSceneDocument(sceneId, m_eml), this);
    return true;
}

void ScenesScreen::saveAnswered(bool taken)
{
    // Both values are cleared before anything runs, so next may start another save. A zero id
    // means no save was pending, for example after close, and the answer is ignored.
    const int saved = std::exchange(m_savingId, 0);
    std::function<void()> next = std::exchange(m_afterSave, nullptr);
    if (saved == 0)
        return;
    setBusy(false);
    if (!taken) {
        // The scene that was saved shows again, with its edits, and the user is told.
        selectRowQuietly(rowOf(saved));
        updateDeleteButton();
        showParts();
        showWarning(QStringLiteral("Error saving scenario"));
        return;
    }
    // The parts are marked unchanged only if the saved scene is still the loaded one.
    if (saved == m_sceneIdLoaded)
        markUnchanged();
    if (next)
        next();
}

void ScenesScreen::answerReceived(int toDo, bool ok, int statusCode, const QString &, const QByteArray &, int,
                                  const QString &)
{
    switch (toDo) {
    case kSaveScene:
        // Only a plain 200 means the device took it; a refusal or a lost connection keeps the
        // edits.
        saveAnswered(ok && statusCode == 200);
        break;
    case kAddScene:
        // Success arrives through onSceneAdded. A failure is handled only while the new scene is
        // still awaited.
        if (!ok && m_currentSceneEdit == -2) {
            m_currentSceneEdit = -1;
            dropEditor();
            showScenes();
            showWarning(QStringLiteral("Error processing request."));
        }
        break;
    case kDeleteScene: {
        const int id = m_deletingId;
        m_deletingId = 0;
        if (!ok || statusCode != 200) {
            updateDeleteButton();
            showWarning(QStringLiteral("Error processing request."));
            return;
        }
        if (QListWidgetItem *row = rowOf(id)) {
            // m_selecting stops the row change caused by the deletion from opening another scene.
            m_selecting = true;
            delete row;
            scenesList->setCurrentRow(-1);
            m_selecting = false;
        }
        if (m_currentSceneEdit == id) {
            m_currentSceneEdit = -1;
            m_sceneIdLoaded = -1;
            dropEditor();
            m_sceneDoc.reset();
            showScenes();
        }
        updateDeleteButton();
        break;
    }
    case kRenameScene:
        if (!ok || statusCode != 200)
            showWarning(QStringLiteral("Error processing request."));
        // The device's names, whatever happened.
        m_d.getScenes(this);
        break;
    default:
        break;
    }
}

void ScenesScreen::okClicked()
{
    if (m_savingId != 0) {
        // Closes once the save on its way is taken (what else was to follow it is dropped).
        m_afterSave = [this] { close(true); };
        return;
    }
    askToSaveThen([this] { close(true); });
}

void ScenesScreen::cancelClicked()
{
    if (m_renamePopup->isVisible()) {
        m_renamePopup->hide();
        return;
    }
    // Scene previews are cleared only on Cancel.
    m_d.scenePreviews().clear();
    m_afterSave = nullptr;
    close(false);
}

void ScenesScreen::close(bool ok)
{
    unregisterEvents();
    // What is still on its way answers nobody: the next show asks again.
    m_d.removeAllSenders(this);
    m_savingId = 0;
    m_afterSave = nullptr;
    m_valuesTimeout.stop();
    m_waitingValues.clear();
    if (hooks.onDone)
        hooks.onDone(ok);
}

bool ScenesScreen::addPanelOpen() const
{
    return m_addPanel->isOpen();
}
