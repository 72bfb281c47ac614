#pragma once

#include "app/replacerundisplay.h"
#include "app/replaceruninputs.h"
#include "app/startuphooks.h"
#include "engine/procedures/systemwaiter.h"
#include "filelist/rowmove.h"
#include "filelist/scanwindow.h"
#include "sets/combosetssource.h"
#include "sets/combotextlist.h"
#include "sets/setslist.h"

#include <QCursor>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FixedInputs;
class PreviewRun;
class Prompter;
class ListedDrawings;
class ReplaceRun;
class SettingsStore;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeView;
class QAction;
class QMenu;
class QStringListModel;
class QToolButton;
class FileListModel;

namespace Automation {
class ApplicationFactory;
}

// The main window. Every control is a public member named as the control, and its objectName
// is the same name, so other parts of the program and tests read and drive it directly.
// It is also what the replace run reads its inputs from and shows its progress on.
class Form1 final : public QWidget,
                    public ReplaceRunInputs,
                    public ReplaceRunDisplay,
                    public ScanWindow
{
    Q_OBJECT

public:
    // The window's mouse pointer, numbered as the pointer values of the original design.
    enum class Pointer { Default = 0, Busy = 11, Custom = 99 };

    // settings, prompter, factory and the hooks' owners must outlive the window. factory
    // makes the drawing application objects; programFolder is where the optional files
    // beside the program are looked up; drawHomePageNumber gives 1 to 100 and decides whether
    // the home page opens at start-up. A hook left empty does the program's own step: the
    // skin and its colours from the program folder, the record of the sample drawings beside
    // the program, the check that the drawing application can be started, the button-face
    // colours of the Load Sets dialog.
    Form1(SettingsStore &settings, Prompter &prompter, Automation::ApplicationFactory &factory,
        const QString &programFolder, std::function<int()> drawHomePageNumber,
        StartupHooks hooks = {}, QWidget *parent = nullptr);
    ~Form1() override;

    // The start-up sequence; run once before the window is first shown.
    void Form_Load();

    // The pointer state, and the cursor it shows. Busy marks a long operation in progress.
    void setPointer(Pointer pointer);
    Pointer pointer() const { return m_pointer; }
    // The hand over buttons; never replaces the busy pointer.
    void applyHandPointerRule();
    // The arrow elsewhere; never replaces the busy pointer.
    void applyDefaultPointerRule();
    // True once a hand cursor was loaded from the program folder.
    bool hasHandCursor() const { return m_handCursor.has_value(); }

    // The application title set at start-up: the caption of every message box that names no
    // title of its own.
    const QString &applicationTitle() const { return m_applicationTitle; }
    SettingsStore &settings() const { return m_settings; }
    Prompter &prompter() const { return m_prompter; }
    const QString &programFolder() const { return m_programFolder; }
    StartupHooks &startupHooks() { return m_hooks; }
    // True once the window was closed: the program is ending, and a long operation that lets
    // events run should stop at its next chance.
    bool isUnloaded() const { return m_unloaded; }

    // What the replace run reads, each time it needs it.
    int rowCount() const override;
    std::optional<QString> rowText(int row) const override;
    int selectedTab() const override;
    QString findText() const override;
    QString replaceText() const override;
    const SetsSource &sets() const override;
    // The sets list the sets tab edits: Combo1 and Combo2.
    SetsList &setsList() { return m_setsList; }
    bool matchCase() const override;
    MatchOptions matchOptions() const override;
    unsigned places() const override;
    bool programEnding() const override { return m_unloaded; }

    // What the replace run and the folder scan show on the window.
    void setProgressValue(int percent) override;
    void setProgressText(const QString &text) override;
    void setBusyPointer(bool busy) override;
    void processEvents() override;

    // The width of the file list's single column, 7000 twips.
    static constexpr int listColumnWidth = 467;
    // The window's size as designed, and the least it can be made; the file list takes any
    // room beyond it.
    static constexpr QSize designSize { 536, 546 };

    // A caption as shown, without the "&" that marks its shortcut letter.
    static QString shownCaption(const QString &caption);

    // The file list: one row per drawing, its text the full path.
    FileListModel *const files;
    QTreeView *const ListView1;
    QPushButton *const PushButton3; // Add Visio File(s)
    QPushButton *const PushButton6; // Add All Visio File(s) In Folder
    QPushButton *const PushButton2; // Clear List
    QPushButton *const PushButton8; // Load Sample/Example Files
    QGroupBox *const Frame1;
    QCheckBox *const Check2; // Match Case
    QCheckBox *const Check3; // Preview changes first
    QTabWidget *const TabControl1;
    // Tab "Find and replace": the single pair.
    QLabel *const Label1;
    QLineEdit *const Text1;
    QLabel *const Label2;
    QLineEdit *const Text2;
    // Tab "Multiple find and replace (sets)": the sets as two parallel lists.
    QLabel *const Label3;
    QComboBox *const Combo1;
    QLabel *const Label4;
    QComboBox *const Combo2;
    QPushButton *const PushButton1; // Add Set
    QPushButton *const PushButton10; // Load Sets
    QPushButton *const PushButton9; // Save Sets
    QPushButton *const PushButton4; // Remove Selected Set
    QPushButton *const PushButton5; // Clear Sets
    QPushButton *const PushButton7; // Start Replacing
    QProgressBar *const ProgressBar1;
    // "Options" in the Match Option frame: whole words, regular expressions and the places
    // searched, as brimwell-cli offers them.
    QToolButton *const OptionsButton;
    QMenu *const OptionsMenu;
    QAction *const WholeWordsAction;
    QAction *const RegexAction;
    QAction *const PreserveCaseAction;
    // One per place, in the order of MatchChoice::allPlaces().
    const std::vector<QAction *> PlaceActions;
    // Under the pair's fields: why the find or replace text cannot be used, the fault marked.
    QLabel *const PatternError;

    // The options as the menu holds them now.
    MatchOptions chosenMatchOptions() const;
    unsigned chosenPlaces() const;
    // What Start Replacing would refuse to run with: a find or replace text (of the pair or of
    // a set) that does not fit the options; none when all fit.
    std::optional<QString> patternError() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Esc during a run offers to stop it after the drawing being processed; during a preview,
    // to stop it and show what it gathered.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildLayout();
    // Places the controls for the window's present size.
    void placeControls();
    void setAccessibleNames();
    void connectHandlers();
    void centreOnScreen();
    void loadHandCursor();
    void restoreMatchCase();
    void restoreTabSelection();
    void restoreWindowSize();
    void storeWindowSize();
    // The controls that set what a run reads: the file list and its buttons, the Match Option
    // frame, and the tabs with everything on them.
    void setRunInputsEnabled(bool enabled);

    void Check2_Click();
    // The file list's commands and the events of ListView1 they answer.
    bool listViewEvent(QObject *watched, QEvent *event);
    int selectedListRow() const;
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton6_Click();
    void PushButton8_Click();
    void ListView1_KeyDown(QKeyEvent *event);
    void ListView1_DblClick();
    void ListView1_ItemClick(const QModelIndex &index);
    void ListView1_MouseDown();
    void ListView1_MouseMove(QMouseEvent *event);
    void ListView1_MouseUp();
    void ListView1_OLEDragOver(QDragMoveEvent *event);
    void ListView1_OLEDragDrop(QDropEvent *event);
    void addDroppedPaths(const QStringList &paths);
    void PushButton1_Click();
    void PushButton4_Click();
    void PushButton5_Click();
    void PushButton9_Click();
    void PushButton10_Click();
    void Combo1_Click();
    void Combo2_Click();
    void PushButton7_Click();
    void TabControl1_SelectedChanged(int index);
    // Ctrl+Z "Undo Last Run": names the last run of the journal, asks, and takes it back.
    void undoLastRun();
    void Form_Unload();
    // Asks "Stop after this drawing?" while a run is in progress; true on Yes.
    bool askToStopRun(const ReplaceRun &run);
    // Asks "Stop the preview?" while one is being gathered; true on Yes.
    bool askToStopPreview(const PreviewRun &preview);
    // The preview being gathered; null when none is.
    PreviewRun *previewInProgress() const;
    // The run going on, the one Start Replacing started or the one after a preview; null
    // when none is.
    ReplaceRun *runInProgress() const;
    // "Preview changes first": its box in the Match Option frame, its stored value, and the
    // run it puts before Start Replacing.
    void setUpPreviewChoice();
    void restorePreviewChoice();
    void Check3_Click();
    void startWithPreview();
    // The Options menu: its place in the frame, its stored values, the error shown under the
    // pair's fields, and the recent texts offered in the fields.
    void setUpOptions();
    void restoreOptions();
    void storeOptions();
    void showPatternError();
    void restoreRecentTexts();
    void rememberTexts();

    SettingsStore &m_settings;
    Prompter &m_prompter;
    Automation::ApplicationFactory &m_factory;
    QString m_programFolder;
    std::function<int()> m_drawHomePageNumber;
    StartupHooks m_hooks;
    QString m_applicationTitle;
    Pointer m_pointer = Pointer::Default;
    bool m_unloaded = false;
    std::optional<QCursor> m_handCursor;
    ComboSetsSource m_sets;
    ComboTextList m_findTexts;
    ComboTextList m_replaceTexts;
    SetsList m_setsList;
    SystemWaiter m_waiter;
    // Made at the first Start Replacing, once the application title is known; its run flag
    // turns away a click that arrives while a run lets events through.
    std::unique_ptr<ReplaceRun> m_replaceRun;
    std::unique_ptr<ListedDrawings> m_listedDrawings;
    std::unique_ptr<ReplaceRun> m_listedRun;
    // Set from a preview's start to the end of the run it leads to.
    bool m_previewing = false;
    // The preview being gathered, while it is.
    PreviewRun *m_previewRun = nullptr;
    // The window was closed during a run and the user agreed to stop it: the window goes
    // once the run has shown its result.
    bool m_closeWhenRunEnds = false;
    // What the run in progress (or the preview and the run after it) reads: the window's
    // inputs as they were when Start Replacing was clicked. Null when none is in progress.
    std::unique_ptr<FixedInputs> m_fixedInputs;
    // Set once the stored options are read: until then a change is not stored.
    bool m_optionsRestored = false;
    QStringList m_recentFinds;
    QStringList m_recentReplaces;
    QStringListModel *m_findCompletions = nullptr;
    QStringListModel *m_replaceCompletions = nullptr;
    // The row being moved by dragging inside the file list.
    RowMove m_rowMove { *files };
};
