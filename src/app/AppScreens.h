#pragma once
// The management screens the main window opens as popup windows: each is made on first use and
// kept for the next time. The main window gets them through its screen factory.

#include "MainWindow.h"

#include <QString>
#include <functional>
#include <memory>

class AboutScreen;
class CleanScreen;
class IntroScreen;
class Settings;
class SettingsScreen;
class StyleScreen;
class ScenesScreen;
class SchedulerScreen;
class SimulationScreen;
class AlertLogScreen;
class FirmwareUpdateScreen;

class AppScreens
{
public:
    AppScreens();
    ~AppScreens();
    AppScreens(const AppScreens &) = delete;
    AppScreens &operator=(const AppScreens &) = delete;

    // The window the screens belong to; set once it exists, before it opens a screen.
    void attach(MainWindow *window) { m_window = window; }
    // The content to show for a screen, or none.
    QWidget *make(Screen screen);
    // A screen factory for MainWindowOptions that reaches these screens.
    static std::function<QWidget *(Screen)> factory(const std::shared_ptr<AppScreens> &screens);

    SettingsScreen *settingsScreen() const { return m_settings.get(); }
    ScenesScreen *scenesScreen() const { return m_scenes.get(); }
    CleanScreen *cleanScreen() const { return m_clean.get(); }

private:
    QWidget *openSettings();
    QWidget *openScenes();
    QWidget *openScheduler();
    QWidget *openSimulation();
    QWidget *openAlertLog();
    QWidget *openFirmwareUpdate();
    QWidget *openStyle();
    QWidget *openAbout();
    QWidget *openIntro();
    // The clean screen shows itself (over the whole screen): nothing for the popup layer.
    QWidget *openCleanScreen();
    // A screen fits the window; what does not fit scrolls or shrinks inside it.
    void fitToWindow(QWidget *screen);
    // The settings screen closed: reload what its changes need, reconnect.
    void generalSettingsDone(bool ok);
    void reloadAccount();

    MainWindow *m_window = nullptr;
    std::unique_ptr<SettingsScreen> m_settings;
    std::unique_ptr<ScenesScreen> m_scenes;
    std::unique_ptr<SchedulerScreen> m_scheduler;
    std::unique_ptr<SimulationScreen> m_simulation;
    std::unique_ptr<AlertLogScreen> m_alertLog;
    std::unique_ptr<FirmwareUpdateScreen> m_firmwareUpdate;
    std::unique_ptr<StyleScreen> m_style;
    std::unique_ptr<AboutScreen> m_about;
    std::unique_ptr<IntroScreen> m_intro;
    std::unique_ptr<CleanScreen> m_clean;
    int m_profilesPopup = 0;
    // The account and user name when the settings screen was opened.
    Settings *m_lastAccount = nullptr;
    QString m_lastUN;
};
