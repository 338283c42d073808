// The scenes editor against the stand-in device and in a demonstration: a scene is edited with
// live preview, saved and read back with every part kept (the command the device no longer
// lists included); scenes are added, renamed and deleted; the device's refusals and a lost
// connection reach the user and lose no edit.
#include "AppScreens.h"
#include "AppWindow.h"
#include "Design.h"
#include "ScreenGeometry.h"
#include "DeviceSimThread.h"
#include "Dialogs.h"
#include "DocumentParsers.h"
#include "SceneCells.h"
#include "SceneList.h"
#include "ScenesScreen.h"
#include "Settings.h"
#include "SwitchCell.h"
#include "Translator.h"

#include "Helpers.h"
#include "ToggleSwitch.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace devicesim;

class TestScenes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void editSaveAndReadBack();
    void addRenameDelete();
    void refusalsReachTheUser();
    void switchingScenesAsksOnce();
    void saveThenSwitch_data();
    void saveThenSwitch();
    void answersConcernTheSceneAsked();
    void demonstration();
    void layout_data();
    void layout();

private:
    bool openWindow(MainWindow &window, DeviceSimThread *sim);
    bool openScreen(ScenesScreen &screen, int scene, int parts);
    DialogAnswers m_dialogs;
    int m_done = -1;
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

BaseCell *cellNamed(SceneList *list, const QString &name)
{
    if (!list)
        return nullptr;
    for (BaseCell *c : list->cells())
        if (c->leftLabel.text == name)
            return c;
    return nullptr;
}

QStringList shownNames(SceneList *list)
{
    QStringList out;
    if (list)
        for (BaseCell *c : list->cells())
            out << c->leftLabel.text;
    return out;
}

// A tap just after a page behind scrolled (or started) counts as part of the scroll: the tests
// tap once that moment has passed.
void settle()
{
    if (!QTest::qWaitFor([] { return !scrolledRecently(); }))
        qWarning("the pages behind kept scrolling");
}

void click(QWidget *w)
{
    QPointer<QWidget> guard(w);
    settle();
    if (!guard) {
        qWarning("the widget to tap went away while the pages settled");
        return;
    }
    QTest::mousePress(w, Qt::LeftButton, {}, w->rect().center());
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
}

// Picks an entry as the user does: the list opens, the entry is highlighted and taken with Return.
void choose(QComboBox *box, int index)
{
    box->showPopup();
    if (!QTest::qWaitFor([box] { return box->view()->isVisible(); }))
        qWarning("the choice list did not open");
    box->view()->setCurrentIndex(box->model()->index(index, box->modelColumn()));
    QTest::keyClick(box->view(), Qt::Key_Return);
}

QStringList ids(const SceneItemList &l)
{
    QStringList out;
    for (const auto &i : l)
        out << (i->isCommand ? i->command() : QString::number(i->id));
    out.sort();
    return out;
}

QListWidgetItem *rowOfId(QListWidget *l, int id)
{
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->data(Qt::UserRole).toInt() == id)
            return l->item(i);
    return nullptr;
}

QListWidgetItem *rowNamed(QListWidget *l, const QString &name)
{
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->text() == name)
            return l->item(i);
    return nullptr;
}

} // namespace

void TestScenes::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    setDataDirOverride(m_dir->path());
    m_dialogs.reset();
    m_done = -1;
}

void TestScenes::cleanup()
{
    dialogHooks() = DialogHooks();
    m_dir.reset();
}

bool TestScenes::openWindow(MainWindow &window, DeviceSimThread *sim)
{
    m_dialogs.install();
    Controller *d = Controller::instance();
    if (!d || !d->currentAccount())
        return false;
    if (sim)
        sim->fillAccount(*d->currentAccount());
    if (!showExposed(window, QSize(1000, 700)))
        return false;
    return !sim || goOnline(*d);
}

bool TestScenes::openScreen(ScenesScreen &screen, int scene, int parts)
{
    settle();
    screen.hooks.onDone = [this](bool ok) { m_done = ok ? 1 : 0; };
    screen.show();
    screen.formShow();
    if (!QTest::qWaitFor([&] { return screen.scenesList->count() > 1; }, 10000))
        return false;
    if (!screen.selectScene(scene))
        return false;
    return QTest::qWaitFor(
        [&] {
            return screen.loadedScene() == scene && screen.sceneParts() && !screen.sceneParts()->rebuildPending() &&
                   screen.sceneParts()->cells().size() == parts;
        },
        10000);
}

void TestScenes::editSaveAndReadBack()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, &sim));
    Controller &d = *Controller::instance();
    ScenesScreen screen(d);
    QVERIFY(openScreen(screen, 4, 5));
    SceneList *parts = screen.sceneParts();
    // Commands first (the one the device no longer lists as it was read), then the components.
    QCOMPARE(shownNames(parts), (QStringList{"99,5", "Heating - Comfort temperature", "<a>&\"", "Heat pump",
                                             "Bedroom temperature"}));
    QVERIFY(!screen.hasChanged());
    QVERIFY(screen.addButton->isEnabled());
    QVERIFY(screen.deleteButton->isEnabled());

    // Live preview, then edits: a switch, a temperature typed with a comma, an HVAC mode.
    screen.livePreview->click();
    QVERIFY(screen.livePreview->isChecked());
    QTRY_VERIFY(!parts->rebuildPending());
    auto *sw = qobject_cast<SwitchCell *>(cellNamed(parts, QStringLiteral("<a>&\"")));
    QVERIFY(sw);
    click(sw);
    auto *temp = qobject_cast<EditTextCell *>(cellNamed(parts, QStringLiteral("Bedroom temperature")));
    QVERIFY(temp);
    temp->valueEdit->selectAll();
    QTest::keyClicks(temp->valueEdit, QStringLiteral("22,5"));
    auto *hvac = qobject_cast<EditTextCell *>(cellNamed(parts, QStringLiteral("Heat pump")));
    QVERIFY(hvac);
    choose(hvac->csvSelect, 3);
    QVERIFY(screen.hasChanged());

    // A command from the add panel: it joins the scene and takes a choice.
    screen.addActionButton->click();
    QVERIFY(screen.addPanelOpen());
    SceneList *addList = screen.addList();
    QTRY_VERIFY(!addList->rebuildPending() && cellNamed(addList, QStringLiteral("Radio station")));
    settle();
    click(cellNamed(addList, QStringLiteral("Radio station")));
    QTRY_VERIFY(!screen.addPanelOpen());
    QTRY_VERIFY(cellNamed(parts, QStringLiteral("Radio station")) && !parts->rebuildPending());
    auto *radio = qobject_cast<EditTextCell *>(cellNamed(parts, QStringLiteral("Radio station")));
    QVERIFY(radio && radio->csvSelect);
    QCOMPARE(radio->csvSelect->count(), 3);
    choose(radio->csvSelect, 2);

    // A part removed in delete mode goes to the add list.
    screen.deletePartsButton->click();
    QVERIFY(parts->canDelete());
    click(cellNamed(parts, QStringLiteral("Heating - Comfort temperature")));
    QTRY_VERIFY(!cellNamed(parts, QStringLiteral("Heating - Comfort temperature")));
    screen.deletePartsButton->click();

    // The previews reached the device, several lines to a request.
    QTRY_VERIFY(sim.value([](DeviceSim &s) { return s.model().previews().join(QString()); })
                    .contains(QStringLiteral("17 0 0 0 0 0 0\n")));
    QTRY_VERIFY(sim.value([](DeviceSim &s) { return s.model().previews().join(QString()); })
                    .contains(QStringLiteral("0 -10 0 0 0 0 0 7,News\n")));
    const QStringList previews = sim.value([](DeviceSim &s) { return s.model().previews(); });
    QVERIFY2(std::any_of(previews.begin(), previews.end(), [](const QString &b) { return b.count('\n') > 1; }),
             qPrintable(previews.join(QStringLiteral("|"))));

    // OK: asked to save, closed only once the device took it.
    screen.okClicked();
    QCOMPARE(m_dialogs.questions, QStringList{QStringLiteral("Scenario has changed, save the changed?")});
    QTRY_COMPARE(m_done, 1);
    QVERIFY(m_dialogs.warnings.isEmpty());

    SceneDetailDocument saved;
    QVERIFY(parseSceneXML(QString::fromUtf8(sim.value([](DeviceSim &s) { return s.model().sceneDocument(4); })), saved));
    QCOMPARE(ids(saved.enabled), (QStringList{"15", "16", "17", "7,News", "99,5"}));
    QCOMPARE(ids(saved.disabled), (QStringList{"18", "19", "23"}));
    for (const auto &p : saved.enabled) {
        if (p->id == 17) {
            QCOMPARE(p->ival(), 0);
            QCOMPARE(p->name, QStringLiteral("<a>&\""));
        }
        if (p->id == 16)
            QCOMPARE(p->fval(), 22.5);
        if (p->id == 15)
            QCOMPARE(p->ival(), 3);
    }
    QVERIFY(sim.value([](DeviceSim &s) { return s.model().malformedBodies(); }).isEmpty());

    // Opened again, the scene shows what was saved.
    m_dialogs.questions.clear();
    QVERIFY(openScreen(screen, 4, 5));
    QCOMPARE(shownNames(screen.sceneParts()),
             (QStringList{"99,5", "Radio station", "<a>&\"", "Heat pump", "Bedroom temperature"}));
    QVERIFY(!screen.hasChanged());
    screen.okClicked();
    QVERIFY(m_dialogs.questions.isEmpty());
    QCOMPARE(m_done, 1);
}

void TestScenes::addRenameDelete()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, &sim));
    Controller &d = *Controller::instance();
    ScenesScreen screen(d);
    QVERIFY(openScreen(screen, 1, 3));

    screen.addButton->click();
    QTRY_VERIFY(screen.currentScene() == 5 && screen.loadedScene() == 5);
    QVERIFY(screen.scenesList->currentItem());
    QCOMPARE(screen.scenesList->currentItem()->text(), QStringLiteral("Scene 5"));
    QVERIFY(screen.deleteButton->isEnabled());

    // Rename: an empty name cannot be confirmed; a name with markup characters arrives as typed.
    screen.openRename(screen.scenesList->currentItem());
    QVERIFY(screen.renameOpen());
    screen.renameEdit->setText(QStringLiteral("  "));
    QVERIFY(!screen.renameOk->isEnabled());
    screen.renameEdit->setText(QStringLiteral("Hall <a>&\""));
    screen.renameOk->click();
    QVERIFY(!screen.renameOpen());
    QTRY_VERIFY(QString::fromUtf8(sim.value([](DeviceSim &s) { return s.model().scenesDocument(); }))
                    .contains(QStringLiteral("<name>Hall &lt;a&gt;&amp;&quot;</name>")));
    QTRY_VERIFY(rowNamed(screen.scenesList, QStringLiteral("Hall <a>&\"")));
    QCOMPARE(screen.scenesList->currentItem()->text(), QStringLiteral("Hall <a>&\""));

    // Delete: asked first; "Cancel" keeps the scene.
    m_dialogs.answer = false;
    screen.deleteButton->click();
    QCOMPARE(m_dialogs.questions, QStringList{QStringLiteral("Are you sure?")});
    QVERIFY(rowNamed(screen.scenesList, QStringLiteral("Hall <a>&\"")));
    m_dialogs.answer = true;
    screen.deleteButton->click();
    QTRY_VERIFY(!rowNamed(screen.scenesList, QStringLiteral("Hall <a>&\"")));
    QVERIFY(!screen.deleteButton->isEnabled());
    QCOMPARE(screen.currentScene(), -1);
    QVERIFY(!QString::fromUtf8(sim.value([](DeviceSim &s) { return s.model().scenesDocument(); }))
                 .contains(QStringLiteral("Hall")));
    QVERIFY(m_dialogs.warnings.isEmpty());
}

void TestScenes::refusalsReachTheUser()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, &sim));
    Controller &d = *Controller::instance();
    ScenesScreen screen(d);
    // "All off" cannot be deleted: the button says so.
    QVERIFY(openScreen(screen, 3, 2));
    QVERIFY(!screen.deleteButton->isEnabled());
    // Should the list have said otherwise, the device's refusal (408) is told and the scene stays.
    screen.scenesList->currentItem()->setData(Qt::UserRole + 1, true);
    screen.scenesList->setCurrentRow(screen.scenesList->currentRow());
    screen.deleteClicked();
    QTRY_COMPARE(m_dialogs.warnings, QStringList{QStringLiteral("Error processing request.")});
    QVERIFY(rowNamed(screen.scenesList, QStringLiteral("All off")));
    QCOMPARE(screen.currentScene(), 3);

    // A save that does not reach the device keeps the edits and the screen open.
    m_dialogs.warnings.clear();
    auto *sw = qobject_cast<SwitchCell *>(screen.sceneParts()->cells().first());
    QVERIFY(sw);
    click(sw);
    QVERIFY(screen.hasChanged());
    sim.stop();
    screen.okClicked();
    QTRY_COMPARE(m_dialogs.warnings, QStringList{QStringLiteral("Error saving scenario")});
    QCOMPARE(m_done, -1);
    QVERIFY(screen.hasChanged());
    QCOMPARE(screen.loadedScene(), 3);
}

void TestScenes::switchingScenesAsksOnce()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, &sim));
    Controller &d = *Controller::instance();
    ScenesScreen screen(d);
    QVERIFY(openScreen(screen, 2, 2));
    auto *sw = qobject_cast<SwitchCell *>(screen.sceneParts()->cells().first());
    QVERIFY(sw && sw->switchCtl->isChecked());
    click(sw);
    m_dialogs.answer = false;
    QVERIFY(screen.selectScene(1));
    QCOMPARE(m_dialogs.questions, QStringList{QStringLiteral("Scenario has changed, save the changed?")});
    QTRY_COMPARE(screen.loadedScene(), 1);
    // "No" discarded the change: scene 2 reads as before.
    QVERIFY(screen.selectScene(2));
    QTRY_VERIFY(screen.loadedScene() == 2 && !screen.sceneParts()->rebuildPending() &&
                screen.sceneParts()->cells().size() == 2);
    QCOMPARE(m_dialogs.questions.size(), 1);
    sw = qobject_cast<SwitchCell *>(screen.sceneParts()->cells().first());
    QVERIFY(sw && sw->switchCtl->isChecked());
    QVERIFY(!screen.hasChanged());
}

void TestScenes::saveThenSwitch_data()
{
    QTest::addColumn<QString>("device"); // what becomes of the save
    QTest::newRow("taken") << "taken";
    QTest::newRow("refused") << "refused";
    QTest::newRow("connection lost") << "lost";
}

// "Save" on the way to another scene: the edited scene stays until the device took the save;
// refused or not delivered, the user is told and sees the edits again, still to be saved.
void TestScenes::saveThenSwitch()
{
    QFETCH(QString, device);
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, &sim));
    Controller &d = *Controller::instance();
    ScenesScreen screen(d);
    QVERIFY(openScreen(screen, 2, 2));
    const QString name = screen.scenesList->currentItem()->text();
    auto *sw = qobject_cast<SwitchCell *>(screen.sceneParts()->cells().first());
    QVERIFY(sw && sw->switchCtl->isChecked());
    const SceneListItem *part = sw->linkedObject;
    QVERIFY(part);
    const int partId = part->id;
    click(sw);
    QCOMPARE(part->ival(), 0);
    QVERIFY(screen.hasChanged());
    if (device == QLatin1String("refused")) {
        // The scene goes on the device meanwhile: its save is answered "unknown scene".
        d.deleteScene(2, nullptr);
        QTRY_VERIFY(!QString::fromUtf8(sim.value([](DeviceSim &s) { return s.model().scenesDocument(); }))
                         .contains(QStringLiteral("<id>2</id>")));
    } else if (device == QLatin1String("lost")) {
        sim.stop();
    }
    m_dialogs.answer = true;
    QVERIFY(screen.selectScene(1));
    QCOMPARE(m_dialogs.questions, QStringList{QStringLiteral("Scenario has changed, save the changed?")});
    if (device == QLatin1String("taken")) {
        QTRY_COMPARE(screen.loadedScene(), 1);
        QVERIFY(m_dialogs.warnings.isEmpty());
        const QString saved = QString::fromUtf8(sim.value([](DeviceSim &s) { return s.model().sceneDocument(2); }));
        SceneDetailDocument doc;
        QVERIFY(parseSceneXML(saved, doc));
        QVERIFY(std::any_of(doc.enabled.begin(), doc.enabled.end(),
                            [&](const auto &p) { return p->id == partId && p->ival() == 0; }));
        return;
    }
    QTRY_COMPARE(m_dialogs.warnings, QStringList{QStringLiteral("Error saving scenario")});
    // The edited scene on show again, as the user left it, and nothing else was opened.
    QCOMPARE(screen.currentScene(), 2);
    QCOMPARE(screen.loadedScene(), 2);
    QCOMPARE(screen.scenesList->currentItem()->text(), name);
    QVERIFY(screen.hasChanged());
    QVERIFY(screen.scenesList->isEnabled());
    QCOMPARE(screen.savingScene(), 0);
    QTRY_VERIFY(!screen.sceneParts()->rebuildPending());
    sw = qobject_cast<SwitchCell *>(screen.sceneParts()->cellFor(part));
    QVERIFY(sw && !sw->switchCtl->isChecked());
    QCOMPARE(part->ival(), 0);
    QCOMPARE(m_dialogs.questions.size(), 1);
}

// An answer concerns the scene asked about, whatever is on show when it comes: "Are you
// sure?" deletes the scene it was asked for, and a "Save?" answered after the screen was
// closed and opened again saves and closes nothing.
void TestScenes::answersConcernTheSceneAsked()
{
    DeviceSimThread sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow window(appTestOptions());
    QVERIFY(openWindow(window, &sim));
    Controller &d = *Controller::instance();
    ScenesScreen screen(d);
    QVERIFY(openScreen(screen, 1, 3));
    // The questions stay open until the test answers them.
    QStringList asked;
    std::vector<QuestionAnswer> replies;
    const auto hold = [&](const QString &, const QString &text, QuestionAnswer reply) {
        asked << text;
        replies.push_back(std::move(reply));
    };
    dialogHooks().yesNo = hold;
    dialogHooks().okCancel = hold;
    const auto deviceScenes = [&sim] {
        return QString::fromUtf8(sim.value([](DeviceSim &s) { return s.model().scenesDocument(); }));
    };
    QVERIFY(deviceScenes().contains(QStringLiteral("<id>1</id>")));

    screen.deleteButton->click();
    QCOMPARE(asked, QStringList{QStringLiteral("Are you sure?")});
    // Another scene comes on show while the question is open.
    QVERIFY(screen.selectScene(2));
    QTRY_VERIFY(screen.loadedScene() == 2 && !screen.sceneParts()->rebuildPending() &&
                screen.sceneParts()->cells().size() == 2);
    replies.front()(true);
    QTRY_VERIFY(!deviceScenes().contains(QStringLiteral("<id>1</id>")));
    QTRY_VERIFY(!rowOfId(screen.scenesList, 1));
    QVERIFY(deviceScenes().contains(QStringLiteral("<id>2</id>")));
    QCOMPARE(screen.currentScene(), 2);
    QCOMPARE(screen.loadedScene(), 2);
    QVERIFY(rowOfId(screen.scenesList, 2));

    // "Save?" on closing, answered only after the screen was shown again.
    auto *sw = qobject_cast<SwitchCell *>(screen.sceneParts()->cells().first());
    QVERIFY(sw);
    click(sw);
    QVERIFY(screen.hasChanged());
    const QByteArray before = sim.value([](DeviceSim &s) { return s.model().sceneDocument(2); });
    screen.okClicked();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.last(), QStringLiteral("Scenario has changed, save the changed?"));
    screen.formShow();
    QTRY_VERIFY(screen.scenesList->count() > 1);
    // The same scene edited again in the new showing: the old answer must not save it.
    QVERIFY(screen.selectScene(2));
    QTRY_VERIFY(screen.loadedScene() == 2 && !screen.sceneParts()->rebuildPending() &&
                screen.sceneParts()->cells().size() == 2);
    sw = qobject_cast<SwitchCell *>(screen.sceneParts()->cells().first());
    QVERIFY(sw);
    click(sw);
    QVERIFY(screen.hasChanged());
    replies.back()(true);
    // Delivered (or dropped) from the event loop: a round trip to the device later, whatever
    // the answer would have sent has arrived.
    bool roundTrip = false;
    SetValueListener probe;
    probe.setValue = [&roundTrip](const QString &, const QString &, const QString &, int) { roundTrip = true; };
    d.getValueForGroup(QString::number(sw->linkedObject->id), &probe, 0);
    QTRY_VERIFY(roundTrip);
    QCOMPARE(m_done, -1);
    QCOMPARE(screen.savingScene(), 0);
    QVERIFY(screen.hasChanged());
    QCOMPARE(sim.value([](DeviceSim &s) { return s.model().sceneDocument(2); }), before);
    QVERIFY(m_dialogs.warnings.isEmpty());
}

void TestScenes::demonstration()
{
    MainWindow window(appTestOptions());
    m_dialogs.install();
    QVERIFY(showExposed(window, QSize(1000, 700)));
    Controller &d = window.controller();
    window.gotoAccount(-1);
    QCOMPARE(d.demo, 1);
    ScenesScreen screen(d);
    screen.hooks.onDone = [this](bool ok) { m_done = ok ? 1 : 0; };
    screen.show();
    screen.formShow();
    QTRY_VERIFY(screen.scenesList->count() > 1);
    // A demonstration's scenes are fixed: nothing to add, delete or rename.
    QVERIFY(!screen.addButton->isEnabled());
    screen.scenesList->setCurrentRow(0);
    QTRY_VERIFY(screen.loadedScene() > 0 && screen.sceneParts() && !screen.sceneParts()->rebuildPending() &&
                !screen.sceneParts()->cells().isEmpty());
    QVERIFY(!screen.deleteButton->isEnabled());
    screen.openRename(screen.scenesList->currentItem());
    QVERIFY(!screen.renameOpen());
    settle();

    // "Get current settings" takes the demonstration's values: a part changed by hand goes back.
    SwitchCell *sw = nullptr;
    for (BaseCell *c : screen.sceneParts()->cells())
        if ((sw = qobject_cast<SwitchCell *>(c)))
            break;
    QVERIFY(sw);
    const SceneListItem *item = sw->linkedObject;
    const QString group = QString::number(item->id);
    QString current;
    SetValueListener probe;
    probe.setValue = [&current](const QString &, const QString &, const QString &v, int) { current = v; };
    d.getValueForGroup(group, &probe, 0);
    QTRY_VERIFY(!current.isEmpty());
    const int before = item->ival();
    click(sw);
    QCOMPARE(item->ival(), before ? 0 : 1);
    screen.getCurrentSettings();
    QTRY_COMPARE(item->ival(), current.toInt() != 0 ? 1 : 0);
    QTRY_VERIFY(!screen.sceneParts()->rebuildPending());

    // Saving works as on a device: the scene reads back with the new value.
    const int id = screen.loadedScene();
    sw = nullptr;
    for (BaseCell *c : screen.sceneParts()->cells())
        if ((sw = qobject_cast<SwitchCell *>(c)) && sw->linkedObject && sw->linkedObject->id == item->id)
            break;
    QVERIFY(sw);
    const int wanted = sw->linkedObject->ival() ? 0 : 1;
    click(sw);
    screen.okClicked();
    QTRY_COMPARE(m_done, 1);
    m_done = -1;
    screen.formShow();
    QTRY_VERIFY(screen.scenesList->count() > 1);
    QVERIFY(screen.selectScene(id));
    QTRY_VERIFY(screen.loadedScene() == id && screen.sceneParts() && !screen.sceneParts()->rebuildPending() &&
                !screen.sceneParts()->cells().isEmpty());
    bool found = false;
    for (BaseCell *c : screen.sceneParts()->cells())
        if (auto *s = qobject_cast<SwitchCell *>(c); s && s->linkedObject && QString::number(s->linkedObject->id) == group) {
            found = true;
            QCOMPARE(s->linkedObject->ival(), wanted);
        }
    QVERIFY(found);
    QVERIFY(m_dialogs.warnings.isEmpty());
}

void TestScenes::layout_data()
{
    ScreenGeometry::addSizeRows();
}

// The editor as a new user meets it in a demonstration, in the window at the default, the
// designed and a full-screen size: nothing on top of anything, nothing cut. A narrow window
// shows the scenes, then a scene's parts, then the scenes again; a wider one both at once.
// The grabs are kept for a look.
void TestScenes::layout()
{
    QFETCH(int, design);
    QFETCH(QSize, windowSize);
    QFETCH(QString, lang);
    auto screens = std::make_shared<AppScreens>();
    MainWindowOptions options = appTestOptions();
    options.screenFactory = AppScreens::factory(screens);
    MainWindow window(options);
    screens->attach(&window);
    // The screens go before the window and its controller, as at the program's end.
    const auto dropScreens = qScopeGuard([&screens] { screens.reset(); });
    m_dialogs.install();
    QVERIFY(showExposed(window, windowSize));
    window.gotoAccount(-1);
    // After the window, which takes the account's language and design.
    QVERIFY(loadLanguage(lang));
    setCurrentLanguage(lang);
    Design::setDesign(design, design ? 4 : 1, false, false);
    window.openScreen(Screen::Scenes);
    // Opened once the PIN check (none here) answered.
    ScenesScreen *screen = nullptr;
    QTRY_VERIFY((screen = screens->scenesScreen()));
    QTRY_VERIFY(screen->isVisible() && screen->scenesList->count() > 1);
    const bool narrow = windowSize.width() < 600;
    QCOMPARE(screen->narrow(), narrow);

    const QString stem =
        ScreenGeometry::grabStem(QStringLiteral(HOVRA_GRAB_DIR), QStringLiteral("scenes"), design, windowSize, lang);
    const auto faultsIn = [&](const QString &state) { return ScreenGeometry::grabAndJudge(screen, stem, state); };
    QStringList faults = faultsIn(QStringLiteral("list"));
    QVERIFY(screen->scenesList->isVisible());

    const int first = screen->scenesList->item(0)->data(Qt::UserRole).toInt();
    QVERIFY(screen->selectScene(first));
    QTRY_VERIFY(screen->loadedScene() == first && screen->sceneParts() && !screen->sceneParts()->rebuildPending() &&
                !screen->sceneParts()->cells().isEmpty());
    QVERIFY(screen->partsShown() && screen->sceneParts()->isVisible());
    QCOMPARE(screen->scenesList->isVisible(), !narrow);
    faults += faultsIn(QStringLiteral("parts"));

    screen->addActionButton->click();
    QVERIFY(screen->addPanelOpen());
    QTRY_VERIFY(!screen->addList()->rebuildPending() && !screen->addList()->cells().isEmpty());
    faults += faultsIn(QStringLiteral("add"));
    screen->addActionButton->click();
    QVERIFY(!screen->addPanelOpen());

    if (narrow) {
        QVERIFY(screen->backButton->isVisible());
        screen->backButton->click();
        QVERIFY(screen->scenesList->isVisible() && !screen->sceneParts()->isVisible());
        QCOMPARE(screen->scenesList->currentItem()->data(Qt::UserRole).toInt(), first);
        // A tap on the scene being edited shows its parts again, without loading them anew.
        const QRect row = screen->scenesList->visualItemRect(screen->scenesList->currentItem());
        QTest::mouseClick(screen->scenesList->viewport(), Qt::LeftButton, {}, row.center());
        QVERIFY(screen->sceneParts()->isVisible());
        QCOMPARE(screen->loadedScene(), first);
    } else {
        QVERIFY(!screen->backButton->isVisible());
    }
    screen->cancelClicked();
    Design::setDesign(0, 1, false, false);
    loadLanguage(QStringLiteral("en"));
    setCurrentLanguage(QStringLiteral("en"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestScenes)
#include "tst_scenes.moc"
