#pragma once
#include <QMainWindow>

struct ThovraAppSettings;

// The client's window until the layout and pages take it over: the menu and a welcome
// panel for the account in use.
class StartWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit StartWindow(ThovraAppSettings &settings, QWidget *parent = nullptr);

private:
    void buildMenu();
    void retranslate();
    ThovraAppSettings &m_settings;
    class QLabel *m_title = nullptr;
    class QLabel *m_text = nullptr;
    class QMenu *m_appMenu = nullptr;
    class QAction *m_about = nullptr;
    class QAction *m_quit = nullptr;
};
