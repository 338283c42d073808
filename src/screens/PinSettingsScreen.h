#pragma once
// PinSettingsScreen: the small stand-alone dialog that sets the setup PIN and which screens ask
// for it. The PIN itself is never shown: the dialog says whether one is set, and a new PIN
// entered twice replaces it.

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct AppSettings;

class PinSettingsScreen : public QDialog
{
    Q_OBJECT
public:
    PinSettingsScreen(AppSettings &prefs, QWidget *parent = nullptr);

    // Asks for the new PIN a second time: true when the same was entered. By default the
    // keypad dialog PinPopup.
    std::function<void(const QString &label, const QString &expected, std::function<void(bool)> then)> repeatPIN;
    // The PIN or its flags changed (the settings file is saved).
    std::function<void()> onSaved;

    // Fills the dialog from the settings (call before showing it).
    void formShow();
    // "OK": a typed PIN must be repeated before it replaces the stored one; false while the
    // dialog stays open.
    // Saves the PIN settings after the new PIN, if any, was repeated; done(true) when saved.
    void okClick(std::function<void(bool saved)> done);
    // typed: the new PIN ("" keeps or removes the stored one); repeated: it was typed twice.
    bool save(const QString &typed, bool repeated = true);
    void initLanguage();

    QLabel *stateLabel = nullptr;
    QLineEdit *pinEdit = nullptr;
    QCheckBox *sceneCheck = nullptr;
    QCheckBox *schedulerCheck = nullptr;
    QCheckBox *alertCheck = nullptr;
    QCheckBox *styleCheck = nullptr;
    QCheckBox *m_firmwareCheck = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *okButton = nullptr;

private:
    void updateState();
    QList<QCheckBox *> boxes() const;
    AppSettings &m_prefs;
    bool m_pinKept = false; // the stored PIN stays unless a new one is typed
};
