#pragma once

#include <QCursor>
#include <QDialog>
#include <QIcon>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class Prompter;
class QLabel;
class QLineEdit;
class QPushButton;
class SetsList;
class SettingsStore;

// The Load Sets dialog: a text file and a separator, and Load appends the file's sets to the
// main window's list. Made afresh for each use and shown modally. Every control is a public
// member named as the control, and its objectName is the same name.
class Form2 final : public QDialog
{
    Q_OBJECT

public:
    // What the dialog takes over from the main window's look when it opens.
    struct Look
    {
        // The main window's icon.
        QIcon windowIcon;
        // The hand cursor for the buttons, as the program folder holds it now: none without
        // the cursor file. Throws a Failure when the file cannot be read.
        std::function<std::optional<QCursor>()> handCursor;
        // Gives the dialog and its plain controls the system's button-face colour; empty
        // while the program has no styling.
        std::function<void(QWidget &)> applyButtonFaceColours;
    };

    // sets, settings and prompter must outlive the dialog.
    Form2(SetsList &sets, SettingsStore &settings, Prompter &prompter, QString applicationTitle,
        Look look, QWidget *parent = nullptr);
    ~Form2() override;

    // The opening: the look, and the separator last typed. Run once before the dialog shows.
    void Form_Load();

    // Label1(0) "File To Load:" and Label1(1) "Separator:".
    const std::array<QLabel *, 2> Label1;
    // The file to load.
    QLineEdit *const Text1;
    QPushButton *const PushButton16; // "..."
    // The separator.
    QLineEdit *const Text2;
    QPushButton *const PushButton3; // "?"
    QPushButton *const PushButton1; // Load
    QPushButton *const PushButton2; // Cancel

protected:
    // Enter on a button presses it, as Space does.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void connectHandlers();

    void Text2_Change();
    void PushButton16_Click();
    void PushButton3_Click();
    void PushButton2_Click();
    void PushButton1_Click();

    SetsList &m_sets;
    SettingsStore &m_settings;
    Prompter &m_prompter;
    QString m_applicationTitle;
    Look m_look;
};
