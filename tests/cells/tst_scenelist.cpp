// The scenes editor's list on the real cells: each kind of scene item gets the cell that edits
// it, shows the item's value, writes the user's change into the item (never to the
// installation) and previews it when asked; delete mode deletes on a tap; the list is rebuilt
// from inside a cell's own handler without freeing the cell under it.
#include "CellFixture.h"

#include "BlindsPopup.h"
#include "DocumentBuilders.h"
#include "ColorCell.h"
#include "DimmerCell.h"
#include "PageCell.h"
#include "SceneCells.h"
#include "SceneList.h"
#include "SendValueCell.h"
#include "SwitchCell.h"
#include "ToggleSwitch.h"
#include "TrackBar.h"
#include "Translator.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>

// Runs as a Qt Test object: QTest calls init before and cleanup after every private slot, and each
// slot ending in _data supplies the rows its namesake runs once each. CellFixture supplies setUp,
// tearDown and the sent list that the tests check stays empty.
class TestSceneList : public QObject, public CellFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void cellForEachKind_data();
    void cellForEachKind();
    void switchEditsItem_data();
    void switchEditsItem();
    void temperatureTyped_data();
    void temperatureTyped();
    void choicesWriteItem_data();
    void choicesWriteItem();
    void wheelScrollsList_data();
    void wheelScrollsList();
    void narrowListPutsNamesAbove();
    void slidersWriteItem();
    void colourWritesItem();
    void blindPopupEditsItem();
    void deleteModeDeletesOnTap();
    void rebuildFromInsideHandler();
    void rebuildShowsNewValues();
    void commandGroups();

private:
    // Returns null when the window or the cells never appear, so every caller checks the result
    // with QVERIFY before using it.
    SceneList *makeList(const QList<SceneListItem *> &items, bool partList, bool preview = false);
    // Presses and releases the left button at one point; with no point given, it clicks the
    // widget's centre.
    static void click(QWidget *w, QPoint at = {});
    // Preview lines the items asked for, in order.
    QStringList m_previews;
    // Parent of every list a test makes, so resetting it in cleanup frees the list and its cells
    // through Qt's parent ownership.
    std::unique_ptr<QWidget> m_host;
    // Owns the items the lists show. The lists get only raw pointers through setItems, so the
    // items must stay alive as long as a list does.
    std::vector<std::unique_ptr<SceneListItem>> m_items;
    SceneListItem *add(int id, const QString &name, int rtype, bool command = false);
};

void TestSceneList::init()
{
    setUp();
    m_previews.clear();
    // Catches each preview line an item hands to the static hook, so the tests can compare the
    // exact lines in the order they were asked for.
    SceneListItem::previewComponents = [this](SceneListItem *, const QString &line) { m_previews << line; };
    m_host = std::make_unique<QWidget>();
    // At 460 wide the lists lay names beside their controls; narrowListPutsNamesAbove narrows the
    // list to 320 to get the compact layout.
    m_host->resize(460, 600);
}

void TestSceneList::cleanup()
{
    // The blinds popup is found through BlindsPopup::existing() rather than through the list, so
    // it is closed here before the list and items it edits go.
    if (BlindsPopup *f = BlindsPopup::existing())
        f->closePopup();
    // The host, and with it the list, goes before the items the list points to.
    m_host.reset();
    m_items.clear();
    tearDown();
}

SceneListItem *TestSceneList::add(int id, const QString &name, int rtype, bool command)
{
    auto i = std::make_unique<SceneListItem>();
    i->id = id;
    i->name = name;
    i->rtype = rtype;
    i->isCommand = command;
    // A command's identifier is its id as text. The command previews below show it before the
    // comma, so id 7 with Jazz chosen gives "7,Jazz".
    if (command)
        i->setCommand(QString::number(id));
    // m_items keeps ownership; the pointer returned stays valid until cleanup clears the vector.
    m_items.push_back(std::move(i));
    return m_items.back().get();
}

SceneList *TestSceneList::makeList(const QList<SceneListItem *> &items, bool partList, bool preview)
{
    // Parented to the host, which frees the list in cleanup.
    auto *list = new SceneList(m_host.get(), partList);
    list->preview = preview;
    // allowDelete alone does not delete on a tap: switchEditsItem's click still toggles its
    // switch. deleteModeDeletesOnTap calls setCanDelete to turn that on.
    list->allowDelete = true;
    list->setGeometry(0, 0, 460, 600);
    list->setItems(items);
    m_host->show();
    // Geometry and layout only settle once the host is on screen.
    if (!QTest::qWaitForWindowExposed(m_host.get()))
        return nullptr;
    // The cells come later than setItems: wait until no rebuild is pending and there is one cell
    // per current item, or give up with null after qWaitFor's timeout.
    if (!QTest::qWaitFor([list] { return !list->rebuildPending() && list->cells().size() == list->currentItems().size(); }))
        return nullptr;
    return list;
}

void TestSceneList::click(QWidget *w, QPoint at)
{
    // A default QPoint is null, so callers that pass none click the centre; an explicit (0,0)
    // counts as none as well.
    const QPoint p = at.isNull() ? w->rect().center() : at;
    // Press and release are separate events; in delete mode the press marks the part and the
    // release deletes it.
    QTest::mousePress(w, Qt::LeftButton, {}, p);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);
}

namespace {

// What a cell shows, in a few words: its class, name and value.
QString describe(BaseCell *c)
{
    // Each branch returns a line in the form of the shows column of cellForEachKind_data; a
    // checked switch named Lamp gives "switch Lamp on".
    if (auto *s = qobject_cast<SwitchCell *>(c))
        return QStringLiteral("switch %1 %2").arg(s->leftLabel.text, s->switchCtl->isChecked() ? "on" : "off");
    // Name, shown value and range, plus the kelvin when the cell has a colour temperature: "
    // 2700K" for the dimmer row with options 2.
    if (auto *d = qobject_cast<DimmerCell *>(c))
        return QStringLiteral("slider %1 %2 [%3..%4]%5")
            .arg(d->leftLabel.text, d->rightLabel.text)
            .arg(d->slider->minimum())
            .arg(d->slider->maximum())
            .arg(d->hasColorTemp ? QStringLiteral(" %1K").arg(d->ctValue) : QString());
    // The colour as eight hex digits, alpha first: red 255, green 128 and blue 0 show as ffff8000.
    if (auto *col = qobject_cast<ColorCell *>(c))
        return QStringLiteral("colour %1 %2").arg(col->leftLabel.text).arg(col->color(), 8, 16);
    // A text cell is either a choice box, when csvSelect is set, or a plain field.
    if (auto *e = qobject_cast<EditTextCell *>(c)) {
        if (e->csvSelect) {
            QStringList entries;
            for (int i = 0; i < e->csvSelect->count(); ++i)
                entries << e->csvSelect->itemText(i);
            // Entries are joined by "|", then the current index, -1 when none is on show, then "
            // disabled" when the box is off.
            return QStringLiteral("choice %1 [%2] %3%4")
                .arg(e->leftLabel.text, entries.join(QLatin1Char('|')))
                .arg(e->csvSelect->currentIndex())
                .arg(e->csvSelect->isEnabled() ? QString() : QStringLiteral(" disabled"));
        }
        return QStringLiteral("field %1 %2").arg(e->leftLabel.text, e->valueEdit->text());
    }
    if (auto *p = qobject_cast<PartCell *>(c))
        return QStringLiteral("part %1 / %2").arg(p->leftLabel.text, p->kindText());
    if (qobject_cast<PageCell *>(c))
        return QStringLiteral("group ") + c->leftLabel.text;
    if (qobject_cast<SendValueCell *>(c))
        return QStringLiteral("entry %1 %2").arg(c->leftLabel.text, c->rightLabel.text).trimmed();
    return QStringLiteral("plain ") + c->leftLabel.text;
}

// One step of the wheel towards the user (further down a list, the next entry of a choice box),
// delivered as the window system's is: to the widget under the pointer, then to its parents
// while none takes it.
void turnWheel(QWidget *widget, QPoint at)
{
    for (QWidget *target = widget; target; target = target->parentWidget()) {
        // angleDelta (0,-120) is one notch towards the user. The event is built afresh for each
        // level, with the position in that widget's own coordinates.
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
        // Stops once a widget takes the wheel, or at the window, which has no parent to pass it on
        // to.
        if (wheel.isAccepted() || target->isWindow())
            return;
        // at is now in the parent's coordinates, ready for the next level up.
        at = target->mapToParent(at);
    }
}

} // namespace

void TestSceneList::cellForEachKind_data()
{
    QTest::addColumn<int>("rtype");
    QTest::addColumn<bool>("command");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("values"); // ival,fval,rval,gval,bval,sval
    QTest::addColumn<QString>("csv");
    QTest::addColumn<bool>("partList");
    QTest::addColumn<QString>("shows");

    // Values are six comma-separated fields, the last being sval; "1,0,0,0,0," splits into six
    // entries with an empty last one.
    QTest::newRow("switch on") << 0 << false << 0 << "1,0,0,0,0," << "" << false << "switch Lamp on";
    QTest::newRow("switch off") << 0 << false << 0 << "0,0,0,0,0," << "" << false << "switch Lamp off";
    QTest::newRow("dimmer") << 1 << false << 0 << "40,0,0,0,0," << "" << false << "slider Lamp 40% [0..100]";
    QTest::newRow("dimmer with colour temperature")
        << 1 << false << 2 << "40,0,2700,0,0," << "" << false << "slider Lamp 40% [0..100] 2700K";
    QTest::newRow("colour") << 5 << false << 0 << "0,0,255,128,0," << "" << false << "colour Lamp ffff8000";
    // With options 2 a blind also shows its tilt, taken from rval; with options 0 the row below
    // shows the position only.
    QTest::newRow("blind with tilt") << 36 << false << 2 << "40,0,-30,0,0," << "" << false
                                     << QString::fromUtf8("entry Lamp 40% / -30°");
    QTest::newRow("blind without tilt") << 36 << false << 0 << "40,0,-30,0,0," << "" << false << "entry Lamp 40%";
    // {hvac} is replaced in the test by the labels of modes 0 to 4, so the expected entries come
    // from hvacModeLabel rather than fixed text.
    QTest::newRow("HVAC mode") << 31 << false << 0 << "3,0,0,0,0," << "" << false
                               << "choice Lamp [{hvac}] 3";
    // A stored value that is not among the choices shows no entry, never the first one.
    QTest::newRow("HVAC mode out of range") << 31 << false << 0 << "7,0,0,0,0," << "" << false
                                            << "choice Lamp [{hvac}] -1";
    QTest::newRow("temperature") << 32 << false << 0 << "0,21.5,0,0,0," << "" << false << "field Lamp 21.5";
    QTest::newRow("script") << -6 << false << 0 << "0,0,0,0,0," << "" << false << "entry Start script - Lamp";
    QTest::newRow("value") << 2 << false << 0 << "0,0,0,0,0," << "" << false << "entry Lamp";
    // A csv with ".." sets the range, so a command of rtype 2 with ival 3 and range 1..5 shows a
    // slider from 1 to 5 at 3.
    QTest::newRow("command integer in its range") << 2 << true << 0 << "3,0,0,0,0," << "1..5" << false
                                                  << "slider Lamp 3 [1..5]";
    QTest::newRow("command decimal in its range") << 3 << true << 0 << "0,21.5,0,0,0," << "15..25" << false
                                                  << "slider Lamp 21.5 [15..25]";
    QTest::newRow("command text") << 4 << true << 0 << "0,0,0,0,0,auto" << "" << false << "field Lamp auto";
    // "Jazz,,Pop" gives two entries, the empty one being left out, so Pop sits at index 1.
    QTest::newRow("command choice") << 5 << true << 0 << "0,0,0,0,0,Pop" << "Jazz,,Pop" << false
                                    << "choice Lamp [Jazz|Pop] 1";
    QTest::newRow("command choice, value not offered") << 5 << true << 0 << "0,0,0,0,0,Rock" << "Jazz,Pop" << false
                                                       << "choice Lamp [Jazz|Pop] -1";
    // ",," offers no entry at all, so the box shows none and is disabled even though sval is Pop.
    QTest::newRow("command choice without choices") << 5 << true << 0 << "0,0,0,0,0,Pop" << ",," << false
                                                    << "choice Lamp [] -1 disabled";
    QTest::newRow("command without value") << 0 << true << 0 << "0,0,0,0,0," << "" << false << "entry Lamp";
    QTest::newRow("part: switch") << 0 << false << 0 << "0,0,0,0,0," << "" << true << "part Lamp / Switch";
    // {36} is replaced by actionTypeLabel(36): a switch part with options 2 is named as that
    // action type, not as a switch.
    QTest::newRow("part: switch of a blind") << 0 << false << 2 << "0,0,0,0,0," << "" << true << "part Lamp / {36}";
    QTest::newRow("part: command") << 2 << true << 0 << "0,0,0,0,0," << "" << true << "entry Lamp";
    // In a part list a command of rtype 1 shows as a group cell; compare commandGroups, where such
    // a command opens its subs.
    QTest::newRow("part: command group") << 1 << true << 0 << "0,0,0,0,0," << "" << true << "group Lamp";
}

void TestSceneList::cellForEachKind()
{
    QFETCH(int, rtype);
    QFETCH(bool, command);
    QFETCH(int, options);
    QFETCH(QString, values);
    QFETCH(QString, csv);
    QFETCH(bool, partList);
    QFETCH(QString, shows);
    QStringList modes;
    // The labels of modes 0 to 4, joined as the choice box lists them.
    for (int m = 0; m <= 4; ++m)
        modes << hvacModeLabel(m);
    shows.replace(QStringLiteral("{hvac}"), modes.join(QLatin1Char('|')));
    shows.replace(QStringLiteral("{36}"), actionTypeLabel(36));
    SceneListItem *i = add(12, QStringLiteral("Lamp"), rtype, command);
    // split keeps the empty last field, so v has six entries for every row above.
    const QStringList v = values.split(QLatin1Char(','));
    i->options = options;
    i->setIval(v[0].toInt());
    i->setFval(v[1].toDouble());
    i->setRval(v[2].toInt());
    i->setGval(v[3].toInt());
    i->setBval(v[4].toInt());
    i->setSval(v[5]);
    // One range text sets both the integer and the decimal bounds; "15..25" gives ivalMin 15 and
    // fvalMin 15.0.
    if (csv.contains(QLatin1String(".."))) {
        const QStringList r = csv.split(QStringLiteral(".."));
        i->ivalMin = r[0].toInt();
        i->ivalMax = r[1].toInt();
        i->fvalMin = r[0].toDouble();
        i->fvalMax = r[1].toDouble();
    } else {
        // Without "..", the text is the comma-separated list of choices.
        i->svalcvs = csv;
    }
    SceneList *list = makeList({i}, partList);
    QVERIFY(list);
    QCOMPARE(list->cells().size(), 1);
    QCOMPARE(describe(list->cells().first()), shows);
    // Showing an item changes nothing in it and previews nothing.
    QCOMPARE(i->ival(), v[0].toInt());
    QCOMPARE(i->sval(), v[5]);
    QVERIFY(m_previews.isEmpty());
}

void TestSceneList::switchEditsItem_data()
{
    QTest::addColumn<bool>("preview");
    QTest::newRow("live preview") << true;
    QTest::newRow("no preview") << false;
}

void TestSceneList::switchEditsItem()
{
    QFETCH(bool, preview);
    SceneListItem *i = add(11, QStringLiteral("Ceiling"), 0);
    i->setIval(1);
    // Cleared so the check after the click shows the click, not setIval, marked the item.
    i->changed = false;
    SceneList *list = makeList({i}, false, preview);
    QVERIFY(list);
    auto *cell = qobject_cast<SwitchCell *>(list->cellFor(i));
    QVERIFY(cell && cell->switchCtl->isChecked());
    click(cell);
    QCOMPARE(i->ival(), 0);
    QVERIFY(i->changed);
    QVERIFY(!cell->switchCtl->isChecked());
    // A preview line holds id, rtype, ival, fval, rval, gval and bval; switch 11 turned off gives
    // "11 0 0 0 0 0 0". With preview off, none is asked for.
    QCOMPARE(m_previews, preview ? QStringList{QStringLiteral("11 0 0 0 0 0 0\n")} : QStringList{});
    // Nothing went to the installation.
    QVERIFY2(sent.isEmpty(), qPrintable(sent.join(QLatin1Char(';'))));
}

void TestSceneList::temperatureTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<QString>("left"); // the field once it is left
    // The comma reads as a decimal point, 21.5, but the field keeps the text as typed.
    QTest::newRow("decimal comma") << "21,5" << 21.5 << false << "21,5";
    QTest::newRow("decimal point") << "22.5" << 22.5 << false << "22.5";
    QTest::newRow("negative") << "-3.5" << -3.5 << false << "-3.5";
    // Typed key by key: the item keeps the last entry that read ("2,", that is 2).
    QTest::newRow("two separators") << "2,,1" << 2.0 << true << "2";
    // A lone sign never reads, so the item keeps 19.5 and leaving the field puts 19.5 back.
    QTest::newRow("sign alone") << "-" << 19.5 << true << "19.5";
}

void TestSceneList::temperatureTyped()
{
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(bool, invalid);
    QFETCH(QString, left);
    SceneListItem *i = add(16, QStringLiteral("Bedroom"), 32);
    i->setFval(19.5);
    SceneList *list = makeList({i}, false, true);
    QVERIFY(list);
    auto *cell = qobject_cast<EditTextCell *>(list->cellFor(i));
    QVERIFY(cell && cell->valueEdit);
    // Focus and select all, so the typed keys replace the shown 19.5 rather than add to it.
    cell->valueEdit->setFocus();
    cell->valueEdit->selectAll();
    // keyClicks sends one key at a time, so the item follows each prefix that reads.
    QTest::keyClicks(cell->valueEdit, typed);
    QCOMPARE(i->fval(), stored);
    QCOMPARE(cell->invalid(), invalid);
    QCOMPARE(cell->valueEdit->text(), typed);
    // Only an entry that read is previewed; decimalText gives the stored value in the preview's
    // form.
    if (!invalid)
        QCOMPARE(m_previews.last(), QStringLiteral("16 32 0 %1 0 0 0\n").arg(decimalText(stored)));
    // Leaving the field: an entry that did not read gives way to the value the item holds.
    QMetaObject::invokeMethod(cell->valueEdit, "editingFinished");
    QCOMPARE(cell->valueEdit->text(), left);
    QVERIFY(!cell->invalid());
}

void TestSceneList::choicesWriteItem_data()
{
    QTest::addColumn<bool>("command"); // a command's choices, or an HVAC mode
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("preview");
    // Mode 1 stored and entry 3 picked: the item gets 3 and the preview "15 31 3 0 0 0 0".
    QTest::newRow("mode") << false << "1" << 3 << "3" << "15 31 3 0 0 0 0\n";
    // 7 is not among modes 0 to 4, so the box shows no entry and picking entry 0 writes 0.
    QTest::newRow("mode not among them, first chosen") << false << "7" << 0 << "0" << "15 31 0 0 0 0 0\n";
    QTest::newRow("mode on show chosen again") << false << "2" << 2 << "2" << "15 31 2 0 0 0 0\n";
    // Command previews go out with id 0 and rtype -10, followed by the command's id and the chosen
    // text after a comma.
    QTest::newRow("command") << true << "Jazz" << 2 << "News" << "0 -10 0 0 0 0 0 7,News\n";
    QTest::newRow("command value not among them, first chosen") << true << "Rock" << 0 << "Jazz"
                                                                << "0 -10 0 0 0 0 0 7,Jazz\n";
    // An empty sval shows no entry; picking the first writes Jazz.
    QTest::newRow("command not set yet, first chosen") << true << "" << 0 << "Jazz" << "0 -10 0 0 0 0 0 7,Jazz\n";
    QTest::newRow("command on show chosen again") << true << "Pop" << 1 << "Pop" << "0 -10 0 0 0 0 0 7,Pop\n";
}

// A choice is the user's: every entry picked is written into the item and previewed (also the
// one on show), and nothing is written before.
void TestSceneList::choicesWriteItem()
{
    QFETCH(bool, command);
    QFETCH(QString, stored);
    QFETCH(int, chosen);
    QFETCH(QString, written);
    QFETCH(QString, preview);
    SceneListItem *item = nullptr;
    if (command) {
        item = add(7, QStringLiteral("Radio"), 5, true);
        item->svalcvs = QStringLiteral("Jazz,Pop,News");
        item->setSval(stored);
    } else {
        item = add(15, QStringLiteral("Heat pump"), 31);
        item->setIval(stored.toInt());
    }
    item->changed = false;
    SceneList *list = makeList({item}, false, true);
    QVERIFY(list);
    auto *cell = qobject_cast<EditTextCell *>(list->cellFor(item));
    QVERIFY(cell && cell->csvSelect);
    // Building the cell, even for a stored value the box does not offer, leaves the item unmarked.
    QVERIFY(!item->changed);
    QCOMPARE(command ? item->sval() : QString::number(item->ival()), stored);
    // As the user picks: the list opens, the entry is highlighted and taken with Return.
    QComboBox *box = cell->csvSelect;
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    // Setting the view's current index only highlights; Return then takes it, as a user's pick
    // would.
    box->view()->setCurrentIndex(box->model()->index(chosen, box->modelColumn()));
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(command ? item->sval() : QString::number(item->ival()), written);
    // Picked again, the entry on show changes nothing in the scene, but is previewed.
    QCOMPARE(item->changed, written != stored);
    QCOMPARE(box->currentIndex(), chosen);
    // Exactly one preview, for the pick; building the cell asked for none.
    QCOMPARE(m_previews, QStringList{preview});
    QVERIFY(sent.isEmpty());
}

void TestSceneList::wheelScrollsList_data()
{
    QTest::addColumn<int>("rtype");
    QTest::addColumn<bool>("command");
    // A choice box for a command of rtype 5 and for an HVAC mode, and a slider for a ranged
    // command and for a dimmer.
    QTest::newRow("choice box") << 5 << true;
    QTest::newRow("HVAC mode") << 31 << false;
    QTest::newRow("slider") << 2 << true;
    QTest::newRow("dimmer") << 1 << false;
}

// The wheel over a control inside the list scrolls the list and changes no value (with live
// preview it would have reached the installation).
void TestSceneList::wheelScrollsList()
{
    QFETCH(int, rtype);
    QFETCH(bool, command);
    QList<SceneListItem *> items;
    SceneListItem *target = add(7, QStringLiteral("Target"), rtype, command);
    // Every field is set whatever the kind, so each row starts from sval Pop, ival 1 and range
    // 0..10, and any change would show.
    target->svalcvs = QStringLiteral("Jazz,Pop,News");
    target->setSval(QStringLiteral("Pop"));
    target->setIval(1);
    target->ivalMin = 0;
    target->ivalMax = 10;
    target->changed = false;
    items << target;
    // Twenty more switches make the content taller than the list's 600 pixels, so it can scroll.
    for (int i = 0; i < 20; ++i)
        items << add(100 + i, QStringLiteral("Lamp %1").arg(i), 0);
    SceneList *list = makeList(items, false, true);
    QVERIFY(list);
    QVERIFY(list->verticalScrollBar()->maximum() > 0);
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    BaseCell *cell = list->cellFor(target);
    QVERIFY(cell);
    QWidget *control = nullptr;
    if (auto *e = qobject_cast<EditTextCell *>(cell))
        control = e->csvSelect;
    else if (auto *d = qobject_cast<DimmerCell *>(cell))
        control = d->slider;
    QVERIFY(control && control->isVisible());
    // Three notches, each offered first to the control and then up its parents.
    for (int turn = 0; turn < 3; ++turn)
        turnWheel(control, control->rect().center());
    QVERIFY(list->verticalScrollBar()->value() > 0);
    QCOMPARE(target->sval(), QStringLiteral("Pop"));
    QCOMPARE(target->ival(), 1);
    QVERIFY(!target->changed);
    QVERIFY2(m_previews.isEmpty(), qPrintable(m_previews.join(QLatin1Char('|'))));
}

// In a narrow list the name of a part with a slider, a field or a choice goes above its
// control, whole; widened again, the cells go back to one line.
void TestSceneList::narrowListPutsNamesAbove()
{
    SceneListItem *lamp = add(12, QStringLiteral("Bedroom - Wake-up light"), 1);
    SceneListItem *radio = add(7, QStringLiteral("Living room - Radio station"), 5, true);
    radio->svalcvs = QStringLiteral("Jazz,Pop,News");
    SceneListItem *temp = add(16, QStringLiteral("Bedroom - Temperature"), 32);
    SceneList *list = makeList({lamp, radio, temp}, false);
    QVERIFY(list);
    // The widget that edits the value: a dimmer's slider, else the choice box if there is one,
    // else the text field.
    const auto control = [list](SceneListItem *i) -> QWidget * {
        BaseCell *c = list->cellFor(i);
        if (auto *d = qobject_cast<DimmerCell *>(c))
            return d->slider;
        if (auto *e = qobject_cast<EditTextCell *>(c))
            return e->csvSelect ? static_cast<QWidget *>(e->csvSelect) : e->valueEdit;
        return nullptr;
    };
    // The control starts at or right of the name's right edge, in the cell's coordinates.
    const auto beside = [&](SceneListItem *i) {
        BaseCell *c = list->cellFor(i);
        QWidget *w = control(i);
        return c && w && w->mapTo(c, QPoint(0, 0)).x() >= c->leftLabel.geometry.right();
    };
    // The control starts at or under the name's bottom edge, and the name has room for its natural
    // width, so it shows whole.
    const auto below = [&](SceneListItem *i) {
        BaseCell *c = list->cellFor(i);
        QWidget *w = control(i);
        return c && w && w->mapTo(c, QPoint(0, 0)).y() >= c->leftLabel.geometry.bottom() &&
               c->leftLabel.naturalWidth() <= c->leftLabel.geometry.width();
    };
    QVERIFY(!list->compact());
    QVERIFY(beside(lamp) && beside(radio) && beside(temp));
    // At 320 wide the list goes compact; the relayout comes later, so wait for it.
    list->resize(320, list->height());
    QTRY_VERIFY(list->compact() && !list->rebuildPending());
    QVERIFY(below(lamp));
    QVERIFY(below(radio));
    QVERIFY(below(temp));
    // The choice box takes the width of the cell under the name.
    auto *choice = qobject_cast<EditTextCell *>(list->cellFor(radio));
    // Wider than 150 pixels shows the box spans the cell under the name instead of sharing a line
    // with it.
    QVERIFY(choice && choice->csvSelect->isVisible() && choice->csvSelect->width() > 150);
    list->resize(460, list->height());
    QTRY_VERIFY(!list->compact() && !list->rebuildPending());
    QVERIFY(beside(lamp) && beside(radio) && beside(temp));
}

void TestSceneList::slidersWriteItem()
{
    SceneListItem *lamp = add(12, QStringLiteral("Desk"), 1);
    // Options 2 gives the dimmer a colour temperature slider, starting at 3000 K from rval.
    lamp->options = 2;
    lamp->setIval(10);
    lamp->setRval(3000);
    SceneListItem *comfort = add(61, QStringLiteral("Comfort"), 3, true);
    comfort->fvalMin = 15;
    comfort->fvalMax = 25;
    comfort->setFval(20);
    SceneList *list = makeList({lamp, comfort}, false, true);
    QVERIFY(list);
    auto *d = qobject_cast<DimmerCell *>(list->cellFor(lamp));
    auto *c = qobject_cast<DimmerCell *>(list->cellFor(comfort));
    QVERIFY(d && c);
    // userSetValue acts as the user moving the slider; 55.4 is kept as the whole percent 55.
    d->slider->userSetValue(55.4);
    QCOMPARE(lamp->ival(), 55);
    // positionOfKelvin turns 4000 K into a slider position, which the cell turns back into rval
    // 4000.
    d->sliderCT->userSetValue(d->positionOfKelvin(4000));
    QCOMPARE(lamp->rval(), 4000);
    // 21.46 is rounded to one decimal, 21.5, in both the item and the label.
    c->slider->userSetValue(21.46);
    QCOMPARE(comfort->fval(), 21.5);
    QCOMPARE(c->rightLabel.text, QStringLiteral("21.5"));
    // One preview per change; the second carries the new brightness 55 together with 4000.
    QCOMPARE(m_previews, (QStringList{QStringLiteral("12 1 55 0 3000 0 0\n"), QStringLiteral("12 1 55 0 4000 0 0\n"),
                                      QStringLiteral("0 -10 0 0 0 0 0 61,21.5\n")}));
    // A click on the cell itself switches nothing.
    click(d, QPoint(20, d->height() / 2));
    QCOMPARE(lamp->ival(), 55);
    QVERIFY2(sent.isEmpty(), qPrintable(sent.join(QLatin1Char(';'))));
}

void TestSceneList::colourWritesItem()
{
    SceneListItem *wall = add(14, QStringLiteral("Wall"), 5);
    SceneList *list = makeList({wall}, false, true);
    QVERIFY(list);
    auto *c = qobject_cast<ColorCell *>(list->cellFor(wall));
    QVERIFY(c);
    // 0xFF102030 is alpha FF, then red 0x10 = 16, green 0x20 = 32 and blue 0x30 = 48.
    c->onColorChange(0xFF102030);
    QCOMPARE(QList<int>({wall->rval(), wall->gval(), wall->bval()}), QList<int>({16, 32, 48}));
    QCOMPARE(m_previews, QStringList{QStringLiteral("14 5 0 0 16 32 48\n")});
    QVERIFY(sent.isEmpty());
}

void TestSceneList::blindPopupEditsItem()
{
    SceneListItem *blind = add(22, QStringLiteral("Blinds"), 36);
    blind->options = 2;
    blind->setIval(40);
    blind->setRval(-30);
    SceneList *list = makeList({blind}, false, true);
    QVERIFY(list);
    // A tap on the cell opens the popup, which the test then reaches through
    // BlindsPopup::existing().
    click(list->cellFor(blind));
    BlindsPopup *f = BlindsPopup::existing();
    QVERIFY(f);
    QTRY_VERIFY(f->isVisible());
    QCOMPARE(f->title(), QStringLiteral("Blinds"));
    // Options 2 shows the tilt dial, set from rval.
    QVERIFY(f->dialShown());
    QCOMPARE(f->pos, 40);
    QCOMPARE(f->tilt, -30);
    // Acts as the user letting go of the position at 70; only ival changes, and the tilt stays
    // -30.
    f->positionReleased(70);
    QCOMPARE(blind->ival(), 70);
    QCOMPARE(m_previews.last(), QStringLiteral("22 36 70 0 -30 0 0\n"));
    // The list shows the new value once it was rebuilt.
    QTRY_COMPARE(list->cellFor(blind) ? list->cellFor(blind)->rightLabel.text : QString(),
                 QString::fromUtf8("70% / -30°"));
    QVERIFY(sent.isEmpty());
    // A blind without a tilt offers the position only.
    f->closePopup();
    blind->options = 0;
    // Options changed on the item show only after a rebuild.
    list->rebuild();
    QTRY_VERIFY(!list->rebuildPending() && list->cellFor(blind));
    click(list->cellFor(blind));
    // The same popup object is shown again, this time for a blind without a tilt.
    QTRY_VERIFY(f->isVisible());
    QVERIFY(!f->dialShown());
}

void TestSceneList::deleteModeDeletesOnTap()
{
    SceneListItem *lamp = add(11, QStringLiteral("Ceiling"), 0);
    lamp->setIval(1);
    SceneListItem *dimmer = add(12, QStringLiteral("Desk"), 1);
    dimmer->setIval(30);
    SceneList *list = makeList({lamp, dimmer}, false, true);
    QVERIFY(list);
    QList<SceneListItem *> deleted;
    // The list hands the item to be deleted to this callback; the test only records it.
    list->onDeleteItem = [&deleted](SceneListItem *i) { deleted << i; };
    list->setCanDelete(true);
    auto *cell = qobject_cast<SwitchCell *>(list->cellFor(lamp));
    // The press marks the part.
    QTest::mousePress(cell, Qt::LeftButton, {}, cell->rect().center());
    QCOMPARE(list->deleteItem(), lamp);
    // A red background marks the part about to go.
    QCOMPARE(cell->bgColor(), Rgba(0xFFFF0000));
    // The release deletes it; the switch does not toggle.
    QTest::mouseRelease(cell, Qt::LeftButton, {}, cell->rect().center());
    QTRY_COMPARE(deleted, QList<SceneListItem *>{lamp});
    QCOMPARE(lamp->ival(), 1);
    QVERIFY(cell->switchCtl->isChecked());
    QVERIFY(!list->deleteItem());
    // A tap on the dimmer's slider deletes too and moves nothing.
    auto *d = qobject_cast<DimmerCell *>(list->cellFor(dimmer));
    // Two pixels from the slider's right end, far from its value 30, so any move would show.
    click(d->slider, QPoint(d->slider->width() - 2, d->slider->height() / 2));
    QTRY_COMPARE(deleted.size(), 2);
    QCOMPARE(deleted.last(), dimmer);
    QCOMPARE(dimmer->ival(), 30);
    QVERIFY(m_previews.isEmpty());
    // Delete mode off: a tap acts again.
    list->setCanDelete(false);
    click(cell);
    QCOMPARE(lamp->ival(), 0);
    QCOMPARE(deleted.size(), 2);
}

void TestSceneList::rebuildFromInsideHandler()
{
    SceneListItem *a = add(11, QStringLiteral("A"), 0);
    SceneListItem *b = add(12, QStringLiteral("B"), 1);
    SceneListItem *c = add(13, QStringLiteral("C"), 32);
    // A part list: a tap chooses the part through onPartSelectItem instead of editing it.
    SceneList *list = makeList({a, b}, true);
    QVERIFY(list);
    // The QPointer turns null once the cell is deleted, which shows when the list frees it.
    QPointer<BaseCell> clicked = list->cellFor(a);
    QList<SceneListItem *> chosen;
    bool cellKept = false;
    // The owner moves the chosen part elsewhere and shows a new list at once, as the editor does.
    list->onPartSelectItem = [&](SceneListItem *i) {
        chosen << i;
        // Two setItems calls in a row, both while the clicked cell's handler is still running.
        list->setItems({b, c});
        list->setItems({c});
        cellKept = !clicked.isNull();
    };
    click(clicked);
    QTRY_COMPARE(chosen, QList<SceneListItem *>{a});
    // Rebuilt from inside the handler, the list still had the clicked cell afterwards.
    QVERIFY(cellKept);
    // Only C is left, on a single cell.
    QTRY_COMPARE(list->cells().size(), 1);
    QCOMPARE(list->cells().first()->leftLabel.text, QStringLiteral("C"));
    // The clicked cell is freed only later, after its handler has returned.
    QTRY_VERIFY(!clicked);
}

void TestSceneList::rebuildShowsNewValues()
{
    SceneListItem *lamp = add(11, QStringLiteral("Ceiling"), 0);
    SceneListItem *temp = add(16, QStringLiteral("Bedroom"), 32);
    temp->setFval(19.5);
    SceneList *list = makeList({lamp, temp}, false);
    QVERIFY(list);
    QPointer<BaseCell> lampCell = list->cellFor(lamp);
    // Values taken from elsewhere (the installation's current settings) show after a rebuild,
    // on the same cells.
    lamp->setIval(1);
    temp->setFval(22);
    list->rebuild();
    QTRY_VERIFY(!list->rebuildPending());
    // Same kind of item, same cell: the rebuild keeps the cell and shows the new value on it.
    QCOMPARE(list->cellFor(lamp), lampCell.data());
    QVERIFY(qobject_cast<SwitchCell *>(list->cellFor(lamp))->switchCtl->isChecked());
    // 22 shows as "22", with no decimal part.
    QCOMPARE(qobject_cast<EditTextCell *>(list->cellFor(temp))->valueEdit->text(), QStringLiteral("22"));
    // An item of another kind gets a cell of its kind.
    lamp->rtype = 1;
    lamp->setIval(60);
    list->rebuild();
    QTRY_VERIFY(!list->rebuildPending());
    QVERIFY(qobject_cast<DimmerCell *>(list->cellFor(lamp)));
    QCOMPARE(list->cellFor(lamp)->rightLabel.text, QStringLiteral("60%"));
    // The switch cell is freed once its item has become a dimmer.
    QTRY_VERIFY(!lampCell);
}

void TestSceneList::commandGroups()
{
    SceneListItem *heating = add(6, QStringLiteral("Heating"), 1, true);
    SceneListItem *comfort = add(61, QStringLiteral("Comfort temperature"), 3, true);
    SceneListItem *holiday = add(5, QStringLiteral("Holiday"), 2, true);
    // Comfort is a sub-command of Heating, linked both ways: through heating's subs and through
    // comfort's parent.
    heating->subs << comfort;
    comfort->parent = heating;
    SceneList *list = makeList({heating, holiday}, true);
    QVERIFY(list);
    QList<SceneListItem *> chosen;
    list->onPartSelectItem = [&chosen](SceneListItem *i) { chosen << i; };
    // Tapping a command with subs opens it: the list shows its subs and a back cell, and chooses
    // nothing.
    click(list->cellFor(heating));
    QTRY_COMPARE(list->currentItems(), QList<SceneListItem *>{comfort});
    QTRY_VERIFY(list->backCell() && list->cellFor(comfort));
    QCOMPARE(list->backCell()->leftLabel.text, QStringLiteral("Back..."));
    QVERIFY(chosen.isEmpty());
    // A sub-command with no subs of its own is chosen like any part.
    click(list->cellFor(comfort));
    QTRY_COMPARE(chosen, QList<SceneListItem *>{comfort});
    // Back returns to the top level list and takes the back cell away.
    click(list->backCell());
    QTRY_COMPARE(list->currentItems(), (QList<SceneListItem *>{heating, holiday}));
    QTRY_VERIFY(!list->backCell());
}

// Builds a main that starts an application and runs every test slot of the class.
QTEST_MAIN(TestSceneList)
#include "tst_scenelist.moc"
