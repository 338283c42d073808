/*
 * Builds the window's management screens (settings, scenes, scheduler, simulation, alert log,
 * firmware update, style, about, intro and the clean cover) on first request and hands back the
 * same object on every later one. The window reaches them through factory, which holds only a weak
 * reference to this object. Each screen's hooks are wired once, at creation, back to the window
 * (screenDone, rescaleLayout, focusWindow). Each later opening runs formShow, and for most screens
 * a reset to a fixed size clamped to the main panel. Opening settings records the current account
 * and user name, which generalSettingsDone compares to decide whether the account must be
 * reloaded.
 */
#include "AppScreens.h"

#include "AlertLogScreen.h"
#include "FirmwareUpdateScreen.h"

#include "AboutScreen.h"
#include "CleanScreen.h"
#include "DeviceSearch.h"
#include "Controller.h"
#include "IntroScreen.h"
#include "PopupWindows.h"
#include "LocalImageCache.h"
#include "MessagePopups.h"
#include "ScenesScreen.h"
#include "SchedulerScreen.h"
#include "SettingsScreen.h"
#include "SimulationScreen.h"
#include "StyleScreen.h"
#include "Design.h"

AppScreens::AppScreens() = default;
AppScreens::~AppScreens()
{
    // A cover still up goes with the screens; the window is not told.
    if (m_clean)
        m_clean->onClosed = nullptr;
}

std::function<QWidget *(Screen)> AppScreens::factory(const std::shared_ptr<AppScreens> &screens)
{
    // Only a weak reference is captured, so the stored factory does not keep the screens alive;
    // once the last shared owner is gone, lock fails and every request yields nullptr instead of
    // reaching a destroyed object.
    return [weak = std::weak_ptr<AppScreens>(screens)](Screen screen) -> QWidget * {
        const auto s = weak.lock();
        return s ? s->make(screen) : nullptr;
    };
}

// Gives nullptr when there is no window, for unlisted screens, and for the clean cover, which
// shows itself.
QWidget *AppScreens::make(Screen screen)
{
    if (!m_window)
        return nullptr;
    switch (screen) {
    case Screen::GeneralSettings:
        return openSettings();
    case Screen::Scenes:
        return openScenes();
    case Screen::Scheduler:
        return openScheduler();
    case Screen::Simulation:
        return openSimulation();
    case Screen::AlertLog:
        return openAlertLog();
    case Screen::FirmwareUpdate:
        return openFirmwareUpdate();
    case Screen::Style:
        return openStyle();
    case Screen::About:
        return openAbout();
    case Screen::Intro:
        return openIntro();
    case Screen::CleanScreen:
        return openCleanScreen();
    default:
        return nullptr;
    }
}

QWidget *AppScreens::openSettings()
{
    MainWindow &w = *m_window;
    if (!m_settings) {
        m_settings = std::make_unique<SettingsScreen>(w.controller(), &w.localImages());
        SettingsHooks &h = m_settings->hooks;
        // Offers a device only once the searcher has found one; until then the settings get
        // nullopt.
        h.foundDevice = [this]() -> std::optional<FoundDevice> {
            const DeviceSearch &s = m_window->searcher();
            if (!s.found())
                return std::nullopt;
            return FoundDevice{s.foundAddress(), s.foundName(), s.foundPort()};
        };
        h.onDone = [this](bool ok) { generalSettingsDone(ok); };
        h.onLoadProfile = [this] {
            m_window->screenDone(Screen::GeneralSettings);
            m_window->loadProfile();
        };
        // Any earlier loading popup is closed first, so m_profilesPopup only ever tracks one id;
        // hideLoading then resets it to 0.
        h.showLoading = [this](const QString &text) {
            m_window->popups().closePopup(m_profilesPopup);
            m_profilesPopup = m_window->popups().showLoadingWithText(text);
        };
        h.hideLoading = [this] {
            m_window->popups().closePopup(m_profilesPopup);
            m_profilesPopup = 0;
        };
        h.onLanguageChanged = [this] { m_window->initLanguage(); };
        h.onScaleChanged = [this](double scale) { m_window->rescaleLayout(scale); };
    }
    Controller &d = w.controller();
    // Recorded on every opening, not only the first, so generalSettingsDone compares against the
    // state at this opening.
    m_lastAccount = d.currentAccount();
    m_lastUN = m_lastAccount ? m_lastAccount->Username : QString();
    m_settings->formShow();
    fitToWindow(m_settings.get());
    return m_settings.get();
}

// Only shrinks: a 780x550 screen on a 600x800 panel becomes 600x550. It is skipped while the panel
// is missing or has no width yet.
void AppScreens::fitToWindow(QWidget *screen)
{
    if (QWidget *panel = m_window->mainPanel(); panel && panel->width() > 0)
        screen->resize(std::min(screen->width(), panel->width()), std::min(screen->height(), panel->height()));
}

QWidget *AppScreens::openScenes()
{
    MainWindow &w = *m_window;
    if (!m_scenes) {
        m_scenes = std::make_unique<ScenesScreen>(w.controller());
        m_scenes->hooks.onDone = [this](bool) { m_window->screenDone(Screen::Scenes); };
    }
    // Reset to the design size before each showing, so a screen shrunk by an earlier fitToWindow
    // grows back when the window has grown.
    m_scenes->resize(780, 550);
    m_scenes->formShow();
    fitToWindow(m_scenes.get());
    return m_scenes.get();
}

QWidget *AppScreens::openSimulation()
{
    MainWindow &w = *m_window;
    if (!m_simulation) {
        m_simulation = std::make_unique<SimulationScreen>(w.controller());
        m_simulation->hooks.onDone = [this](bool) { m_window->screenDone(Screen::Simulation); };
    }
    m_simulation->resize(403, 505);
    m_simulation->formShow();
    fitToWindow(m_simulation.get());
    return m_simulation.get();
}

QWidget *AppScreens::openAlertLog()
{
    MainWindow &w = *m_window;
    if (!m_alertLog) {
        m_alertLog = std::make_unique<AlertLogScreen>(w.controller());
        m_alertLog->hooks.onDone = [this] { m_window->screenDone(Screen::AlertLog); };
    }
    m_alertLog->resize(420, 521);
    m_alertLog->formShow();
    fitToWindow(m_alertLog.get());
    return m_alertLog.get();
}

QWidget *AppScreens::openFirmwareUpdate()
{
    MainWindow &w = *m_window;
    if (!m_firmwareUpdate) {
        m_firmwareUpdate = std::make_unique<FirmwareUpdateScreen>(w.controller());
        m_firmwareUpdate->hooks.onDone = [this] { m_window->screenDone(Screen::FirmwareUpdate); };
    }
    m_firmwareUpdate->resize(420, 230);
    m_firmwareUpdate->formShow();
    fitToWindow(m_firmwareUpdate.get());
    return m_firmwareUpdate.get();
}

QWidget *AppScreens::openScheduler()
{
    MainWindow &w = *m_window;
    if (!m_scheduler) {
        m_scheduler = std::make_unique<SchedulerScreen>(w.controller());
        m_scheduler->hooks.onDone = [this](bool) { m_window->screenDone(Screen::Scheduler); };
    }
    m_scheduler->resize(820, 600);
    m_scheduler->formShow();
    fitToWindow(m_scheduler.get());
    return m_scheduler.get();
}

QWidget *AppScreens::openStyle()
{
    MainWindow &w = *m_window;
    if (!m_style) {
        m_style = std::make_unique<StyleScreen>(w.controller());
        m_style->hooks.onScaleChanged = [this](double scale) { m_window->rescaleLayout(scale); };
        m_style->hooks.onDone = [this](bool) { m_window->screenDone(Screen::Style); };
    }
    // Shown at its own size: where the window is smaller, the popup layer scrolls it.
    m_style->formShow();
    return m_style.get();
}

QWidget *AppScreens::openAbout()
{
    if (!m_about) {
        m_about = std::make_unique<AboutScreen>();
        m_about->onDone = [this] { m_window->screenDone(Screen::About); };
    }
    m_about->formShow();
    return m_about.get();
}

QWidget *AppScreens::openIntro()
{
    MainWindow &w = *m_window;
    if (!m_intro) {
        m_intro = std::make_unique<IntroScreen>(w.controller());
        // Closes the intro's popup and refocuses the window before optionally opening the style
        // screen.
        m_intro->hooks.onDone = [this](bool openStyle) {
            m_window->popupWindows().closepopupWindow2(m_intro.get());
            m_window->focusWindow();
            if (openStyle)
                m_window->openScreen(Screen::Style);
        };
    }
    m_intro->formShow();
    return m_intro.get();
}

QWidget *AppScreens::openCleanScreen()
{
    if (!m_clean) {
        m_clean = std::make_unique<CleanScreen>();
        // m_window is checked because the cover can close after the window reference is gone.
        m_clean->onClosed = [this] {
            if (m_window)
                m_window->focusWindow();
        };
    }
    // The screen the window is on, wherever that lies among the attached ones.
    m_clean->showOn(m_window->screen());
    return nullptr;
}

// Saves the settings file first, then reloads local images and applies the current account's
// design before loadLayout, so the layout is built with that design; the loading popup covers all
// of it.
void AppScreens::reloadAccount()
{
    MainWindow &w = *m_window;
    Controller &d = w.controller();
    w.popups().showLoadingNoButtons();
    d.saveSettingsFile();
    w.localImages().load();
    if (const Settings *a = d.currentAccount()) {
        d.designType = a->designType;
        d.designColorScheme = a->designColorScheme;
        Design::setDesign(a->designType, a->designColorScheme, a->autoDarkMode, false);
    }
    d.loadLayout();
    w.popups().hideLoadingForm();
}

void AppScreens::generalSettingsDone(bool ok)
{
    MainWindow &w = *m_window;
    Controller &d = w.controller();
    w.screenDone(Screen::GeneralSettings);
    // Read after screenDone and in both branches: a changed account list forces a reload even on
    // cancel.
    const bool accountsChanged = m_settings->needToReloadLayoutAndSaveSettings;
    if (ok) {
        const Settings *a = d.currentAccount();
        // Reloads when the account object differs, in demo mode, when the user name changed, or
        // when accounts changed; for example, the same account with its user name edited from "a"
        // to "b" reloads.
        const bool reload = a != m_lastAccount || d.demo != 0 || (a && a->Username != m_lastUN) || accountsChanged;
        if (reload) {
            // The chosen number is kept across gotoAccountEx1 and written back, so the account
            // picked in the settings is the one reloaded, whatever that call leaves behind.
            const int selected = d.prefs.accountNumber;
            if (d.demo != 0)
                w.gotoAccountEx1(selected, true);
            d.prefs.accountNumber = selected;
            reloadAccount();
        }
    } else {
        // Back to the account of the opening, wherever moves in the list have put it.
        int index = 0;
        // Found by pointer, not by position. If the opening account is no longer in the list,
        // index stays 0 and the first account is selected.
        for (size_t i = 0; i < d.prefs.accounts.size(); ++i)
            if (d.prefs.accounts[i].get() == m_lastAccount)
                index = int(i);
        d.prefs.accountNumber = index;
        if (accountsChanged || d.currentAccount() != m_lastAccount)
            reloadAccount();
    }
    // Cleared so no pointer to a possibly removed account lingers until the next opening sets it
    // again.
    m_lastAccount = nullptr;
    w.updateMenu();
    // Runs after both confirm and cancel, so the connection always follows the account now
    // selected.
    d.reconnect();
}
