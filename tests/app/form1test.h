#pragma once

#include "app/form1.h"
#include "core/settingsstore.h"
#include "fakeautomation.h"
#include "scriptedprompter.h"

#include <QPoint>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

class QTabWidget;

// The names of the window's ten push buttons.
extern const QStringList pushButtonNames;

// The error report start-up shows for a failure with this description at this line.
QString startupReportText(const QString &description, int line);

// The window's child of type T with this object name; a missing one fails the test.
template<typename T> T *child(QWidget &form, const char *name)
{
    T *widget = form.findChild<T *>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// A mouse move with no button pressed, as the window system delivers it while hovering.
void hover(QWidget *widget, QPoint position);
// The same over the widget's centre.
void hover(QWidget *widget);
// A click on a check box's tick, where the user clicks it.
void clickCheckBox(QWidget *checkBox);
// A click on the tab of this index.
void clickTab(QTabWidget *tabs, int index);

// One run of the program: its settings store and its main window over a temporary folder
// that holds the INI file and the program folder.
class Form1Test : public ::testing::Test
{
protected:
    void SetUp() override;

    QString iniPath() const;
    QString programFolder() const;

    void store(const QString &key, const QString &text);
    // The stored text of this key, or "(absent)".
    QString stored(const QString &key) const;

    // Puts the hand cursor the program ships beside it in the program folder.
    void installHandCursor();

    // Starts the program: constructs the window, runs its start-up and shows it. draw is
    // the home-page draw; prompter defaults to m_prompter.
    Form1 &start(int draw = 50, StartupHooks hooks = {}, Prompter *prompter = nullptr);
    void restart() { start(); }

    QTemporaryDir m_dir;
    FakeAutomation m_automation;
    ScriptedPrompter m_prompter;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<Form1> m_form;
};
