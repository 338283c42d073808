#include "AppScreens.h"

#include "DeviceSearch.h"
#include "DomusController.h"
#include "LocalImage.h"
#include "MessagePopups.h"
#include "SettingsForm.h"
#include "hDesign.h"

TAppScreens::TAppScreens() = default;
TAppScreens::~TAppScreens() = default;

std::function<QWidget *(TScreen)> TAppScreens::factory(const std::shared_ptr<TAppScreens> &screens)
{
    return [weak = std::weak_ptr<TAppScreens>(screens)](TScreen screen) -> QWidget * {
        const auto s = weak.lock();
        return s ? s->make(screen) : nullptr;
    };
}

QWidget *TAppScreens::make(TScreen screen)
{
    if (!m_window)
        return nullptr;
    switch (screen) {
    case TScreen::GeneralSettings:
        return openSettings();
    default:
        return nullptr;
    }
}

QWidget *TAppScreens::openSettings()
{
    TMainForm &w = *m_window;
    if (!m_settings) {
        m_settings = std::make_unique<TsettingsForm>(w.domus(), &w.localImages());
        TsettingsHooks &h = m_settings->hooks;
        h.foundDevice = [this]() -> std::optional<TFoundDevice> {
            const ThovraSearcher &s = m_window->searcher();
            if (!s.found())
                return std::nullopt;
            return TFoundDevice{s.foundAddress(), s.foundName(), s.foundPort()};
        };
        h.onDone = [this](bool ok) { GeneralSettingsDone(ok); };
        h.onLoadProfile = [this] {
            m_window->screenDone(TScreen::GeneralSettings);
            m_window->LoadProfile();
        };
        h.showLoading = [this](const QString &text) {
            m_window->popups().closePopup(m_profilesPopup);
            m_profilesPopup = m_window->popups().ShowLoadingWithText(text);
        };
        h.hideLoading = [this] {
            m_window->popups().closePopup(m_profilesPopup);
            m_profilesPopup = 0;
        };
        h.onLanguageChanged = [this] { m_window->InitLanguage(); };
    }
    TDomus &d = w.domus();
    m_lastAccount = d.currentAccount();
    m_lastUN = m_lastAccount ? m_lastAccount->Username : QString();
    m_settings->FormShow();
    // The screen fits the window; its own scroll box takes what does not fit.
    if (QWidget *panel = w.mainPanel(); panel && panel->width() > 0)
        m_settings->resize(std::min(m_settings->width(), panel->width()),
                           std::min(m_settings->height(), panel->height()));
    return m_settings.get();
}

void TAppScreens::reloadAccount()
{
    TMainForm &w = *m_window;
    TDomus &d = w.domus();
    w.popups().ShowLoadingNoButtons();
    d.saveSettingsFile();
    w.localImages().Load();
    if (const ThovraSettings *a = d.currentAccount()) {
        d.designType = a->designType;
        d.designColorScheme = a->designColorScheme;
        hDesign::setDesign(a->designType, a->designColorScheme, a->autoDarkMode, false);
    }
    d.loadLayout();
    w.popups().HideLoadingForm();
}

void TAppScreens::GeneralSettingsDone(bool ok)
{
    TMainForm &w = *m_window;
    TDomus &d = w.domus();
    w.screenDone(TScreen::GeneralSettings);
    const bool accountsChanged = m_settings->NeedToReloadLayoutAndSaveSettings;
    if (ok) {
        const ThovraSettings *a = d.currentAccount();
        const bool reload = a != m_lastAccount || d.demo != 0 || (a && a->Username != m_lastUN) || accountsChanged;
        if (reload) {
            const int selected = d.prefs.accountnr;
            if (d.demo != 0)
                w.GotoAccountEx1(selected, true);
            d.prefs.accountnr = selected;
            reloadAccount();
        }
    } else {
        // Back to the account of the opening, wherever moves in the list have put it.
        int index = 0;
        for (size_t i = 0; i < d.prefs.accounts.size(); ++i)
            if (d.prefs.accounts[i].get() == m_lastAccount)
                index = int(i);
        d.prefs.accountnr = index;
        if (accountsChanged || d.currentAccount() != m_lastAccount)
            reloadAccount();
    }
    m_lastAccount = nullptr;
    w.updateMenu();
    d.Reconnect();
}
