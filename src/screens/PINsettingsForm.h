#pragma once
// TPINsettingsForm: the small stand-alone dialog that sets the setup PIN and which screens ask
// for it. The PIN itself is never shown: the dialog says whether one is set, and a new PIN
// entered twice replaces it.

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct ThovraAppSettings;

class TPINsettingsForm : public QDialog
{
    Q_OBJECT
public:
    TPINsettingsForm(ThovraAppSettings &prefs, QWidget *parent = nullptr);

    // Asks for the new PIN a second time: true when the same was entered. By default the
    // keypad dialog TPINPopupForm.
    std::function<bool(const QString &label, const QString &expected)> repeatPIN;
    // The PIN or its flags changed (the settings file is saved).
    std::function<void()> onSaved;

    // Fills the dialog from the settings (call before showing it).
    void FormShow();
    // "OK": a typed PIN must be repeated before it replaces the stored one; false while the
    // dialog stays open.
    bool OKClick();
    void initLanguage();

    QLabel *StateLabel = nullptr;
    QLineEdit *PINEdit = nullptr;
    QCheckBox *SceneCB = nullptr;
    QCheckBox *SchedulerCB = nullptr;
    QCheckBox *AlertCB = nullptr;
    QCheckBox *StyleCB = nullptr;
    QCheckBox *FirmwareCB = nullptr;
    QPushButton *RemoveButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *OKButton = nullptr;

private:
    void updateState();
    QList<QCheckBox *> boxes() const;
    ThovraAppSettings &m_prefs;
    bool m_pinKept = false; // the stored PIN stays unless a new one is typed
};
