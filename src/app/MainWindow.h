#pragma once
// MainWindow: the program's only top-level window. It starts everything in a fixed order
// (settings, design, language, controller, image cache, cached layout, connection), hosts the
// controller's layout in its content panel, offers the menu bar, switches between accounts and
// the built-in demonstrations, looks for devices on the local network and provides the message
// popups and popup windows the rest of the program uses (installed as the dialog hooks).

#include <QHash>
#include <QHostAddress>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <deque>
#include <memory>

class QAction;
class QMenu;
class QPlainTextEdit;
class Controller;
class LocalImageCache;
class MessagePopups;
class PopupWindows;
class DeviceSearch;
class PowerEvents;
class WindowStates;
struct WindowArguments;

// The management screens the window opens.
enum class Screen { About, CleanScreen, GeneralSettings, Scenes, Scheduler, AlertLog, Simulation, Style,
                     FirmwareUpdate, SEM, Intro };

struct MainWindowOptions
{
    QHostAddress searchAddress = QHostAddress(QHostAddress::Broadcast);
    quint16 searchPort = 2198;
    quint16 searchListenPort = 2198;
    bool search = true;
    // Asks the maker's cloud (when one is configured) for a notice at the first show.
    bool noticeCheck = true;
    // Builds the widget that shows the controller's layout; without one the content panel stays
    // empty in the page background colour. Called on every layout change; the window owns what
    // it returns.
    std::function<QWidget *(Controller &controller)> layoutFactory;
    // Gives the content of a management screen to show as popup window, or none (the screen is
    // not available, or shows itself).
    std::function<QWidget *(Screen screen)> screenFactory;

    // Defaults with HOVRA_SEARCH_ADDRESS and HOVRA_SEARCH_PORT applied.
    static MainWindowOptions fromEnvironment();
};

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(MainWindowOptions options = MainWindowOptions::fromEnvironment(), QWidget *parent = nullptr);
    ~MainWindow() override;

    Controller &controller() const { return *m_controller; }
    LocalImageCache &localImages() const { return *m_images; }
    MessagePopups &popups() const { return *m_popups; }
    // The log view under the pages (made on first use, with the latest lines).
    QPlainTextEdit *logView();
    PopupWindows &popupWindows() const { return *m_windows; }
    DeviceSearch &searcher() const { return *m_searcher; }
    WindowStates &windowStates() const { return *m_states; }
    PowerEvents &powerEvents() const { return *m_power; }
    // The command line's window options (after the stored geometry).
    void applyWindowArguments(const WindowArguments &arguments);
    // The system asks the program to end (a shutdown, SIGTERM): settings are saved and the
    // program ends, in kiosk mode too.
    void terminate();
    // The computer goes to sleep / woke up: the connection (and with the graphics fix the
    // pages) go and come back.
    void suspend();
    void resume();
    QWidget *mainPanel() const { return m_mainPanel; }
    QWidget *layoutWidget() const { return m_layoutWidget; }
    // A menu item by its text key ("Scenarios", "Start demo 1", ...).
    QAction *menuAction(const QString &key) const;
    bool isMenuVisible() const;

    // ---- Controller events ----
    void layoutChanged();
    void userAction();
    void gotoAccount(int i) { gotoAccountEx1(i, false); }
    void gotoMenu(int i);
    // Builds the pages again at a new interface scale: waiting taps and animations are
    // dropped, the layout is made anew from the configuration in memory.
    void rescaleLayout(double scale);
    // Un-minimises, raises and activates the window (an alert arrived).
    void bringToFront();
    void headerClick();
    void statusIconClicked();

    // i < 0 starts demonstration -i; i >= 0 makes account i current (ending a demo).
    void gotoAccountEx1(int i, bool doNotDisplay);
    void loadProfile();
    void initLanguage();
    void updateMenu();
    // Opens a management screen after its PIN check (asked without blocking; a wrong PIN or
    // Cancel opens nothing).
    void openScreen(Screen screen);
    // A PIN flag: with a setup PIN and the flag set, the PIN must be entered first; then runs
    // with the answer (at once when no PIN is needed).
    void checkPIN(bool flag, std::function<void(bool)> then);
    void focusWindow();
    void showIntro();
    // A screen opened by openScreen finished: its popup window closes.
    void screenDone(Screen screen);
    // Saves and stops everything; runs once (closing the window runs it).
    void shutdown();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // Makes and shows a screen whose PIN check passed.
    void showScreen(Screen screen);
    void formCreate();
    void buildMenu();
    QAction *addItem(QMenu *menu, const QString &key, std::function<void()> action);
    void installDialogHooks();
    void installShellHooks();
    void applyAccountDesign();
    void applyPageBackground();
    void setMenuVisible(bool on);
    void clearLayoutWidget();
    void returnToFirstPages();
    void focusChanged(QWidget *now);

    MainWindowOptions m_options;
    std::unique_ptr<Controller> m_controller;
    std::unique_ptr<LocalImageCache> m_images;
    std::unique_ptr<DeviceSearch> m_searcher;
    QWidget *m_mainPanel = nullptr;
    QPointer<QWidget> m_layoutWidget;
    MessagePopups *m_popups = nullptr;
    PopupWindows *m_windows = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    std::deque<QString> m_logLines;
    std::vector<QMenu *> m_menus;
    bool m_menuBarMade = false;
    QMenu *addMenu(const QString &title);
    static constexpr int kLogViewLines = 1000;
    void appendLogLine(const QString &line);
    QHash<QString, QAction *> m_actions;
    bool m_firstShow = true;
    bool m_cellsToCome = false; // the first frame has not been painted yet
    bool m_shutDown = false;
    bool m_closing = false;
    bool m_systemClosing = false; // the system ends the program: the kiosk does not refuse
    WindowStates *m_states = nullptr;
    PowerEvents *m_power = nullptr;
    QMetaObject::Connection m_focusConnection;
};
