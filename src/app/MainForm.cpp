/*
 * Builds and runs the main window. It stacks a content panel and two popup layers in one grid
 * cell, then wires the controller's callbacks, the global dialog, design and log hooks, and the
 * page header clicks into this form. After that it loads the settings, the window geometry, the
 * layout and the connection. Menus and their shortcuts are made at start, but the menu bar itself
 * is only made when it is first shown. Screens open through the options' screen factory after a
 * PIN check. shutdown() saves the state once, and the destructor clears every global hook before
 * the controller goes.
 */
#include "MainForm.h"

#include "DeviceSearch.h"
#include "Dialogs.h"
#include "DomusController.h"
#include "LocalImage.h"
#include "Log.h"
#include "MessagePopups.h"
#include "PopupWindows.h"
#include "ThovraListPage.h"
#include "ThovraPageHeader.h"
#include "hovraCells.h"
#include "ThovraPages.h"
#include "TDemoController.h"
#include "TaskDelayed.h"
#include "ValueStore.h"
#include "hDesign.h"
#include "hovraBase.h"
#include "hovraLang.h"

#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The item for demo n uses entry n-1. Each key is both the untranslated menu text and the lookup
// key in m_actions.
const char *const kDemoKeys[] = {"Start demo 1", "Start demo 2", "Start demo 3"};
} // namespace

TMainFormOptions TMainFormOptions::fromEnvironment()
{
    TMainFormOptions o;
    const QString address = qEnvironmentVariable("HOVRA_SEARCH_ADDRESS");
    if (!address.isEmpty()) {
        o.searchAddress = QHostAddress(address);
        // An address that does not read switches the search off rather than broadcasting.
        o.search = !o.searchAddress.isNull();
    }
    bool ok = false;
    // An unset, unreadable or out-of-range value such as 70000 keeps the default port.
    const int port = qEnvironmentVariableIntValue("HOVRA_SEARCH_PORT", &ok);
    if (ok && port > 0 && port <= 65535)
        o.searchPort = quint16(port);
    return o;
}

TMainForm::TMainForm(TMainFormOptions options, QWidget *parent) : QMainWindow(parent), m_options(std::move(options))
{
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The first paint never came, so the deferral set at start is still on and is switched off
    // here.
    if (m_cellsToCome)
        ThovraListPage::setStartupDeferral(false);
    // The global hooks below hold lambdas that capture this form. They are reset so that nothing
    // calls back into a destroyed form.
    m_popups->cancelAll();
    m_windows->closeAll();
    dialogHooks() = DialogHooks();
    hDesign::setOnDesignChanged(nullptr);
    hDesign::setAccountAccess({});
    ThovraPageHeader::setClickHandlers({}, {});
    setLogListener(nullptr);
    // The layout asks the controller to forget it: it goes before the controller.
    clearLayoutWidget();
    // The searcher and the images go before the controller. The images were made with a pointer to
    // the controller.
    m_searcher.reset();
    m_images.reset();
    m_domus.reset();
}

// The latest log lines are kept for the log view, which is made only when it is first shown
// (a text view is costly to make, and most runs never open it).
void TMainForm::appendLogLine(const QString &line)
{
    // Keeps at most kLogViewLines lines. The oldest are dropped first, matching the view's block
    // limit.
    m_logLines.push_back(line);
    while (m_logLines.size() > kLogViewLines)
        m_logLines.pop_front();
    if (m_memo)
        m_memo->appendPlainText(line);
}

QPlainTextEdit *TMainForm::logView()
{
    if (!m_memo) {
        // The view goes in the grid cell below the content and stays hidden; whoever asked for it
        // shows it.
        m_memo = new QPlainTextEdit(centralWidget());
        m_memo->setObjectName(QStringLiteral("Memo1"));
        m_memo->setReadOnly(true);
        m_memo->setMaximumBlockCount(kLogViewLines);
        m_memo->hide();
        if (auto *grid = qobject_cast<QGridLayout *>(centralWidget()->layout()))
            grid->addWidget(m_memo, 1, 0);
        // Lines logged before the view existed are replayed, so it starts with the same history as
        // m_logLines.
        for (const QString &line : m_logLines)
            m_memo->appendPlainText(line);
    }
    return m_memo;
}

void TMainForm::FormCreate()
{
    // The kinds of cell, before the first page is built.
    registerCells();
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("hovra"));
    fillLanguageList();

    // The content panel with the two popup layers over it, all in one grid cell.
    auto *host = new QWidget(this);
    // All three widgets share cell (0,0). The later ones lie on top, so the message popups cover
    // the popup windows, which cover the pages.
    auto *grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    m_mainPanel = new QWidget(host);
    m_mainPanel->setObjectName(QStringLiteral("MainPanel"));
    m_mainPanel->setAutoFillBackground(true);
    auto *panelLayout = new QVBoxLayout(m_mainPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // A click anywhere in the pages hides the menu bar.
    qApp->installEventFilter(this);
    m_windows = new TPopupWindows(host);
    m_popups = new TMessagePopups(host);
    grid->addWidget(m_mainPanel, 0, 0);
    grid->addWidget(m_windows, 0, 0);
    grid->addWidget(m_popups, 0, 0);
    setCentralWidget(host);
    // The popup windows ask the message layer whether a message is showing.
    m_windows->isMessagePopupShown = [this] { return m_popups->isShowing(); };

    initBase();
    // Opening the log is skipped when a log file is already open.
    if (!logFileOpen())
        openLogFile(getDataDir() + QStringLiteral("log.txt"));
    setLogListener([this](const QString &line) { appendLogLine(line); });
    installDialogHooks();

    chooseStartLanguage();
    // The menus are built before InitLanguage(), which translates their texts by key.
    buildMenu();
    setMenuVisible(false);
    InitLanguage();

    m_domus = std::make_unique<TDomus>();
    m_domus->Lang = currentLanguage();
    m_domus->onLayoutChanged = [this] { LayoutChanged(); };
    m_domus->onDeleteLayout = [this] { clearLayoutWidget(); };
    ThovraPageHeader::setClickHandlers([this] { HeaderClick(); }, [this] { StatusIconClicked(); });
    m_domus->onUserAction = [this] { UserAction(); };
    m_domus->onGotoAccount = [this](int i) { GotoAccount(i); };
    m_domus->onGotoMenu = [this](int i) { GotoMenu(i); };
    m_domus->onHideLoadingForm = [this] { m_popups->HideLoadingForm(); };
    m_domus->onLoadProfileFailed = [this] { m_popups->HideLoadingForm(); };
    m_domus->onShowLoadingForm = [this] { m_popups->ShowLoadingForm(); };
    m_domus->isPopupVisible = [this] { return m_popups->isShowing(); };
    // A design picked by the controller keeps the current account's automatic dark-mode setting;
    // with no account, dark mode is off.
    m_domus->onApplyDesign = [this](int type, int scheme) {
        const ThovraSettings *a = m_domus->currentAccount();
        hDesign::setDesign(type, scheme, a && a->autoDarkMode, false);
        applyPageBackground();
    };
    hDesign::setAccountAccess({[this] { return m_domus->currentAccount(); }, [this] { m_domus->saveSettingsFile(); }});
    // A design change repaints the background and rebuilds the layout widget.
    hDesign::setOnDesignChanged([this] {
        applyPageBackground();
        LayoutChanged();
    });

    m_images = std::make_unique<TLocalImages>(m_domus.get());
    m_searcher = std::make_unique<ThovraSearcher>();

    m_domus->loadSettings(m_domus->dataDir + QStringLiteral("settings.xcf"));
    // A stored scale factor of zero or less falls back to 1.0.
    hDesign::setScaleFactor(m_domus->prefs.GSF > 0 ? m_domus->prefs.GSF : 1.0);
    applyAccountDesign();
    setMenuVisible(false);
    // The menu texts are translated again now that the settings are loaded.
    InitLanguage();
    placeWindow();

    m_domus->setActive(true);
    m_images->Load();
    m_images->tryLoadNextImage();
    // The controller's log lines go to the same bounded buffer as the global log.
    m_domus->onLog = [this](const QString &line) { appendLogLine(line); };
    // The pages shown at start make their first screen of cells before the first frame, the
    // rest after it (or a second after the window shows, should it not be painted).
    ThovraListPage::setStartupDeferral(true);
    m_cellsToCome = true;
    m_domus->loadLayout();
    // The first connection starts only after the settings and the layout are loaded.
    m_domus->Reconnect();
}

void TMainForm::installDialogHooks()
{
    // Each hook forwards the global dialog calls to the message popup layer; the yes/no,
    // OK/Cancel, choice, PIN and code dialogs return the popup's answer.
    DialogHooks &h = dialogHooks();
    h.ok = [this](const QString &t, const QString &m) { m_popups->popupOK(t, m); };
    h.yesNo = [this](const QString &t, const QString &m) { return m_popups->popupYN(t, m); };
    h.okCancel = [this](const QString &t, const QString &m) { return m_popups->popupOC(t, m); };
    h.choice = [this](const QString &t, const QString &m, const QString &b1, const QString &b2) {
        return m_popups->popupOC2(t, m, b1, b2);
    };
    h.pin = [this](const QString &t, const std::function<bool(const QString &)> &accept) {
        return m_popups->popupPIN(t, accept);
    };
    h.validationCode = [this](const QString &t, const QString &m, int code) { return m_popups->popupMVC(t, m, code); };
}

void TMainForm::applyAccountDesign()
{
    // With no current account, the design stays as it is and only the background is refreshed.
    if (const ThovraSettings *a = m_domus->currentAccount()) {
        hDesign::setDesign(a->designType, a->designColorScheme, a->autoDarkMode, false);
        m_domus->designType = a->designType;
        m_domus->designColorScheme = a->designColorScheme;
    }
    applyPageBackground();
}

void TMainForm::applyPageBackground()
{
    QPalette pal = palette();
    // A zero colour leaves the form's own palette colour for the window background.
    if (const TColor c = hDesign::pageBackgroundColor())
        pal.setColor(QPalette::Window, QColor::fromRgba(c));
    m_mainPanel->setPalette(pal);
}

// The stored geometry, moved onto a screen when it lies off every attached one.
void TMainForm::placeWindow()
{
    const ThovraAppSettings &p = m_domus->prefs;
    // Missing sizes fall back to 400 by 650.
    resize(p.windowWidth > 0 ? p.windowWidth : 400, p.windowHeight > 0 ? p.windowHeight : 650);
    // A negative stored position leaves the window where the system put it.
    if (p.windowLeft < 0 || p.windowTop < 0)
        return;
    const QRect wanted(p.windowLeft, p.windowTop, width(), height());
    for (const QScreen *s : QGuiApplication::screens())
        if (s->availableGeometry().intersects(wanted)) {
            move(wanted.topLeft());
            return;
        }
    // Example: a position saved on a monitor no longer attached intersects no screen, so the
    // window is centred on the primary screen and clamped to that screen's top-left corner if it
    // is larger.
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        QRect r = rect();
        r.moveCenter(s->availableGeometry().center());
        move(std::max(r.left(), s->availableGeometry().left()), std::max(r.top(), s->availableGeometry().top()));
    }
}

void TMainForm::clearLayoutWidget()
{
    // m_layoutWidget is a guarded pointer, so a widget already gone is seen as null and the delete
    // does nothing.
    delete m_layoutWidget.data();
    m_layoutWidget = nullptr;
}

void TMainForm::LayoutChanged()
{
    // The old layout widget is removed first, so a factory that returns nothing leaves the panel
    // empty.
    clearLayoutWidget();
    if (m_options.layoutFactory) {
        if (QWidget *w = m_options.layoutFactory(*m_domus)) {
            m_layoutWidget = w;
            w->setParent(m_mainPanel);
            m_mainPanel->layout()->addWidget(w);
            w->show();
        }
    }
    // The message popups are raised above the new widget.
    m_popups->raise();
    updateMenu();
    m_images->tryLoadNextImage();
    m_popups->HideLoadingForm();
    SetFocus();
}

void TMainForm::UserAction()
{
    setMenuVisible(false);
}

void TMainForm::GotoMenu(int i)
{
    // Menu indices from the controller: 0, 1 and 9 all open the general settings, and -1 closes
    // the window. Any other index, 5 for example, is ignored.
    switch (i) {
    case 0:
    case 1:
    case 9:
        openScreen(TScreen::GeneralSettings);
        break;
    case 2:
        openScreen(TScreen::Scenes);
        break;
    case 3:
        openScreen(TScreen::Scheduler);
        break;
    case 4:
        openScreen(TScreen::AlertLog);
        break;
    case 6:
        openScreen(TScreen::Simulation);
        break;
    case 21:
        openScreen(TScreen::CleanScreen);
        break;
    case 22:
        openScreen(TScreen::SEM);
        break;
    case -1:
        close();
        break;
    default:
        break;
    }
}

void TMainForm::HeaderClick()
{
    setMenuVisible(!isMenuVisible());
}

void TMainForm::StatusIconClicked()
{
    HeaderClick();
}

void TMainForm::GotoAccountEx1(int i, bool donotdisplay)
{
    TDomus &d = *m_domus;
    // Choosing the current account does nothing unless a demo is running; in that case it ends the
    // demo and reconnects to that account.
    if (i == d.prefs.accountnr && d.demo == 0)
        return;
    cancelAllDelayed();
    if (i < 0) {
        // A negative index starts demo -i: -2 starts demo 2, and anything below -3 is ignored.
        const int n = -i;
        if (n > 3)
            return;
        // The demonstration in the current language, or in English; without either it does not start.
        const QString document = TDemoController::demoDocument(n, currentLanguage());
        if (document.isEmpty()) {
            Log(QStringLiteral("Demo %1: no configuration document").arg(n));
            return;
        }
        // The demo design: demo 1 uses design 1 with scheme 4, demo 2 design 1 with scheme 1, demo
        // 3 design 0 with scheme 1, all without automatic dark mode.
        hDesign::setDesign(n <= 2 ? 1 : 0, n == 1 ? 4 : 1, false, false);
        applyPageBackground();
        d.demo = n;
        InitLanguage();
        d.parseProfileXML(document);
        updateMenu();
        return;
    }
    d.demo = 0;
    InitLanguage();
    // An index past the last account ends any demo but keeps the current account number.
    if (i >= int(d.prefs.accounts.size())) {
        updateMenu();
        return;
    }
    // The new account becomes current before connecting, so the connection is the new one's.
    d.prefs.accountnr = i;
    applyAccountDesign();
    m_popups->HideLoadingForm();
    m_popups->ShowLoadingNoButtons();
    d.Reconnect();
    d.setActive(true);
    m_images->Load();
    // With donotdisplay set, the account is switched and connected, but the layout is not reloaded
    // and the loading popup stays up.
    if (!donotdisplay) {
        m_images->tryLoadNextImage();
        d.loadLayout();
        m_popups->HideLoadingForm();
        SetFocus();
        if (d.layout)
            d.layout->resetVisEnToAppOpen();
        updateMenu();
    }
}

void TMainForm::LoadProfile()
{
    // A running demo has no profile to reload.
    if (m_domus->demo != 0)
        return;
    cancelAllDelayed();
    // The guarded pointer keeps the delayed close from reaching popup windows that are already
    // destroyed.
    runDelayed(50, false, [w = QPointer<TPopupWindows>(m_windows)] {
        if (w)
            w->ClosePopupWindow();
    });
    m_popups->HideLoadingForm();
    m_popups->ShowLoadingForm();
    m_domus->reloadConfigProxy();
    m_domus->Reconnect();
}

bool TMainForm::checkPIN(bool flag)
{
    const QString &pin = m_domus->prefs.SetupPIN;
    // No PIN is asked when none is set or the screen does not need one.
    if (pin.isEmpty() || !flag)
        return true;
    return askPIN(pin);
}

bool TMainForm::openScreen(TScreen screen)
{
    const ThovraAppSettings &p = m_domus->prefs;
    bool flag = false;
    switch (screen) {
    // The general settings always need the PIN when one is set; the other screens each follow
    // their own preference.
    case TScreen::GeneralSettings: flag = true; break;
    case TScreen::Style: flag = p.PINreqStyle; break;
    case TScreen::Scenes: flag = p.PINreqScene; break;
    case TScreen::Scheduler: flag = p.PINreqScheduler; break;
    case TScreen::Simulation: flag = p.PINreqSimu; break;
    case TScreen::SEM: flag = p.PINreqSEM; break;
    case TScreen::AlertLog: flag = p.PINreqAlert; break;
    case TScreen::FirmwareUpdate: flag = p.PINreqFirmwareUpdate; break;
    default: break;
    }
    setMenuVisible(false);
    if (!checkPIN(flag))
        return false;
    QWidget *content = m_options.screenFactory ? m_options.screenFactory(screen) : nullptr;
    // With no content from the factory, only About has a fallback: a message with the file
    // version. Any other screen just does nothing.
    if (!content) {
        if (screen == TScreen::About) {
            const FileVersion v = getFileVersion();
            m_popups->popupOK(QStringLiteral("About"),
                              Translate(QStringLiteral("hovra application for Windows (32bit) version ")) +
                                  QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.release));
        }
        return true;
    }
    // The flag is cleared again in screenDone().
    if (screen == TScreen::Style || screen == TScreen::GeneralSettings)
        m_domus->inConfigMenu = true;
    m_windows->popupWindow(content);
    return true;
}

void TMainForm::screenDone(TScreen screen)
{
    if (screen == TScreen::Style || screen == TScreen::GeneralSettings) {
        m_domus->inConfigMenu = false;
        InitLanguage();
    }
    // The popup closes 1250 ms after the general settings finish and 50 ms after the other
    // screens.
    runDelayed(screen == TScreen::GeneralSettings ? 1250 : 50, false, [w = QPointer<TPopupWindows>(m_windows)] {
        if (w)
            w->ClosePopupWindow();
    });
    SetFocus();
}

void TMainForm::SetFocus()
{
    if (isVisible()) {
        activateWindow();
        raise();
    }
    updateMenu();
}

void TMainForm::ShowIntro()
{
    // The intro is marked done and saved only after it has been shown, so a factory that gives no
    // intro leaves it due for the next show.
    if (m_domus->prefs.introdone >= 1 || !m_options.screenFactory)
        return;
    // Until the intro exists, it stays due.
    QWidget *intro = m_options.screenFactory(TScreen::Intro);
    if (!intro)
        return;
    m_windows->popupWindow2(intro, false, true, true);
    m_domus->prefs.introdone = 1;
    m_domus->saveSettingsFile();
}

void TMainForm::shutdown()
{
    // shutdown() runs only once, whether it comes from closeEvent() or a direct call.
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_closing = true;
    m_popups->cancelAll();
    m_windows->closeAll();
    m_searcher->stop();
    m_domus->setActive(false);
    m_domus->Disconnect();
    clearLayoutWidget();
    ValueStore::instance().save(getDataDir() + QStringLiteral("status.xlf"));
    ThovraAppSettings &p = m_domus->prefs;
    // The geometry is saved only while the window is in its normal state, so a maximised or
    // full-screen size never becomes the stored one.
    if (!isMaximized() && !isMinimized() && !isFullScreen()) {
        p.windowLeft = x();
        p.windowTop = y();
        p.windowWidth = width();
        p.windowHeight = height();
    }
    m_domus->saveSettingsFile();
    Log(QStringLiteral("hovra stopped"));
}

void TMainForm::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Every show hides the menu and checks the intro, but only the first show starts the fallback
    // timer, the slide animations and the device search.
    if (m_firstShow) {
        m_firstShow = false;
        QTimer::singleShot(1000, this, [] { ThovraListPage::finishStartupPages(); });
        ThovraPages::setSlideAnimations(true);
        if (m_options.search)
            m_searcher->start(m_options.searchAddress, m_options.searchPort, m_options.searchListenPort);
        updateMenu();
    }
    setMenuVisible(false);
    ShowIntro();
}

void TMainForm::closeEvent(QCloseEvent *e)
{
    shutdown();
    e->accept();
}

void TMainForm::setMenuVisible(bool on)
{
    // Hiding a menu bar that was never made does nothing, so it is never built only to be hidden.
    if (!on && !m_menuBarMade)
        return;
    if (!m_menuBarMade) {
        m_menuBarMade = true;
        QMenuBar *bar = menuBar();
        bar->setObjectName(QStringLiteral("WinMenu"));
        // The first time the bar is shown it gets the menus made by buildMenu(), in the order they
        // were made.
        for (QMenu *menu : m_menus)
            bar->addMenu(menu);
    }
    menuBar()->setVisible(on);
}

bool TMainForm::isMenuVisible() const
{
    return m_menuBarMade && menuBar()->isVisible();
}

void TMainForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F10) {
        setMenuVisible(true);
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void TMainForm::keyReleaseEvent(QKeyEvent *e)
{
    // Alt opens the menu only when it is released on its own, with no other modifier held.
    if (e->key() == Qt::Key_Alt && e->modifiers() == Qt::NoModifier)
        setMenuVisible(true);
    QMainWindow::keyReleaseEvent(e);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *e)
{
    // The first frame is being painted: the cells below the first screens follow right after.
    if (m_cellsToCome && e->type() == QEvent::Paint) {
        m_cellsToCome = false;
        QTimer::singleShot(0, this, [] { ThovraListPage::finishStartupPages(); });
    }
    // Only presses inside the content panel hide the menu; presses in the popup layers do not.
    if (e->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w == m_mainPanel || m_mainPanel->isAncestorOf(w))
            setMenuVisible(false);
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---- Menu -------------------------------------------------------------------------------------

QAction *TMainForm::addItem(QMenu *menu, const QString &key, std::function<void()> action)
{
    QAction *a = menu->addAction(key);
    // The action is moved into the slot. The key is kept in m_actions so that InitLanguage() and
    // updateMenu() can find it, and a second item with the same key replaces the first in that
    // map.
    connect(a, &QAction::triggered, this, [action = std::move(action)] { action(); });
    // Shortcuts work while the menu bar is hidden.
    addAction(a);
    m_actions.insert(key, a);
    return a;
}

// The menus and their actions are made at start (their shortcuts work while the menu bar is
// hidden); the menu bar itself, costly to make, only when it is first shown.
QMenu *TMainForm::addMenu(const QString &title)
{
    auto *menu = new QMenu(title, this);
    menu->setObjectName(title);
    m_menus.push_back(menu);
    return menu;
}

void TMainForm::buildMenu()
{
    QMenu *app = addMenu(QStringLiteral("hovra"));
    addItem(app, QStringLiteral("About"), [this] { openScreen(TScreen::About); });
    addItem(app, QStringLiteral("ScreenClean"), [this] { openScreen(TScreen::CleanScreen); });
    app->addSeparator();
    for (int n = 1; n <= 3; ++n)
        addItem(app, QLatin1String(kDemoKeys[n - 1]), [this, n] {
            // The item of the running demo ends it: back to the current account.
            GotoAccount(m_domus->demo == n ? m_domus->prefs.accountnr : -n);
        });
    app->addSeparator();
    addItem(app, QStringLiteral("Quit"), [this] { close(); })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *view = addMenu(QStringLiteral("View"));
    QAction *fs = addItem(view, QStringLiteral("Fullscreen"), [this] {
        if (isFullScreen())
            showNormal();
        else
            showFullScreen();
    });
    // The check mark follows the real state only through updateMenu().
    fs->setCheckable(true);
    addItem(view, QStringLiteral("Alerts log"), [this] { openScreen(TScreen::AlertLog); });

    QMenu *actions = addMenu(QStringLiteral("Actions"));
    addItem(actions, QStringLiteral("Enable remote KNX access"), [this] {
        if (m_domus->demo != 0)
            return;
        m_popups->showPopup(QString(), QStringLiteral("Enabling"), QString(), QStringLiteral("OK"), QString(), nullptr,
                            nullptr, false);
        m_domus->enableRemoteAccess();
    });
    addItem(actions, QStringLiteral("Disable remote KNX access"), [this] {
        if (m_domus->demo != 0)
            return;
        m_popups->showPopup(QString(), QStringLiteral("Disabling"), QString(), QStringLiteral("OK"), QString(),
                            nullptr, nullptr, false);
        m_domus->disableRemoteAccess();
    });
    addItem(actions, QStringLiteral("Update device firmware"), [this] { openScreen(TScreen::FirmwareUpdate); });
    addItem(actions, QStringLiteral("Reload profile"), [this] { LoadProfile(); });

    QMenu *settings = addMenu(QStringLiteral("Settings"));
    addItem(settings, QStringLiteral("Open settings"), [this] { openScreen(TScreen::GeneralSettings); });
    addItem(settings, QStringLiteral("DesignStyle"), [this] { openScreen(TScreen::Style); });
    addItem(settings, QStringLiteral("Scenarios"), [this] { openScreen(TScreen::Scenes); });
    addItem(settings, QStringLiteral("Scheduler"), [this] { openScreen(TScreen::Scheduler); });
    addItem(settings, QStringLiteral("Presence simulation"), [this] { openScreen(TScreen::Simulation); });
    addItem(settings, QStringLiteral("SEM"), [this] { openScreen(TScreen::SEM); });

    // Minimise is in no menu; only its shortcut reaches it.
    auto *minimise = new QAction(this);
    minimise->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(minimise, &QAction::triggered, this, &QWidget::showMinimized);
    addAction(minimise);
}

QAction *TMainForm::menuAction(const QString &key) const
{
    return m_actions.value(key);
}

void TMainForm::InitLanguage()
{
    // Each action's text is translated from its key. The running demo's item then gets its end
    // text instead.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setText(Translate(it.key()));
    const int demo = m_domus ? m_domus->demo : 0;
    for (int n = 1; n <= 3; ++n)
        if (demo == n)
            m_actions.value(QLatin1String(kDemoKeys[n - 1]))->setText(Translate(QStringLiteral("End demo %1").arg(n)));
    // The application menu keeps its title untranslated.
    for (QMenu *menu : m_menus)
        if (menu->objectName() != QLatin1String("hovra"))
            menu->setTitle(Translate(menu->objectName()));
}

void TMainForm::updateMenu()
{
    const TDomus &d = *m_domus;
    const ThovraSettings *a = d.currentAccount();
    // Example: an account with a remote host, user name and password but no local host counts as
    // configured; a missing password makes it not configured.
    const bool configured = a && (!a->LocalHost.isEmpty() || !a->RemoteHost.isEmpty()) && !a->Username.isEmpty() &&
                            !a->Password.isEmpty();
    const bool inDemo = d.demo != 0;
    const bool live = configured && !inDemo;
    // These items need a configured account and no demo running.
    for (const char *key : {"Enable remote KNX access", "Disable remote KNX access", "Reload profile", "Alerts log"})
        m_actions.value(QLatin1String(key))->setEnabled(live);
    // A demonstration shows its own scenes and schedules whatever the account.
    bool scenes = configured, scheduler = configured, simulation = configured, sem = false;
    // During a demo, scenes and scheduler are on, while presence simulation and SEM are off.
    // Outside a demo, SEM also needs the device's SEM setup and SEM enabled in the main
    // configuration.
    if (inDemo) {
        scenes = scheduler = true;
        simulation = false;
    } else if (configured) {
        sem = a->deviceHasSEMSetup && a->mainConfigSEMEnabled;
    }
    m_actions.value(QStringLiteral("Scenarios"))->setEnabled(scenes);
    m_actions.value(QStringLiteral("Scheduler"))->setEnabled(scheduler);
    m_actions.value(QStringLiteral("Presence simulation"))->setEnabled(simulation);
    m_actions.value(QStringLiteral("SEM"))->setEnabled(sem);
    m_actions.value(QStringLiteral("Fullscreen"))->setChecked(isFullScreen());
}
