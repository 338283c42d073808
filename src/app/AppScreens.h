#pragma once
// The management screens the main window opens as popup windows: each is made on first use and
// kept for the next time. The main window gets them through its screen factory.

#include "MainForm.h"

#include <QString>
#include <functional>
#include <memory>

class ThovraSettings;
class TsettingsForm;

class TAppScreens
{
public:
    TAppScreens();
    ~TAppScreens();
    TAppScreens(const TAppScreens &) = delete;
    TAppScreens &operator=(const TAppScreens &) = delete;

    // The window the screens belong to; set once it exists, before it opens a screen.
    void attach(TMainForm *window) { m_window = window; }
    // The content to show for a screen, or none.
    QWidget *make(TScreen screen);
    // A screen factory for TMainFormOptions that reaches these screens.
    static std::function<QWidget *(TScreen)> factory(const std::shared_ptr<TAppScreens> &screens);

    TsettingsForm *settingsForm() const { return m_settings.get(); }

private:
    QWidget *openSettings();
    // The settings screen closed: reload what its changes need, reconnect.
    void GeneralSettingsDone(bool ok);
    void reloadAccount();

    TMainForm *m_window = nullptr;
    std::unique_ptr<TsettingsForm> m_settings;
    int m_profilesPopup = 0;
    // The account and user name when the settings screen was opened.
    ThovraSettings *m_lastAccount = nullptr;
    QString m_lastUN;
};
