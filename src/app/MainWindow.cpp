/*
 * Builds and runs the main window. formCreate registers the cell kinds and stacks the content
 * panel, the popup-window layer and the message-popup layer in one grid cell. It then opens the
 * log, installs the dialog and shell hooks and builds the menus, and only after that creates the
 * controller, wires its callbacks to this window's methods, loads settings, design, images and
 * layout, and reconnects. After start the controller drives the window through layoutChanged,
 * gotoAccount, gotoMenu and the header callbacks, while menu items and keys call openScreen,
 * loadProfile and the demo switch. shutdown saves and stops everything once, and the destructor
 * clears the global hooks that captured the window before freeing the controller last.
 */
#include "MainWindow.h"
#include "Integrations.h"

#include "DeviceSearch.h"
#include "Dialogs.h"
#include "Controller.h"
#include "LocalImageCache.h"
#include "Log.h"
#include "MessagePopups.h"
#include "Platform.h"
#include "PopupWindows.h"
#include "ListPage.h"
#include "PageHeader.h"
#include "CameraCell.h"
#include "CellKinds.h"
#include "PageStack.h"
#include "DemoController.h"
#include "DelayedTask.h"
#include "ValueStore.h"
#include "Design.h"
#include "Helpers.h"
#include "Translator.h"
#include "CellPopup.h"
#include "CameraFrame.h"
#include "Layout.h"
#include "PowerEvents.h"
#include "WindowStates.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QGridLayout>
#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Menu keys of the three demo items, indexed by demo number minus one; buildMenu and initLanguage
// both find the items through them.
const char *const kDemoKeys[] = {"Start demo 1", "Start demo 2", "Start demo 3"};
} // namespace

// Starts from the defaults and overrides only what the environment gives in a usable form; the
// listen port is never taken from the environment.
MainWindowOptions MainWindowOptions::fromEnvironment()
{
    MainWindowOptions o;
    const QString address = qEnvironmentVariable("HOVRA_SEARCH_ADDRESS");
    if (!address.isEmpty()) {
        o.searchAddress = QHostAddress(address);
        // An address that does not read switches the search off rather than broadcasting.
        o.search = !o.searchAddress.isNull();
    }
    bool ok = false;
    // A port that is not a number, or lies outside 1..65535, keeps the default:
    // HOVRA_SEARCH_PORT=70000 reads with ok true but fails the range test.
    const int port = qEnvironmentVariableIntValue("HOVRA_SEARCH_PORT", &ok);
    if (ok && port > 0 && port <= 65535)
        o.searchPort = quint16(port);
    return o;
}

MainWindow::MainWindow(MainWindowOptions options, QWidget *parent) : QMainWindow(parent), m_options(std::move(options))
{
    formCreate();
}

// Tear-down order keeps anything still being called from reaching freed parts: the behaviours go
// first, then the popups, then the global hooks that captured this window, then the layout widget,
// and the controller last.
MainWindow::~MainWindow()
{
    // Focus moves while the widgets go: nothing may ask the half-gone window about it.
    disconnect(m_focusConnection);
    // The window's behaviours read the controller: they go first.
    delete m_power;
    m_power = nullptr;
    delete m_states;
    m_states = nullptr;
    // m_cellsToCome still being true means the first paint never came, so startup deferral is
    // switched off here instead.
    if (m_cellsToCome)
        ListPage::setStartupDeferral(false);
    // Pending questions are cancelled and popup windows closed before the hooks that route dialogs
    // to them are reset.
    m_popups->cancelAll();
    m_windows->closeAll();
    dialogHooks() = DialogHooks();
    {
        // The sound player's hook stays: it is the player's own.
        ShellHooks &h = shellHooks();
        h.wakeMonitor = nullptr;
        h.bringMainWindowToFront = nullptr;
        h.openURL = nullptr;
    }
    Design::setOnDesignChanged(nullptr);
    Design::setAccountAccess({});
    PageHeader::setClickHandlers({}, {});
    setLogListener(nullptr);
    // The layout asks the controller to forget it: it goes before the controller.
    clearLayoutWidget();
    m_searcher.reset();
    m_images.reset();
    m_controller.reset();
}

// The latest log lines are kept for the log view, which is made only when it is first shown
// (a text view is costly to make, and most runs never open it).
void MainWindow::appendLogLine(const QString &line)
{
    // Keeps at most kLogViewLines lines: with 1000 kept, the 1001st line drops the oldest. Once
    // the view exists it caps itself at the same count.
    m_logLines.push_back(line);
    while (m_logLines.size() > kLogViewLines)
        m_logLines.pop_front();
    if (m_memo)
        m_memo->appendPlainText(line);
}

QPlainTextEdit *MainWindow::logView()
{
    // Made once. It sits hidden in row 1 of the central grid, under the stacked layers in row 0,
    // and is filled with the lines kept so far, so it starts with the same history.
    if (!m_memo) {
        m_memo = new QPlainTextEdit(centralWidget());
        m_memo->setObjectName(QStringLiteral("Memo1"));
        m_memo->setReadOnly(true);
        m_memo->setMaximumBlockCount(kLogViewLines);
        m_memo->hide();
        if (auto *grid = qobject_cast<QGridLayout *>(centralWidget()->layout()))
            grid->addWidget(m_memo, 1, 0);
        for (const QString &line : m_logLines)
            m_memo->appendPlainText(line);
    }
    return m_memo;
}

// Order matters: cell kinds come before any page, the menus before the first initLanguage (which
// translates their items), the controller's callbacks before settings and layout load, and the
// layout load before reconnect.
void MainWindow::formCreate()
{
    // The kinds of cell, before the first page is built.
    registerCells();
    registerCameraCells();
    registerIntegrations();
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("hovra"));
    fillLanguageList();

    // The content panel with the two popup layers over it, all in one grid cell.
    auto *host = new QWidget(this);
    auto *grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    m_mainPanel = new QWidget(host);
    m_mainPanel->setObjectName(QStringLiteral("MainPanel"));
    m_mainPanel->setAutoFillBackground(true);
    auto *panelLayout = new QVBoxLayout(m_mainPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // A click anywhere in the pages hides the menu bar.
    qApp->installEventFilter(this);
    // The windows and popups are added after the panel in the same cell, so they stack above it;
    // the message popups come last and lie on top.
    m_windows = new PopupWindows(host);
    m_popups = new MessagePopups(host);
    grid->addWidget(m_mainPanel, 0, 0);
    grid->addWidget(m_windows, 0, 0);
    grid->addWidget(m_popups, 0, 0);
    setCentralWidget(host);
    // Popup windows ask about the message popup and lift it, so a message stays above a newly
    // opened window.
    m_windows->isMessagePopupShown = [this] { return m_popups->isShowing(); };
    m_windows->keepInFront = [this] {
        if (m_popups->isShowing())
            m_popups->raise();
    };

    initBase();
    // A log file that is already open is kept; otherwise log.txt in the data directory is opened.
    if (!logFileOpen())
        openLogFile(getDataDir() + QStringLiteral("log.txt"));
    setLogListener([this](const QString &line) { appendLogLine(line); });
    installDialogHooks();
    installShellHooks();

    chooseStartLanguage();
    buildMenu();
    setMenuVisible(false);
    // Runs before the controller exists, so the demo captions are left alone; it runs again once
    // the settings are loaded.
    initLanguage();

    m_controller = std::make_unique<Controller>();
    m_controller->Lang = currentLanguage();
    // Each controller callback forwards to the matching window method, so a layout rebuild,
    // account switch or menu request from the controller runs the same code as the window's own
    // menus.
    m_controller->onLayoutChanged = [this] { layoutChanged(); };
    m_controller->onDeleteLayout = [this] { clearLayoutWidget(); };
    PageHeader::setClickHandlers([this] { headerClick(); }, [this] { statusIconClicked(); });
    m_controller->onUserAction = [this] { userAction(); };
    m_controller->onGotoAccount = [this](int i) { gotoAccount(i); };
    m_controller->onGotoMenu = [this](int i) { gotoMenu(i); };
    m_controller->onHideLoadingForm = [this] { m_popups->hideLoadingForm(); };
    m_controller->onLoadProfileFailed = [this] { m_popups->hideLoadingForm(); };
    m_controller->onShowLoadingForm = [this] { m_popups->showLoadingForm(); };
    m_controller->onAlert = [this] { m_states->alertReceived(); };
    m_controller->isPopupVisible = [this] { return m_popups->isShowing(); };
    // A design request from the controller keeps the current account's auto dark mode (false
    // without an account), then repaints the page background.
    m_controller->onApplyDesign = [this](int type, int scheme) {
        const Settings *a = m_controller->currentAccount();
        Design::setDesign(type, scheme, a && a->autoDarkMode, false);
        applyPageBackground();
    };
    // Design reads the current account and saves the settings file through the controller; a
    // design change repaints the background and rebuilds the layout widget.
    Design::setAccountAccess({[this] { return m_controller->currentAccount(); }, [this] { m_controller->saveSettingsFile(); }});
    Design::setOnDesignChanged([this] {
        applyPageBackground();
        layoutChanged();
    });

    m_images = std::make_unique<LocalImageCache>(m_controller.get());
    WindowStates::Hooks stateHooks;
    stateHooks.hideMenu = [this] { setMenuVisible(false); };
    stateHooks.returnToFirstPages = [this] { returnToFirstPages(); };
    stateHooks.closeWindow = [this] { close(); };
    stateHooks.fullScreenChanged = [this](bool) { updateMenu(); };
    // WindowStates receives hooks for hiding the menu, returning to the first pages, closing and
    // full-screen changes; a full-screen change refreshes the Fullscreen check mark.
    m_states = new WindowStates(this, *m_controller, std::move(stateHooks));
    m_power = new PowerEvents(this);
    m_power->onSuspend = [this] { suspend(); };
    m_power->onResume = [this] { resume(); };
    m_focusConnection =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusChanged(now); });
    // A session that ends (Windows' shutdown) closes the window whatever the kiosk says.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { m_systemClosing = true; });
    m_searcher = std::make_unique<DeviceSearch>();

    // Settings load before scale, design and language, which all read them. A GSF of 0 or less
    // gives scale 1.0; a GSF of 1.25 gives 1.25.
    m_controller->loadSettings(m_controller->dataDir + QStringLiteral("settings.xcf"));
    Design::setScaleFactor(m_controller->prefs.GSF > 0 ? m_controller->prefs.GSF : 1.0);
    applyAccountDesign();
    setMenuVisible(false);
    initLanguage();
    m_states->restoreFromSettings();

    m_controller->setActive(true);
    m_images->load();
    m_images->tryLoadNextImage();
    // From here on the controller's log lines also reach the log view.
    m_controller->onLog = [this](const QString &line) { appendLogLine(line); };
    // The pages shown at start make their first screen of cells before the first frame, the
    // rest after it (or a second after the window shows, should it not be painted).
    ListPage::setStartupDeferral(true);
    m_cellsToCome = true;
    m_controller->loadLayout();
    m_controller->reconnect();
}

// What the controller and the pages ask of the shell: an alert wakes a dark panel and brings
// the window to the front; configured addresses open in the desktop's browser.
void MainWindow::installShellHooks()
{
    ShellHooks &h = shellHooks();
    h.wakeMonitor = [] { platform::wakeDisplay(); };
    // The hook checks the guarded pointer, so a call after the window has gone does nothing.
    QPointer<MainWindow> self(this);
    h.bringMainWindowToFront = [self] {
        if (self)
            self->bringToFront();
    };
    // The text is trimmed and read as user input; an address that isWebAddress rejects is not
    // opened, and only its scheme is logged.
    h.openURL = [](const QString &text) {
        const QUrl url = QUrl::fromUserInput(text.trimmed());
        if (isWebAddress(url))
            QDesktopServices::openUrl(url);
        else
            writeLog(QStringLiteral("Address not opened (only http and https are): ") + url.scheme());
    };
}

// Rebuilds the widgets at a new scale. Delayed tasks and the old widgets' HTTP calls are dropped
// first, then pictures are fetched again, and the layout widget is rebuilt only when a base page
// or layout frame exists.
void MainWindow::rescaleLayout(double scale)
{
    Design::setScaleFactor(scale);
    cancelAllDelayed();
    // HTTP calls of the old widgets end with them; the picture cache fetches its missing
    // pictures again.
    m_controller->cancelAllHTTPcalls();
    if (LocalImageCache *li = LocalImageCache::instance())
        li->restartFetching();
    // The trees do not depend on the scale, only the widgets made from them (a running
    // demonstration has no cache to load from).
    if (m_controller->basePage || m_controller->layoutFrame)
        layoutChanged();
    m_controller->updateStatusIcon();
}

void MainWindow::bringToFront()
{
    // A minimised or hidden window has its minimised flag cleared before it is shown, raised and
    // activated.
    if (isMinimized() || !isVisible())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::installDialogHooks()
{
    // Each hook forwards to the message-popup layer; answers arrive later through the
    // QuestionAnswer callback, so callers get no result on return.
    DialogHooks &h = dialogHooks();
    h.ok = [this](const QString &t, const QString &m) { m_popups->popupOK(t, m); };
    h.yesNo = [this](const QString &t, const QString &m, QuestionAnswer a) { m_popups->popupYN(t, m, std::move(a)); };
    h.okCancel = [this](const QString &t, const QString &m, QuestionAnswer a) { m_popups->popupOC(t, m, std::move(a)); };
    h.choice = [this](const QString &t, const QString &m, const QString &b1, const QString &b2, QuestionAnswer a) {
        m_popups->popupOC2(t, m, b1, b2, std::move(a));
    };
    h.pin = [this](const QString &t, std::function<bool(const QString &)> accept, QuestionAnswer a) {
        m_popups->popupPIN(t, std::move(accept), std::move(a));
    };
    h.validationCode = [this](const QString &t, const QString &m, int code, QuestionAnswer a) {
        m_popups->popupMVC(t, m, code, std::move(a));
    };
}

void MainWindow::applyAccountDesign()
{
    // The design is copied into the controller as well; with no current account only the
    // background is reapplied.
    if (const Settings *a = m_controller->currentAccount()) {
        Design::setDesign(a->designType, a->designColorScheme, a->autoDarkMode, false);
        m_controller->designType = a->designType;
        m_controller->designColorScheme = a->designColorScheme;
    }
    applyPageBackground();
}

void MainWindow::applyPageBackground()
{
    QPalette pal = palette();
    // A colour of 0 keeps the window palette's own Window colour; only the content panel receives
    // the palette.
    if (const Rgba c = Design::pageBackgroundColor())
        pal.setColor(QPalette::Window, QColor::fromRgba(c));
    m_mainPanel->setPalette(pal);
}

void MainWindow::applyWindowArguments(const WindowArguments &arguments)
{
    m_states->applyArguments(arguments);
}

// m_systemClosing is set before shutdown so that a close in kiosk mode is not refused; shutdown
// runs before the event loop is asked to quit.
void MainWindow::terminate()
{
    writeLog(QStringLiteral("The system ends the program"));
    m_systemClosing = true;
    shutdown();
    QCoreApplication::quit();
}

void MainWindow::suspend()
{
    // Only a Layout has a killed phase; any other layout, or none, just goes inactive and
    // disconnects.
    Layout *layout = dynamic_cast<Layout *>(m_controller->layout);
    // With the graphics fix the pages are dropped: some drivers lose what they drew.
    if (graphicsFixMarker() && layout)
        layout->changeKilledPhase(true);
    m_controller->setActive(false);
    m_controller->disconnectFromDevice();
}

void MainWindow::resume()
{
    Layout *layout = dynamic_cast<Layout *>(m_controller->layout);
    // The controller becomes active before the layout leaves its killed phase, then reconnects.
    m_controller->setActive(true);
    // Leaving the killed phase loads the layout anew: the layout is not touched afterwards.
    if (layout && layout->killedPhase)
        layout->changeKilledPhase(false);
    m_controller->reconnect();
}

// Nobody used the panel for a while: whatever lies over the pages closes, and every frame goes
// back to its first page.
void MainWindow::returnToFirstPages()
{
    // Closes in this order: popup windows, a shown cell popup, camera full screen, then the
    // layout's full-view page and its pages. Without a Layout only the overlays close.
    m_windows->closeAll();
    if (CellPopup *popup = CellPopup::shownPopup())
        popup->closePopup();
    CameraFrame::leaveFullScreen();
    Layout *layout = dynamic_cast<Layout *>(m_controller->layout);
    if (!layout)
        return;
    if (layout->currentFSpage)
        layout->setPreferFullView(nullptr, false);
    layout->returnToPage();
}

// The menu bar closes when the keyboard focus goes elsewhere in the window.
void MainWindow::focusChanged(QWidget *now)
{
    // Ignored when the menu bar is hidden, when focus has left the program, or when focus is in
    // another top-level window, such as a dropped-down menu, which Qt shows as its own window.
    if (!isMenuVisible() || !now || now->window() != this)
        return;
    if (now != menuBar() && !menuBar()->isAncestorOf(now))
        setMenuVisible(false);
}

void MainWindow::clearLayoutWidget()
{
    // The QPointer reads null once the widget has been deleted elsewhere, and deleting null does
    // nothing, so a second call has no effect.
    delete m_layoutWidget.data();
    m_layoutWidget = nullptr;
}

// Rebuilds the content. The old widget goes and the factory makes a new one from the controller,
// parented to the panel. The popups are then raised over it, the menu is refreshed, the next
// picture loads, the loading form hides and the window takes focus.
void MainWindow::layoutChanged()
{
    // m_states is checked because formCreate has not always made it yet.
    if (m_states) {
        m_states->userActive();
        // A new profile may bring another return to the first pages.
        m_states->updateTimers();
    }
    clearLayoutWidget();
    if (m_options.layoutFactory) {
        if (QWidget *w = m_options.layoutFactory(*m_controller)) {
            m_layoutWidget = w;
            w->setParent(m_mainPanel);
            m_mainPanel->layout()->addWidget(w);
            w->show();
        }
    }
    m_popups->raise();
    updateMenu();
    m_images->tryLoadNextImage();
    m_popups->hideLoadingForm();
    focusWindow();
}

void MainWindow::userAction()
{
    setMenuVisible(false);
}

void MainWindow::gotoMenu(int i)
{
    // Controller menu codes: 0, 1 and 9 all open the general settings and -1 closes the window;
    // any other code, such as 5, does nothing.
    switch (i) {
    case 0:
    case 1:
    case 9:
        openScreen(Screen::GeneralSettings);
        break;
    case 2:
        openScreen(Screen::Scenes);
        break;
    case 3:
        openScreen(Screen::Scheduler);
        break;
    case 4:
        openScreen(Screen::AlertLog);
        break;
    case 6:
        openScreen(Screen::Simulation);
        break;
    case 21:
        openScreen(Screen::CleanScreen);
        break;
    case 22:
        openScreen(Screen::SEM);
        break;
    case -1:
        close(); // refused in kiosk mode
        break;
    default:
        break;
    }
}

void MainWindow::headerClick()
{
    // In kiosk mode the header never shows the menu.
    if (m_states->isKiosk())
        return;
    setMenuVisible(!isMenuVisible());
}

void MainWindow::statusIconClicked()
{
    // In kiosk mode the status icon goes to WindowStates; otherwise it toggles the menu as a
    // header click does.
    if (m_states->isKiosk())
        m_states->kioskStatusIconClicked();
    else
        headerClick();
}

void MainWindow::gotoAccountEx1(int i, bool doNotDisplay)
{
    Controller &d = *m_controller;
    // Asking for the current account outside a demo does nothing; during a demo the same index
    // ends the demo.
    if (i == d.prefs.accountNumber && d.demo == 0)
        return;
    // Pending delayed tasks are cancelled even when the request is refused just below.
    cancelAllDelayed();
    if (i < 0) {
        const int n = -i;
        // Only demos 1 to 3 exist: i = -4 gives n = 4, and the call returns.
        if (n > 3)
            return;
        // The demonstration in the current language, or in English; without either it does not start.
        const QString document = DemoController::demoDocument(n, currentLanguage());
        if (document.isEmpty()) {
            writeLog(QStringLiteral("Demo %1: no configuration document").arg(n));
            return;
        }
        // Demo designs: demo 1 gives (1, 4), demo 2 gives (1, 1) and demo 3 gives (0, 1), all
        // without auto dark mode.
        Design::setDesign(n <= 2 ? 1 : 0, n == 1 ? 4 : 1, false, false);
        applyPageBackground();
        // d.demo is set before initLanguage so that this demo's item reads "End demo n"; the
        // profile comes from the document, and no connection is made.
        d.demo = n;
        initLanguage();
        d.parseProfileXML(document);
        updateMenu();
        return;
    }
    d.demo = 0;
    initLanguage();
    // An index past the last account ends any demo but switches to nothing: the previous account
    // number stays.
    if (i >= int(d.prefs.accounts.size())) {
        updateMenu();
        return;
    }
    // The new account becomes current before connecting, so the connection is the new one's.
    d.prefs.accountNumber = i;
    applyAccountDesign();
    m_popups->hideLoadingForm();
    m_popups->showLoadingNoButtons();
    d.reconnect();
    d.setActive(true);
    m_images->load();
    // With doNotDisplay the account connects and its images load, but the layout is not loaded and
    // the loading form stays up.
    if (!doNotDisplay) {
        m_images->tryLoadNextImage();
        d.loadLayout();
        m_popups->hideLoadingForm();
        focusWindow();
        if (d.layout)
            d.layout->resetVisEnToAppOpen();
        updateMenu();
    }
}

void MainWindow::loadProfile()
{
    // Ignored during a demo.
    if (m_controller->demo != 0)
        return;
    cancelAllDelayed();
    // The popup window closes 50 ms later rather than at once; the guarded pointer skips the close
    // if the popup layer is gone by then.
    runDelayed(50, false, [w = QPointer<PopupWindows>(m_windows)] {
        if (w)
            w->closePopupWindow();
    });
    m_popups->hideLoadingForm();
    m_popups->showLoadingForm();
    m_controller->reloadConfigProxy();
    m_controller->reconnect();
}

// then(true) runs at once when no setup PIN is set or the flag is off; otherwise askPIN decides,
// so then may run after this returns.
void MainWindow::checkPIN(bool flag, std::function<void(bool)> then)
{
    const QString &pin = m_controller->prefs.SetupPIN;
    if (pin.isEmpty() || !flag)
        return then(true);
    askPIN(this, pin, std::move(then));
}

void MainWindow::openScreen(Screen screen)
{
    const AppSettings &p = m_controller->prefs;
    bool flag = false;
    // The general settings always ask for the PIN and About, CleanScreen and Intro never do; every
    // other screen follows its own setting.
    switch (screen) {
    case Screen::GeneralSettings: flag = true; break;
    case Screen::Style: flag = p.pinRequiredForStyle; break;
    case Screen::Scenes: flag = p.pinRequiredForScene; break;
    case Screen::Scheduler: flag = p.pinRequiredForScheduler; break;
    case Screen::Simulation: flag = p.pinRequiredForSimulation; break;
    case Screen::SEM: flag = p.pinRequiredForSem; break;
    case Screen::AlertLog: flag = p.pinRequiredForAlert; break;
    case Screen::FirmwareUpdate: flag = p.pinRequiredForFirmwareUpdate; break;
    default: break;
    }
    setMenuVisible(false);
    checkPIN(flag, [this, screen](bool allowed) {
        if (allowed)
            showScreen(screen);
    });
}

void MainWindow::showScreen(Screen screen)
{
    // Without content only About shows anything: a popup with the version, for example 1.2.3 from
    // major 1, minor 2 and release 3. Any other screen without content returns quietly.
    QWidget *content = m_options.screenFactory ? m_options.screenFactory(screen) : nullptr;
    if (!content) {
        if (screen == Screen::About) {
            const FileVersion v = getFileVersion();
            m_popups->popupOK(QStringLiteral("About"),
                              translate(QStringLiteral("hovra application for Windows (32bit) version ")) +
                                  QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.release));
        }
        return;
    }
    // Style and the general settings mark the controller as being in the configuration menu;
    // screenDone and Escape clear the mark.
    if (screen == Screen::Style || screen == Screen::GeneralSettings)
        m_controller->inConfigMenu = true;
    m_windows->popupWindow(content);
}

void MainWindow::screenDone(Screen screen)
{
    // Leaving a configuration screen clears the mark, then re-reads the timers and translates the
    // texts again from the settings.
    if (screen == Screen::Style || screen == Screen::GeneralSettings) {
        m_controller->inConfigMenu = false;
        m_states->updateTimers();
        initLanguage();
    }
    // The general settings close after 1250 ms and other screens after 50 ms; the guard skips the
    // close if the popup layer is gone.
    runDelayed(screen == Screen::GeneralSettings ? 1250 : 50, false, [w = QPointer<PopupWindows>(m_windows)] {
        if (w)
            w->closePopupWindow();
    });
    focusWindow();
}

void MainWindow::focusWindow()
{
    if (isVisible()) {
        activateWindow();
        raise();
    }
    updateMenu();
}

void MainWindow::showIntro()
{
    // Nothing happens when the intro is already done or no factory can make it; the flag is saved
    // only after the intro has been shown.
    if (m_controller->prefs.introDone >= 1 || !m_options.screenFactory)
        return;
    // Until the intro exists, it stays due.
    QWidget *intro = m_options.screenFactory(Screen::Intro);
    if (!intro)
        return;
    m_windows->popupWindow2(intro, false, true, true);
    m_controller->prefs.introDone = 1;
    m_controller->saveSettingsFile();
}

void MainWindow::shutdown()
{
    // m_shutDown makes a second call, such as terminate followed by close, return at once.
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_closing = true;
    // The overlays close and searching stops first. The layout hears of the close while the
    // controller is still active, and only then is the controller disconnected. The window states
    // go into the settings before the settings file is written.
    m_states->setClosing();
    m_popups->cancelAll();
    m_windows->closeAll();
    m_searcher->stop();
    if (Layout *layout = dynamic_cast<Layout *>(m_controller->layout))
        layout->appWillClose();
    m_controller->setActive(false);
    m_controller->disconnectFromDevice();
    clearLayoutWidget();
    ValueStore::instance().save(getDataDir() + QStringLiteral("status.xlf"));
    m_states->storeInSettings();
    m_controller->saveSettingsFile();
    writeLog(QStringLiteral("hovra stopped"));
}

void MainWindow::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Runs on the first show only: deferral ends a second later, slide animations begin, and the
    // search and notice check run only as the options say.
    if (m_firstShow) {
        m_firstShow = false;
        QTimer::singleShot(1000, this, [] { ListPage::finishStartupPages(); });
        PageStack::setSlideAnimations(true);
        if (m_options.search)
            m_searcher->start(m_options.searchAddress, m_options.searchPort, m_options.searchListenPort);
        if (m_options.noticeCheck)
            m_controller->getWindowsMessageFromServer();
        updateMenu();
    }
    // Every show hides the menu, tells WindowStates and offers the intro, which does nothing once
    // it is done.
    setMenuVisible(false);
    m_states->windowShown();
    showIntro();
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    // A kiosk is closed by the system only (a shutdown, SIGTERM), never by the user.
    if (m_states->isKiosk() && !m_systemClosing && !m_shutDown) {
        e->ignore();
        return;
    }
    // After shutdown the close is accepted; m_shutDown also lets a close that follows terminate
    // through in kiosk mode.
    shutdown();
    e->accept();
}

void MainWindow::setMenuVisible(bool on)
{
    // Hiding before the bar exists returns early, since calling menuBar() would create the bar.
    if (!on && !m_menuBarMade)
        return;
    if (!m_menuBarMade) {
        m_menuBarMade = true;
        QMenuBar *bar = menuBar();
        bar->setObjectName(QStringLiteral("WinMenu"));
        for (QMenu *menu : m_menus)
            bar->addMenu(menu);
    }
    menuBar()->setVisible(on);
}

bool MainWindow::isMenuVisible() const
{
    // Reads false until the bar exists, without creating it.
    return m_menuBarMade && menuBar()->isVisible();
}

void MainWindow::keyPressEvent(QKeyEvent *e)
{
    // F10 shows the menu outside kiosk mode and is consumed in both cases.
    if (e->key() == Qt::Key_F10) {
        if (!m_states->isKiosk())
            setMenuVisible(true);
        return;
    }
    // Escape closes the shown popup window (a screen that handles it itself keeps the key).
    if (e->key() == Qt::Key_Escape && m_windows->shownWindow() && !m_popups->isShowing()) {
        // Escape clears the configuration mark as screenDone does, but it closes at once, without
        // the delay.
        m_controller->inConfigMenu = false;
        m_windows->closePopupWindow();
        focusWindow();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void MainWindow::keyReleaseEvent(QKeyEvent *e)
{
    // Releasing Alt on its own shows the menu outside kiosk mode; the release still goes on to the
    // base class.
    if (e->key() == Qt::Key_Alt && e->modifiers() == Qt::NoModifier && !m_states->isKiosk())
        setMenuVisible(true);
    QMainWindow::keyReleaseEvent(e);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *e)
{
    // The first frame is being painted: the cells below the first screens follow right after.
    if (m_cellsToCome && e->type() == QEvent::Paint) {
        // The filter sees the whole application, so the first paint of any widget counts. The rest
        // of the startup cells are finished on the next loop turn, not inside the paint.
        m_cellsToCome = false;
        QTimer::singleShot(0, this, [] { ListPage::finishStartupPages(); });
    }
    // A press on the content panel or on anything inside it hides the menu; the event still passes
    // on.
    if (e->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w == m_mainPanel || m_mainPanel->isAncestorOf(w))
            setMenuVisible(false);
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---- Menu -------------------------------------------------------------------------------------

QAction *MainWindow::addItem(QMenu *menu, const QString &key, std::function<void()> action)
{
    // The item's text starts as its key. m_actions maps the untranslated key, so a second item
    // with the same key would replace the first in the map.
    QAction *a = menu->addAction(key);
    connect(a, &QAction::triggered, this, [action = std::move(action)] { action(); });
    // Shortcuts work while the menu bar is hidden.
    addAction(a);
    m_actions.insert(key, a);
    return a;
}

// The menus and their actions are made at start (their shortcuts work while the menu bar is
// hidden); the menu bar itself, costly to make, only when it is first shown.
QMenu *MainWindow::addMenu(const QString &title)
{
    // The window owns the menus. objectName keeps the untranslated title, which initLanguage
    // translates from.
    auto *menu = new QMenu(title, this);
    menu->setObjectName(title);
    m_menus.push_back(menu);
    return menu;
}

void MainWindow::buildMenu()
{
    // The "hovra" menu keeps its title, because initLanguage skips it.
    QMenu *app = addMenu(QStringLiteral("hovra"));
    addItem(app, QStringLiteral("About"), [this] { openScreen(Screen::About); });
    addItem(app, QStringLiteral("ScreenClean"), [this] { openScreen(Screen::CleanScreen); });
    app->addSeparator();
    // n is captured by value, so each item knows its own demo: during demo 2 its item calls
    // gotoAccount(accountNumber), otherwise gotoAccount(-2).
    for (int n = 1; n <= 3; ++n)
        addItem(app, QLatin1String(kDemoKeys[n - 1]), [this, n] {
            // The item of the running demo ends it: back to the current account.
            gotoAccount(m_controller->demo == n ? m_controller->prefs.accountNumber : -n);
        });
    app->addSeparator();
    // Quit goes through close, so the kiosk rule in closeEvent applies to it and to Ctrl+Q.
    addItem(app, QStringLiteral("Quit"), [this] { close(); })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *view = addMenu(QStringLiteral("View"));
    QAction *fs = addItem(view, QStringLiteral("Fullscreen"),
                          [this] { m_states->setToFullScreen(!m_states->isFullScreen()); });
    fs->setCheckable(true);
    addItem(view, QStringLiteral("Alerts log"), [this] { openScreen(Screen::AlertLog); });

    QMenu *actions = addMenu(QStringLiteral("Actions"));
    addItem(actions, QStringLiteral("Enable remote KNX access"), [this] {
        // The remote access items do nothing during a demo; outside one, a popup is shown before
        // the controller is asked.
        if (m_controller->demo != 0)
            return;
        m_popups->showPopup(QString(), QStringLiteral("Enabling"), QString(), QStringLiteral("OK"), QString(), nullptr,
                            nullptr, false);
        m_controller->enableRemoteAccess();
    });
    addItem(actions, QStringLiteral("Disable remote KNX access"), [this] {
        if (m_controller->demo != 0)
            return;
        m_popups->showPopup(QString(), QStringLiteral("Disabling"), QString(), QStringLiteral("OK"), QString(),
                            nullptr, nullptr, false);
        m_controller->disableRemoteAccess();
    });
    addItem(actions, QStringLiteral("Update device firmware"), [this] { openScreen(Screen::FirmwareUpdate); });
    addItem(actions, QStringLiteral("Reload profile"), [this] { loadProfile(); });

    QMenu *settings = addMenu(QStringLiteral("Settings"));
    addItem(settings, QStringLiteral("Open settings"), [this] { openScreen(Screen::GeneralSettings); });
    addItem(settings, QStringLiteral("DesignStyle"), [this] { openScreen(Screen::Style); });
    addItem(settings, QStringLiteral("Scenarios"), [this] { openScreen(Screen::Scenes); });
    addItem(settings, QStringLiteral("Scheduler"), [this] { openScreen(Screen::Scheduler); });
    addItem(settings, QStringLiteral("Presence simulation"), [this] { openScreen(Screen::Simulation); });
    addItem(settings, QStringLiteral("SEM"), [this] { openScreen(Screen::SEM); });

    // Ctrl+M has no menu entry and no key in m_actions, so initLanguage and updateMenu leave it
    // alone; it is ignored in kiosk mode.
    auto *minimise = new QAction(this);
    minimise->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(minimise, &QAction::triggered, this, [this] {
        if (!m_states->isKiosk())
            showMinimized();
    });
    addAction(minimise);
}

QAction *MainWindow::menuAction(const QString &key) const
{
    // Null for a key that no item was made with.
    return m_actions.value(key);
}

void MainWindow::initLanguage()
{
    // Texts are always translated from the keys, so a second call after a language change needs no
    // stored texts.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setText(translate(it.key()));
    // A missing controller, as in the first call from formCreate, counts as no demo.
    const int demo = m_controller ? m_controller->demo : 0;
    for (int n = 1; n <= 3; ++n)
        if (demo == n)
            m_actions.value(QLatin1String(kDemoKeys[n - 1]))->setText(translate(QStringLiteral("End demo %1").arg(n)));
    for (QMenu *menu : m_menus)
        if (menu->objectName() != QLatin1String("hovra"))
            menu->setTitle(translate(menu->objectName()));
}

void MainWindow::updateMenu()
{
    const Controller &d = *m_controller;
    const Settings *a = d.currentAccount();
    // An account counts as configured with a local or remote host, a username and a password; a
    // remote host with an empty password does not count.
    const bool configured = a && (!a->LocalHost.isEmpty() || !a->RemoteHost.isEmpty()) && !a->Username.isEmpty() &&
                            !a->Password.isEmpty();
    const bool inDemo = d.demo != 0;
    const bool live = configured && !inDemo;
    // Remote access, reload and the alerts log need a configured account outside a demo.
    for (const char *key : {"Enable remote KNX access", "Disable remote KNX access", "Reload profile", "Alerts log"})
        m_actions.value(QLatin1String(key))->setEnabled(live);
    // A demonstration shows its own scenes and schedules whatever the account.
    bool scenes = configured, scheduler = configured, simulation = configured, sem = false;
    // In a demo, scenes and scheduler are on and simulation and SEM are off. Outside a demo an
    // unconfigured account turns all four off, and SEM also needs both its device setup flag and
    // its main config flag.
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
    // A null m_states reads as not full screen.
    m_actions.value(QStringLiteral("Fullscreen"))->setChecked(m_states && m_states->isFullScreen());
}
