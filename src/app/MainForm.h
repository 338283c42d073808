#pragma once
// TMainForm: the program's only top-level window. It starts everything in a fixed order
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
class TDomus;
class TLocalImages;
class TMessagePopups;
class TPopupWindows;
class ThovraSearcher;

// The management screens the window opens.
enum class TScreen { About, CleanScreen, GeneralSettings, Scenes, Scheduler, AlertLog, Simulation, Style,
                     FirmwareUpdate, SEM, Intro };

struct TMainFormOptions
{
    QHostAddress searchAddress = QHostAddress(QHostAddress::Broadcast);
    quint16 searchPort = 2198;
    quint16 searchListenPort = 2198;
    bool search = true;
    // Builds the widget that shows the controller's layout; without one the content panel stays
    // empty in the page background colour. Called on every layout change; the window owns what
    // it returns.
    std::function<QWidget *(TDomus &domus)> layoutFactory;
    // Gives the content of a management screen to show as popup window, or none (the screen is
    // not available, or shows itself).
    std::function<QWidget *(TScreen screen)> screenFactory;

    // Defaults with HOVRA_SEARCH_ADDRESS and HOVRA_SEARCH_PORT applied.
    static TMainFormOptions fromEnvironment();
};

class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(TMainFormOptions options = TMainFormOptions::fromEnvironment(), QWidget *parent = nullptr);
    ~TMainForm() override;

    TDomus &domus() const { return *m_domus; }
    TLocalImages &localImages() const { return *m_images; }
    TMessagePopups &popups() const { return *m_popups; }
    // The log view under the pages (made on first use, with the latest lines).
    QPlainTextEdit *logView();
    TPopupWindows &popupWindows() const { return *m_windows; }
    ThovraSearcher &searcher() const { return *m_searcher; }
    QWidget *mainPanel() const { return m_mainPanel; }
    QWidget *layoutWidget() const { return m_layoutWidget; }
    // A menu item by its text key ("Scenarios", "Start demo 1", ...).
    QAction *menuAction(const QString &key) const;
    bool isMenuVisible() const;

    // ---- Controller events ----
    void LayoutChanged();
    void UserAction();
    void GotoAccount(int i) { GotoAccountEx1(i, false); }
    void GotoMenu(int i);
    void HeaderClick();
    void StatusIconClicked();

    // i < 0 starts demonstration -i; i >= 0 makes account i current (ending a demo).
    void GotoAccountEx1(int i, bool donotdisplay);
    void LoadProfile();
    void InitLanguage();
    void updateMenu();
    // Opens a management screen after its PIN check; false when the check failed.
    bool openScreen(TScreen screen);
    // A PIN flag: with a setup PIN and the flag set, the PIN must be entered first.
    bool checkPIN(bool flag);
    void SetFocus();
    void ShowIntro();
    // A screen opened by openScreen finished: its popup window closes.
    void screenDone(TScreen screen);
    // Saves and stops everything; runs once (closing the window runs it).
    void shutdown();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void FormCreate();
    void buildMenu();
    QAction *addItem(QMenu *menu, const QString &key, std::function<void()> action);
    void installDialogHooks();
    void applyAccountDesign();
    void applyPageBackground();
    void placeWindow();
    void setMenuVisible(bool on);
    void clearLayoutWidget();

    TMainFormOptions m_options;
    std::unique_ptr<TDomus> m_domus;
    std::unique_ptr<TLocalImages> m_images;
    std::unique_ptr<ThovraSearcher> m_searcher;
    QWidget *m_mainPanel = nullptr;
    QPointer<QWidget> m_layoutWidget;
    TMessagePopups *m_popups = nullptr;
    TPopupWindows *m_windows = nullptr;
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
};
