#include "app/form1.h"

#include "app/changepreviewmodel.h"
#include "app/cursorfile.h"
#include "app/fixedinputs.h"
#include "app/homepage.h"
#include "app/listeddrawings.h"
#include "app/matchchoice.h"
#include "app/previewdialog.h"
#include "app/previewrun.h"
#include "app/replacerun.h"
#include "app/runundo.h"
#include "app/samplefiles.h"
#include "app/styling.h"
#include "core/apptitle.h"
#include "core/errorreport.h"
#include "core/failure.h"
#include "core/globals.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "core/settingsstore.h"
#include "engine/procedures/isinstalled.h"
#include "filelist/addfiles.h"
#include "filelist/filelistmodel.h"
#include "filelist/folderscan.h"
#include "filelist/listcommands.h"
#include "sets/form2.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

namespace {

const QString findLabelText = QStringLiteral(" Fi&nd what (exact case):");
const QString replaceLabelText = QStringLiteral(" Replace &with:");

template<typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *pushButton = named(new QPushButton(QString::fromLatin1(caption), parent), name);
    // Mouse moves without a pressed button reach it only with tracking on.
    pushButton->setMouseTracking(true);
    // Enter presses the button that has the focus, as Space does.
    pushButton->setAutoDefault(true);
    return pushButton;
}

// The main window speaks as a window ("frame" to screen readers), not as a plain panel.
QAccessibleInterface *mainWindowAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("Form1") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    return named(new QLabel(text, parent), name);
}

QAction *checkable(QMenu *menu, const QString &text)
{
    QAction *action = menu->addAction(text);
    action->setCheckable(true);
    return action;
}

std::vector<QAction *> placeActions(QMenu *menu)
{
    menu->addSection(QStringLiteral("Search in"));
    std::vector<QAction *> actions;
    for (const TextPlace place : MatchChoice::allPlaces()) {
        actions.push_back(checkable(menu, MatchChoice::placeLabel(place)));
        actions.back()->setObjectName(QStringLiteral("Place_") + textPlaceName(place));
    }
    return actions;
}

} // namespace

Form1::Form1(SettingsStore &settings, Prompter &prompter, Automation::ApplicationFactory &factory,
    const QString &programFolder, std::function<int()> drawHomePageNumber, StartupHooks hooks,
    QWidget *parent)
    : QWidget(parent)
    , files(new FileListModel(this))
    , ListView1(named(new QTreeView(this), "ListView1"))
    , PushButton3(button(this, "PushButton3", "&Add Visio File(s)"))
    , PushButton6(button(this, "PushButton6", "Add All Visio File(s) In &Folder"))
    , PushButton2(button(this, "PushButton2", "&Clear List"))
    , PushButton8(button(this, "PushButton8", "Load Sample/E&xample Files"))
    , Frame1(named(new QGroupBox(QStringLiteral("Match Option"), this), "Frame1"))
    , Check2(named(new QCheckBox(QStringLiteral("&Match Case"), Frame1), "Check2"))
    , Check3(named(new QCheckBox(QStringLiteral("&Preview changes first"), Frame1), "Check3"))
    , TabControl1(named(new QTabWidget(this), "TabControl1"))
    , Label1(label(this, "Label1", findLabelText))
    , Text1(named(new QLineEdit(this), "Text1"))
    , Label2(label(this, "Label2", replaceLabelText))
    , Text2(named(new QLineEdit(this), "Text2"))
    , Label3(label(this, "Label3", findLabelText))
    , Combo1(named(new QComboBox(this), "Combo1"))
    , Label4(label(this, "Label4", replaceLabelText))
    , Combo2(named(new QComboBox(this), "Combo2"))
    , PushButton1(button(this, "PushButton1", "A&dd Set"))
    , PushButton10(button(this, "PushButton10", "&Load Sets"))
    , PushButton9(button(this, "PushButton9", "Sa&ve Sets"))
    , PushButton4(button(this, "PushButton4", "&Remove Selected Set"))
    , PushButton5(button(this, "PushButton5", "Cl&ear Sets"))
    , PushButton7(button(this, "PushButton7", "&Start Replacing"))
    , ProgressBar1(named(new QProgressBar(this), "ProgressBar1"))
    , OptionsButton(named(new QToolButton(Frame1), "OptionsButton"))
    , OptionsMenu(named(new QMenu(OptionsButton), "OptionsMenu"))
    , WholeWordsAction(checkable(OptionsMenu, QStringLiteral("&Whole words")))
    , RegexAction(checkable(OptionsMenu, QStringLiteral("Regular e&xpressions")))
    , PreserveCaseAction(checkable(OptionsMenu, QStringLiteral("Preser&ve case")))
    , PlaceActions(placeActions(OptionsMenu))
    , PatternError(label(this, "PatternError", QString()))
    , m_settings(settings)
    , m_prompter(prompter)
    , m_factory(factory)
    , m_programFolder(programFolder)
    , m_drawHomePageNumber(std::move(drawHomePageNumber))
    , m_hooks(std::move(hooks))
    , m_applicationTitle(QString::fromLatin1(Main::productName))
    , m_sets(*Combo1, *Combo2)
    , m_findTexts(*Combo1)
    , m_replaceTexts(*Combo2)
    , m_setsList(m_findTexts, m_replaceTexts)
{
    if (!m_hooks.applySkin) {
        m_hooks.applySkin = [](Form1 &form) {
            Main::ApplySkin(form, form.m_programFolder);
        };
    }
    if (!m_hooks.recordSampleList) {
        m_hooks.recordSampleList = [](Form1 &form) {
            Main::RecordSampleList(
                form.m_programFolder, form.m_settings, [&form] { form.processEvents(); },
                Main::sampleCopyFolder(form.m_programFolder));
        };
    }
    if (!m_hooks.applyButtonFaceColours)
        m_hooks.applyButtonFaceColours = &Main::ApplyButtonFaceColours;
    if (!m_hooks.checkVisioInstalled) {
        m_hooks.checkVisioInstalled = [](Form1 &form) {
            IsInstalled::CheckVisioInstalled(
                form.m_factory, form.m_prompter, form.m_applicationTitle);
        };
    }
    setObjectName(QStringLiteral("Form1"));
    // Installing it again changes nothing.
    QAccessible::installFactory(&mainWindowAccessible);
    buildLayout();
    // The design's white; the skin, applied at start-up, may change it.
    Main::ApplyDesignColours(*this);
    setAccessibleNames();
    connectHandlers();
    setUpPreviewChoice();
    setUpOptions();
    centreOnScreen();
}

Form1::~Form1() = default;

QString Form1::shownCaption(const QString &caption)
{
    static const QRegularExpression marker(QStringLiteral("&(.)"));
    return QString(caption).replace(marker, QStringLiteral("\\1"));
}

void Form1::buildLayout()
{
    // A sizable border, never smaller than the design.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
        | Qt::WindowCloseButtonHint);
    setMinimumSize(designSize);
    resize(designSize);
    setFont(QFont(QStringLiteral("Arial"), 9));
    // The bare surface and the frame take part in the pointer rules.
    setMouseTracking(true);
    Frame1->setMouseTracking(true);

    ListView1->setModel(files);
    ListView1->setRootIsDecorated(false);
    // The column keeps its own width; the list does not stretch it to fill.
    ListView1->header()->setStretchLastSection(false);
    ListView1->setToolTip(QStringLiteral(
        "Drag and drop files here. Double-click item to remove it. Move | line to right and out "
        "of window to reveal full names."));
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are never dragged out of the list; it only takes drops of files.
    ListView1->setDragEnabled(false);
    ListView1->setAcceptDrops(true);
    ListView1->viewport()->setAcceptDrops(true);
    // Moves without a button reach the list's pointer rule only with tracking on.
    ListView1->viewport()->setMouseTracking(true);
    // A scan can add tens of thousands of rows; equal heights keep the layout cheap.
    ListView1->setUniformRowHeights(true);

    Check2->move(12, 22);
    Check2->resize(Check2->sizeHint().width(), 20);

    // The tabs' pages are laid out at the design's width.
    TabControl1->setGeometry(8, 278, 520, 210);
    auto *findPage = named(new QWidget, "TabPage1");
    auto *setsPage = named(new QWidget, "TabPage2");
    TabControl1->addTab(findPage, QStringLiteral("Find and replace"));
    TabControl1->addTab(setsPage, QStringLiteral("Multiple find and replace (sets)"));

    Label1->setParent(findPage);
    Label1->setGeometry(12, 10, 400, 16);
    Text1->setParent(findPage);
    Text1->setGeometry(12, 28, 488, 23);
    Label2->setParent(findPage);
    Label2->setGeometry(12, 62, 400, 16);
    Text2->setParent(findPage);
    Text2->setGeometry(12, 80, 488, 23);

    // The sets tab keeps the design's twips (divided by 15), which count from the tab
    // control's corner, header included; its page starts below the header, inside the frame.
    const QPoint setsOrigin(2, TabControl1->tabBar()->sizeHint().height());
    const auto placeOnSetsTab = [&](QWidget *control, int left, int top, int width, int height) {
        control->setParent(setsPage);
        control->setGeometry(QRect(QPoint(left, top) / 15 - setsOrigin, QSize(width, height) / 15));
    };
    placeOnSetsTab(Label3, 240, 495, 5415, 240);
    placeOnSetsTab(Combo1, 240, 810, 7320, 345);
    placeOnSetsTab(Label4, 240, 1350, 6015, 240);
    placeOnSetsTab(Combo2, 240, 1635, 7320, 345);
    placeOnSetsTab(PushButton1, 240, 2100, 3600, 405);
    placeOnSetsTab(PushButton10, 3960, 2100, 1740, 405);
    placeOnSetsTab(PushButton9, 5820, 2100, 1740, 405);
    placeOnSetsTab(PushButton4, 240, 2640, 3600, 405);
    placeOnSetsTab(PushButton5, 3960, 2640, 3600, 405);

    ProgressBar1->setRange(0, 100);
    // A reset bar shows no text at all; at 0 it shows its format.
    ProgressBar1->setValue(0);
    ProgressBar1->setFormat(QStringLiteral("Progress Bar"));
    ProgressBar1->setAlignment(Qt::AlignCenter);
    ProgressBar1->setTextVisible(true);

    Label1->setBuddy(Text1);
    Label2->setBuddy(Text2);
    Label3->setBuddy(Combo1);
    Label4->setBuddy(Combo2);

    setTabOrder(ListView1, PushButton3);
    setTabOrder(PushButton3, PushButton6);
    setTabOrder(PushButton6, PushButton2);
    setTabOrder(PushButton2, PushButton8);
    setTabOrder(PushButton8, Check2);
    setTabOrder(Check2, TabControl1);
    setTabOrder(TabControl1, Text1);
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Combo1);
    setTabOrder(Combo1, Combo2);
    setTabOrder(Combo2, PushButton1);
    setTabOrder(PushButton1, PushButton10);
    setTabOrder(PushButton10, PushButton4);
    setTabOrder(PushButton4, PushButton5);
    setTabOrder(PushButton5, PushButton9);
    setTabOrder(PushButton9, PushButton7);
    placeControls();
}

void Form1::placeControls()
{
    // The design's places at the design's size. Extra height goes to the file list and moves
    // everything below it down; extra width stretches the controls across the window, the two
    // columns of list buttons sharing it.
    const int grown = height() - designSize.height();
    const int width = this->width() - 16;
    const int half = (width - 8) / 2;
    ListView1->setGeometry(8, 8, width, 150 + grown);
    PushButton3->setGeometry(8, 164 + grown, half, 27);
    PushButton6->setGeometry(width + 8 - half, 164 + grown, half, 27);
    PushButton2->setGeometry(8, 195 + grown, half, 27);
    PushButton8->setGeometry(width + 8 - half, 195 + grown, half, 27);
    Frame1->setGeometry(8, 228 + grown, width, 46);
    OptionsButton->setGeometry(width - 98, 20, 90, 22);
    TabControl1->setGeometry(8, 278 + grown, width, 210);
    // The edit fields and the drop-downs take the tab's width; the buttons keep their places.
    for (QWidget *field : { static_cast<QWidget *>(Text1), static_cast<QWidget *>(Text2),
             static_cast<QWidget *>(Combo1), static_cast<QWidget *>(Combo2),
             static_cast<QWidget *>(PatternError) })
        field->resize(width - 32, field->height());
    PushButton7->setGeometry(8, 492 + grown, width, 27);
    ProgressBar1->setGeometry(8, 523 + grown, width, 20);
}

void Form1::resizeEvent(QResizeEvent *event)
{
    placeControls();
    QWidget::resizeEvent(event);
}

void Form1::setAccessibleNames()
{
    // Buttons, the frame, the box and the bar speak their captions; the edit fields and lists
    // speak the label above them. The file list has no label: its column header names it.
    const QList<QPushButton *> buttons = { PushButton1, PushButton2, PushButton3, PushButton4,
        PushButton5, PushButton6, PushButton7, PushButton8, PushButton9, PushButton10 };
    for (QPushButton *pushButton : buttons)
        pushButton->setAccessibleName(shownCaption(pushButton->text()));
    Frame1->setAccessibleName(Frame1->title());
    Check2->setAccessibleName(shownCaption(Check2->text()));
    for (QLabel *caption : { Label1, Label2, Label3, Label4 }) {
        caption->setAccessibleName(shownCaption(caption->text()).trimmed());
        caption->buddy()->setAccessibleName(shownCaption(caption->text()).trimmed());
    }
    ListView1->setAccessibleName(QStringLiteral("Visio File(s)"));
    ListView1->setAccessibleDescription(ListView1->toolTip());
    TabControl1->setAccessibleName(QStringLiteral("Find and replace mode"));
    for (int i = 0; i < TabControl1->count(); ++i)
        TabControl1->widget(i)->setAccessibleName(TabControl1->tabText(i));
    ProgressBar1->setAccessibleName(ProgressBar1->format());
}

void Form1::connectHandlers()
{
    // Stored on every change, however made: a click, the keyboard, or the program itself.
    connect(Check2, &QCheckBox::toggled, this, &Form1::Check2_Click);
    connect(PushButton7, &QPushButton::clicked, this, &Form1::PushButton7_Click);
    // Within the window, wherever the focus is; a text field takes Ctrl+Z for its own undo.
    auto *undoLast = new QAction(QStringLiteral("Undo Last Run"), this);
    undoLast->setObjectName(QStringLiteral("UndoLastRun"));
    undoLast->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undoLast->setShortcutContext(Qt::WindowShortcut);
    addAction(undoLast);
    connect(undoLast, &QAction::triggered, this, &Form1::undoLastRun);
    connect(PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(PushButton5, &QPushButton::clicked, this, &Form1::PushButton5_Click);
    connect(PushButton9, &QPushButton::clicked, this, &Form1::PushButton9_Click);
    connect(PushButton10, &QPushButton::clicked, this, &Form1::PushButton10_Click);
    // Only a selection the user makes is mirrored, so the mirrored one does not come back.
    connect(Combo1, &QComboBox::activated, this, &Form1::Combo1_Click);
    connect(Combo2, &QComboBox::activated, this, &Form1::Combo2_Click);
    connect(TabControl1, &QTabWidget::currentChanged, this, &Form1::TabControl1_SelectedChanged);
    for (QPushButton *pushButton : { PushButton1, PushButton2, PushButton3, PushButton4,
             PushButton5, PushButton6, PushButton7, PushButton8, PushButton9, PushButton10 })
        pushButton->installEventFilter(this);
    Frame1->installEventFilter(this);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(PushButton6, &QPushButton::clicked, this, &Form1::PushButton6_Click);
    connect(PushButton8, &QPushButton::clicked, this, &Form1::PushButton8_Click);
    // A press on a row is its click: the row must be known while the button is still held.
    connect(ListView1, &QTreeView::pressed, this, &Form1::ListView1_ItemClick);
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
}

void Form1::centreOnScreen()
{
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void Form1::Form_Load()
{
    ReportingProcedure p(m_prompter, QStringLiteral("Form1"), QStringLiteral("Form_Load"));
    p.step(100, [&] {
        if (m_hooks.applySkin)
            m_hooks.applySkin(*this);
    });
    p.step(102, [&] { loadHandCursor(); });
    p.step(104, [&] { Main::MaybeOpenHomePage(m_prompter, m_drawHomePageNumber); });
    p.step(106, [&] {
        if (Settings::sampleSnapshot.read(m_settings).isEmpty() && m_hooks.recordSampleList)
            m_hooks.recordSampleList(*this);
    });
    p.step(108, [&] { setWindowTitle(QString::fromLatin1(Main::productName)); });
    p.step(110, [&] { setWindowIcon(QIcon(QStringLiteral(":/brimwell.png"))); });
    p.step(112, [&] {
        m_applicationTitle = Main::applicationTitleFor(QString::fromLatin1(Main::productName));
    });
    p.step(114, [&] { files->setHeaderText(QStringLiteral(" Visio File(s)")); });
    p.step(116, [&] { ListView1->setColumnWidth(0, listColumnWidth); });
    p.step(118, [&] { restoreMatchCase(); });
    p.step(120, [&] { restoreTabSelection(); });
    p.step(122, [&] {
        if (m_hooks.checkVisioInstalled)
            m_hooks.checkVisioInstalled(*this);
    });
    p.step(124, [&] { restorePreviewChoice(); });
    p.step(126, [&] { restoreWindowSize(); });
    p.step(128, [&] { restoreOptions(); });
    p.step(130, [&] { restoreRecentTexts(); });
}

void Form1::loadHandCursor()
{
    const QString path = QDir(m_programFolder).filePath(QStringLiteral("HAND-M.CUR"));
    if (Globals::PathExists(path))
        m_handCursor = loadCursorFile(path);
}

void Form1::restoreMatchCase()
{
    const int value = Settings::matchCase.read(m_settings);
    if (value != 0 && value != 1)
        throw Failure(QStringLiteral("Invalid property value"));
    Check2->setChecked(value == 1);
}

void Form1::restoreTabSelection()
{
    const int index = Settings::selectedTab.read(m_settings);
    if (index < 0 || index >= TabControl1->count())
        throw Failure(QStringLiteral("Invalid property value"));
    TabControl1->setCurrentIndex(index);
}

void Form1::restoreWindowSize()
{
    // A size that cannot be read leaves the design's: it is only where the user last left
    // the window.
    QSize size;
    try {
        size = QSize(
            Settings::windowWidth.read(m_settings), Settings::windowHeight.read(m_settings));
    } catch (const Failure &) {
        return;
    }
    // Never smaller than the design, and never beyond the screen it opens on.
    size = size.expandedTo(designSize);
    if (const QScreen *screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size()).expandedTo(designSize);
    if (size == this->size())
        return;
    resize(size);
    centreOnScreen();
}

void Form1::storeWindowSize()
{
    const QSize size = isMaximized() || isFullScreen() ? normalGeometry().size() : this->size();
    try {
        Settings::windowWidth.write(m_settings, size.width());
        Settings::windowHeight.write(m_settings, size.height());
    } catch (...) { }
}

void Form1::setPointer(Pointer pointer)
{
    m_pointer = pointer;
    switch (pointer) {
    case Pointer::Busy:
        setCursor(Qt::WaitCursor);
        break;
    case Pointer::Custom:
        // Without a cursor file the custom pointer is the ordinary arrow.
        setCursor(m_handCursor ? *m_handCursor : QCursor(Qt::ArrowCursor));
        break;
    case Pointer::Default:
        unsetCursor();
        break;
    }
}

void Form1::applyHandPointerRule()
{
    if (m_pointer != Pointer::Busy && m_pointer != Pointer::Custom)
        setPointer(Pointer::Custom);
}

void Form1::applyDefaultPointerRule()
{
    if (m_pointer != Pointer::Busy && m_pointer != Pointer::Default)
        setPointer(Pointer::Default);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == ListView1 || watched == ListView1->viewport()) && listViewEvent(watched, event))
        return true;
    if (event->type() == QEvent::MouseMove) {
        if (watched == Frame1) {
            // Moves over the check box reach the frame too, but only its own surface counts.
            const auto *move = static_cast<QMouseEvent *>(event);
            if (!Frame1->childAt(move->position().toPoint()))
                applyDefaultPointerRule();
        } else if (qobject_cast<QPushButton *>(watched)) {
            applyHandPointerRule();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    // Moves over controls without a pointer rule of their own are passed up to the window;
    // only the bare surface counts.
    if (!childAt(event->position().toPoint()))
        applyDefaultPointerRule();
    QWidget::mouseMoveEvent(event);
}

bool Form1::listViewEvent(QObject *watched, QEvent *event)
{
    const bool onRows = watched == ListView1->viewport();
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == ListView1)
            ListView1_KeyDown(static_cast<QKeyEvent *>(event));
        return false;
    case QEvent::MouseButtonPress:
        if (onRows)
            ListView1_MouseDown();
        return false;
    case QEvent::MouseMove: {
        if (!onRows)
            return false;
        auto *move = static_cast<QMouseEvent *>(event);
        ListView1_MouseMove(move);
        // With a button held the move belongs to the row being dragged; the view's own drag
        // selection would fight it.
        return move->buttons() != Qt::NoButton;
    }
    case QEvent::MouseButtonRelease:
        if (onRows)
            ListView1_MouseUp();
        return false;
    case QEvent::MouseButtonDblClick:
        if (onRows)
            ListView1_DblClick();
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        ListView1_OLEDragOver(static_cast<QDragMoveEvent *>(event));
        return true;
    case QEvent::Drop:
        ListView1_OLEDragDrop(static_cast<QDropEvent *>(event));
        return true;
    default:
        return false;
    }
}

int Form1::selectedListRow() const
{
    const QModelIndexList selected = ListView1->selectionModel()->selectedRows();
    return selected.isEmpty() ? 0 : selected.first().row() + 1;
}

void Form1::PushButton2_Click()
{
    ListCommands::clearList(*files, m_pointer == Pointer::Busy, m_prompter);
}

void Form1::PushButton3_Click()
{
    AddFiles::addByDialog(*files, m_prompter, m_applicationTitle);
}

void Form1::PushButton6_Click()
{
    FolderScan::addAllInFolder(*files, m_prompter, m_settings, m_applicationTitle, *this);
}

void Form1::PushButton8_Click()
{
    ReportingProcedure p(m_prompter, QStringLiteral("Form1"), QStringLiteral("PushButton8_Click"));
    p.step(100, [&] {
        Main::LoadSampleFiles(*files, m_settings, m_prompter, m_applicationTitle, m_programFolder,
            [this] { processEvents(); });
    });
}

void Form1::ListView1_KeyDown(QKeyEvent *event)
{
    // Only Delete removes, whatever the shift state; Backspace and every other key do not.
    if (event->key() == Qt::Key_Delete)
        ListCommands::removeSelected(*files, selectedListRow(), m_pointer == Pointer::Busy);
}

void Form1::ListView1_DblClick()
{
    ListCommands::removeSelected(*files, selectedListRow(), m_pointer == Pointer::Busy);
}

void Form1::ListView1_ItemClick(const QModelIndex &index)
{
    m_rowMove.itemClick(index.row() + 1);
    // The drag pointer is the file beside the program; without a readable one the list keeps
    // the standard pointer.
    try {
        ListView1->setCursor(
            loadCursorFile(QDir(m_programFolder).filePath(QStringLiteral("drag.ico"))));
    } catch (const Failure &) {
        ListView1->unsetCursor();
    }
}

void Form1::ListView1_MouseDown()
{
    m_rowMove.mouseDown();
}

void Form1::ListView1_MouseMove(QMouseEvent *event)
{
    applyDefaultPointerRule();
    if (!m_rowMove.mouseIsDown())
        return;
    const QModelIndex under = ListView1->indexAt(event->position().toPoint());
    const RowMove::Outcome outcome = m_rowMove.mouseMove(
        under.isValid() ? under.row() + 1 : 0, qRound(event->globalPosition().y()));
    if (outcome.selectRow > 0)
        ListView1->setCurrentIndex(files->index(outcome.selectRow - 1));
    if (outcome.scrollToRow > 0)
        ListView1->scrollTo(files->index(outcome.scrollToRow - 1));
}

void Form1::ListView1_MouseUp()
{
    m_rowMove.mouseUp();
    ListView1->unsetCursor();
}

void Form1::ListView1_OLEDragOver(QDragMoveEvent *event)
{
    if (!AddFiles::offersFiles(*event->mimeData())) {
        event->ignore();
        return;
    }
    // Always a copy: a list of paths never takes the files away from the file manager.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void Form1::ListView1_OLEDragDrop(QDropEvent *event)
{
    const QStringList paths = AddFiles::droppedPaths(*event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The file manager waits for the drop to be answered; a folder's scan runs after that.
    QMetaObject::invokeMethod(
        this, [this, paths] { addDroppedPaths(paths); }, Qt::QueuedConnection);
}

void Form1::addDroppedPaths(const QStringList &paths)
{
    if (m_unloaded)
        return;
    try {
        AddFiles::addDropped(*files, paths, m_prompter, m_applicationTitle, *this);
    } catch (...) {
        // The drop has no error report of its own, and nothing may reach the event loop.
    }
}

void Form1::PushButton7_Click()
{
    // A pair that does not fit the options is refused before anything is read or run.
    if (!m_previewing && !runInProgress()) {
        if (const std::optional<QString> error = patternError()) {
            m_prompter.message(
                m_applicationTitle, *error, MessageButtons::Ok, MessageIcon::Warning);
            return;
        }
        rememberTexts();
    }
    if (!m_replaceRun) {
        m_replaceRun = std::make_unique<ReplaceRun>(
            *this, *this, m_factory, m_prompter, m_waiter, m_applicationTitle);
    }
    m_replaceRun->keepJournal(Journal::limitsFrom(m_settings), Journal::defaultFolder());
    // A run, or a preview and the run it leads to, end before another starts.
    if (m_previewing || runInProgress())
        return;
    // A close the user agreed to during the run takes effect once its result was shown.
    const auto closeAfter = qScopeGuard([this] {
        if (m_closeWhenRunEnds && !m_unloaded)
            close();
    });
    // What the run writes is what the window held now: its inputs are read once and their
    // controls are locked until the run (or the preview and its Apply) ends.
    m_fixedInputs = std::make_unique<FixedInputs>(*this);
    setRunInputsEnabled(false);
    const auto release = qScopeGuard([this] {
        setRunInputsEnabled(true);
        m_fixedInputs.reset();
    });
    if (Check3->isChecked() && rowCount() > 0) {
        startWithPreview();
        return;
    }
    m_replaceRun->start();
}

void Form1::setRunInputsEnabled(bool enabled)
{
    for (QWidget *control : { static_cast<QWidget *>(ListView1),
             static_cast<QWidget *>(PushButton3), static_cast<QWidget *>(PushButton6),
             static_cast<QWidget *>(PushButton2), static_cast<QWidget *>(PushButton8),
             static_cast<QWidget *>(Frame1), static_cast<QWidget *>(TabControl1) })
        control->setEnabled(enabled);
}

void Form1::setUpPreviewChoice()
{
    Check3->move(264, 22);
    Check3->resize(Check3->sizeHint().width(), 20);
    Check3->setAccessibleName(shownCaption(Check3->text()));
    setTabOrder(Check2, Check3);
    setTabOrder(Check3, TabControl1);
    connect(Check3, &QCheckBox::toggled, this, &Form1::Check3_Click);
}

void Form1::restorePreviewChoice()
{
    const int value = Settings::previewChanges.read(m_settings);
    if (value != 0 && value != 1)
        throw Failure(QStringLiteral("Invalid property value"));
    Check3->setChecked(value == 1);
}

void Form1::Check3_Click()
{
    try {
        Settings::previewChanges.write(m_settings, Check3->isChecked() ? 1 : 0);
    } catch (...) { }
}

void Form1::startWithPreview()
{
    m_previewing = true;
    const auto done = qScopeGuard([this] { m_previewing = false; });
    PreviewRun previewRun(*this, *this, m_factory, m_waiter);
    m_previewRun = &previewRun;
    std::optional<ChangePreview> preview = previewRun.collect();
    m_previewRun = nullptr;
    if (!preview || m_unloaded)
        return;
    ReportingProcedure p(m_prompter, QStringLiteral("Form1"), QStringLiteral("PushButton7_Click"));
    PreviewDialog dialog(std::move(*preview), m_applicationTitle, m_prompter, this);
    dialog.showMatching(MatchChoice::describe(matchOptions(), places()));
    if (!p.step(134, [&] { m_prompter.showModal(dialog); }) || !dialog.applied() || m_unloaded)
        return;
    // Exactly the drawings the user saw listed, through the run Start Replacing makes.
    // Kept as members so that Esc and closing the window reach it as they reach any run.
    m_listedRun.reset();
    m_listedDrawings = std::make_unique<ListedDrawings>(*this, dialog.drawings());
    m_listedRun = std::make_unique<ReplaceRun>(
        *m_listedDrawings, *this, m_factory, m_prompter, m_waiter, m_applicationTitle);
    m_listedRun->keepJournal(Journal::limitsFrom(m_settings), Journal::defaultFolder());
    m_listedRun->start(dialog.approvedRows(), dialog.model->preview().failures());
}

ReplaceRun *Form1::runInProgress() const
{
    for (ReplaceRun *run : { m_replaceRun.get(), m_listedRun.get() }) {
        if (run && run->isRunning())
            return run;
    }
    return nullptr;
}

void Form1::PushButton1_Click()
{
    m_setsList.addSet(m_prompter, m_applicationTitle);
}

void Form1::PushButton4_Click()
{
    m_setsList.removeSelectedSet(m_prompter);
}

void Form1::PushButton5_Click()
{
    m_setsList.clearSets(m_prompter);
}

void Form1::PushButton9_Click()
{
    m_setsList.saveSets(m_prompter, m_applicationTitle);
}

void Form1::PushButton10_Click()
{
    ReportingProcedure p(m_prompter, QStringLiteral("Form1"), QStringLiteral("PushButton10_Click"));
    p.step(100, [&] {
        Form2::Look look;
        look.windowIcon = windowIcon();
        // Looked for at each opening, as the dialog's own start-up does.
        look.handCursor = [folder = m_programFolder]() -> std::optional<QCursor> {
            const QString path = QDir(folder).filePath(QStringLiteral("HAND-M.CUR"));
            if (!Globals::PathExists(path))
                return std::nullopt;
            return loadCursorFile(path);
        };
        look.applyButtonFaceColours = m_hooks.applyButtonFaceColours;
        Form2 dialog(m_setsList, m_settings, m_prompter, m_applicationTitle, std::move(look), this);
        dialog.Form_Load();
        m_prompter.showModal(dialog);
    });
}

void Form1::Combo1_Click()
{
    SetsList::mirrorSelection(m_findTexts, m_replaceTexts);
}

void Form1::Combo2_Click()
{
    SetsList::mirrorSelection(m_replaceTexts, m_findTexts);
}

int Form1::rowCount() const
{
    return m_fixedInputs ? m_fixedInputs->rowCount() : files->count();
}

std::optional<QString> Form1::rowText(int row) const
{
    if (m_fixedInputs)
        return m_fixedInputs->rowText(row);
    if (row < 1 || row > files->count())
        return std::nullopt;
    return files->text(row);
}

int Form1::selectedTab() const
{
    return m_fixedInputs ? m_fixedInputs->selectedTab() : TabControl1->currentIndex();
}

QString Form1::findText() const
{
    return m_fixedInputs ? m_fixedInputs->findText() : Text1->text();
}

QString Form1::replaceText() const
{
    return m_fixedInputs ? m_fixedInputs->replaceText() : Text2->text();
}

const SetsSource &Form1::sets() const
{
    if (m_fixedInputs)
        return m_fixedInputs->sets();
    return m_sets;
}

bool Form1::matchCase() const
{
    return m_fixedInputs ? m_fixedInputs->matchCase() : Check2->isChecked();
}

MatchOptions Form1::matchOptions() const
{
    return m_fixedInputs ? m_fixedInputs->matchOptions() : chosenMatchOptions();
}

unsigned Form1::places() const
{
    return m_fixedInputs ? m_fixedInputs->places() : chosenPlaces();
}

MatchOptions Form1::chosenMatchOptions() const
{
    MatchOptions options;
    options.wholeWords = WholeWordsAction->isChecked();
    options.regex = RegexAction->isChecked();
    options.preserveCase = PreserveCaseAction->isChecked();
    return options;
}

unsigned Form1::chosenPlaces() const
{
    unsigned places = 0;
    for (size_t i = 0; i < PlaceActions.size(); ++i) {
        if (PlaceActions[i]->isChecked())
            places |= DocumentOptions::placeBit(MatchChoice::allPlaces()[i]);
    }
    return places;
}

std::optional<QString> Form1::patternError() const
{
    const MatchOptions options = chosenMatchOptions();
    if (TabControl1->currentIndex() == 0) {
        return pairError(QStringLiteral("The find text"), QStringLiteral("The replace text"),
            Text1->text(), Text2->text(), options);
    }
    for (int index = 0; index < m_sets.count(); ++index) {
        const std::optional<QString> find = m_sets.findText(index);
        const std::optional<QString> replace = m_sets.replaceText(index);
        if (!find)
            continue;
        if (std::optional<QString> error
            = pairError(QStringLiteral("The find text of set %1").arg(index + 1),
                QStringLiteral("The replace text of set %1").arg(index + 1), *find,
                replace.value_or(QString()), options))
            return error;
    }
    return std::nullopt;
}

void Form1::setUpOptions()
{
    OptionsButton->setText(QStringLiteral("&Options"));
    OptionsButton->setMenu(OptionsMenu);
    OptionsButton->setPopupMode(QToolButton::InstantPopup);
    OptionsButton->setAccessibleName(shownCaption(OptionsButton->text()));
    WholeWordsAction->setObjectName(QStringLiteral("WholeWordsAction"));
    RegexAction->setObjectName(QStringLiteral("RegexAction"));
    PreserveCaseAction->setObjectName(QStringLiteral("PreserveCaseAction"));
    PreserveCaseAction->setToolTip(QStringLiteral(
        "A match in upper case gets the replacement in upper case, one in lower case gets it in "
        "lower case, a capitalised one gets it capitalised; any other, as typed."));
    PlaceActions.front()->setChecked(true);
    setTabOrder(Check3, OptionsButton);
    setTabOrder(OptionsButton, TabControl1);

    // Under the pair's fields, in a fixed font so that the mark stands under its character.
    PatternError->setParent(Text1->parentWidget());
    PatternError->setGeometry(12, 110, 488, 64);
    PatternError->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    PatternError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PatternError->setTextFormat(Qt::PlainText);
    PatternError->setWordWrap(true);
    PatternError->setVisible(false);
    PatternError->setAccessibleName(QStringLiteral("Find or replace text not usable"));
    OptionsMenu->setAccessibleName(shownCaption(OptionsButton->text()));

    for (QAction *action : OptionsMenu->actions())
        connect(action, &QAction::toggled, this, &Form1::storeOptions);
    connect(Text1, &QLineEdit::textChanged, this, &Form1::showPatternError);
    connect(Text2, &QLineEdit::textChanged, this, &Form1::showPatternError);

    m_findCompletions = new QStringListModel(this);
    m_replaceCompletions = new QStringListModel(this);
    for (const auto &[field, completions] :
        { std::pair(Text1, m_findCompletions), std::pair(Text2, m_replaceCompletions) }) {
        auto *completer = new QCompleter(completions, field);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        field->setCompleter(completer);
    }
    storeOptions();
}

void Form1::storeOptions()
{
    // Some place is always searched: the last one stays ticked.
    if (chosenPlaces() == 0) {
        const QSignalBlocker blocker(PlaceActions.front());
        PlaceActions.front()->setChecked(true);
    }
    const QString described = MatchChoice::describe(chosenMatchOptions(), chosenPlaces());
    OptionsButton->setToolTip(
        described.isEmpty() ? QStringLiteral("Matching plain text, in shape text.") : described);
    showPatternError();
    if (!m_optionsRestored)
        return;
    // Like Match Case, a preference that cannot be stored is simply not stored.
    try {
        Settings::wholeWords.write(m_settings, WholeWordsAction->isChecked() ? 1 : 0);
        Settings::regularExpressions.write(m_settings, RegexAction->isChecked() ? 1 : 0);
        Settings::preserveCase.write(m_settings, PreserveCaseAction->isChecked() ? 1 : 0);
        Settings::searchPlaces.write(m_settings, MatchChoice::placesText(chosenPlaces()));
    } catch (...) { }
}

void Form1::restoreOptions()
{
    const int wholeWords = Settings::wholeWords.read(m_settings);
    const int regex = Settings::regularExpressions.read(m_settings);
    const int preserveCase = Settings::preserveCase.read(m_settings);
    const unsigned places = MatchChoice::placesFromText(Settings::searchPlaces.read(m_settings));
    if (wholeWords < 0 || wholeWords > 1 || regex < 0 || regex > 1 || preserveCase < 0
        || preserveCase > 1)
        throw Failure(QStringLiteral("Invalid property value"));
    WholeWordsAction->setChecked(wholeWords == 1);
    RegexAction->setChecked(regex == 1);
    PreserveCaseAction->setChecked(preserveCase == 1);
    for (size_t i = 0; i < PlaceActions.size(); ++i) {
        PlaceActions[i]->setChecked(
            places & DocumentOptions::placeBit(MatchChoice::allPlaces()[i]));
    }
    m_optionsRestored = true;
    storeOptions();
}

void Form1::showPatternError()
{
    // Only the pair's fields are on show here; the sets are checked when a run starts.
    const std::optional<QString> error = pairError(QStringLiteral("The find text"),
        QStringLiteral("The replace text"), Text1->text(), Text2->text(), chosenMatchOptions());
    PatternError->setText(error.value_or(QString()));
    PatternError->setAccessibleDescription(error.value_or(QString()));
    PatternError->setVisible(error.has_value());
}

void Form1::restoreRecentTexts()
{
    m_recentFinds = MatchChoice::recentFromText(Settings::recentFindTexts.read(m_settings));
    m_recentReplaces = MatchChoice::recentFromText(Settings::recentReplaceTexts.read(m_settings));
    m_findCompletions->setStringList(m_recentFinds);
    m_replaceCompletions->setStringList(m_recentReplaces);
}

void Form1::rememberTexts()
{
    if (TabControl1->currentIndex() != 0)
        return;
    m_recentFinds = MatchChoice::remembered(m_recentFinds, Text1->text());
    m_recentReplaces = MatchChoice::remembered(m_recentReplaces, Text2->text());
    m_findCompletions->setStringList(m_recentFinds);
    m_replaceCompletions->setStringList(m_recentReplaces);
    try {
        Settings::recentFindTexts.write(m_settings, MatchChoice::recentText(m_recentFinds));
        Settings::recentReplaceTexts.write(m_settings, MatchChoice::recentText(m_recentReplaces));
    } catch (...) { }
}

void Form1::setProgressValue(int percent)
{
    ProgressBar1->setValue(percent);
}

void Form1::setProgressText(const QString &text)
{
    ProgressBar1->setFormat(text);
}

void Form1::setBusyPointer(bool busy)
{
    setPointer(busy ? Pointer::Busy : Pointer::Default);
}

void Form1::processEvents()
{
    QCoreApplication::processEvents();
}

void Form1::Check2_Click()
{
    // No error report here, and no exception may reach the event loop: a preference that
    // cannot be stored is simply not stored.
    try {
        Settings::matchCase.write(m_settings, Check2->isChecked() ? 1 : 0);
    } catch (...) { }
}

void Form1::TabControl1_SelectedChanged(int index)
{
    try {
        Settings::selectedTab.write(m_settings, index);
    } catch (...) { }
}

void Form1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (ReplaceRun *run = runInProgress()) {
            event->accept();
            if (askToStopRun(*run))
                run->requestStop();
            return;
        }
        if (PreviewRun *preview = previewInProgress()) {
            event->accept();
            if (askToStopPreview(*preview))
                preview->requestStop();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

PreviewRun *Form1::previewInProgress() const
{
    return m_previewRun && m_previewRun->isRunning() ? m_previewRun : nullptr;
}

bool Form1::askToStopPreview(const PreviewRun &preview)
{
    if (preview.stopRequested())
        return true;
    return m_prompter.message(m_applicationTitle, QStringLiteral("Stop the preview?"),
               MessageButtons::YesNo, MessageIcon::None)
        == MessageAnswer::Yes;
}

void Form1::undoLastRun()
{
    // Not while a run or a preview may still change the drawings.
    if (m_unloaded || m_previewing || runInProgress())
        return;
    setRunInputsEnabled(false);
    const auto release = qScopeGuard([this] { setRunInputsEnabled(true); });
    RunUndo::undoLast(m_prompter, *this, m_applicationTitle, Journal::defaultFolder());
}

bool Form1::askToStopRun(const ReplaceRun &run)
{
    // Asked once: a stop already agreed to stands.
    if (run.stopRequested())
        return true;
    return m_prompter.message(m_applicationTitle, QStringLiteral("Stop after this drawing?"),
               MessageButtons::YesNo, MessageIcon::None)
        == MessageAnswer::Yes;
}

void Form1::closeEvent(QCloseEvent *event)
{
    // The run goes on unless the user agrees to stop it; the drawing being processed is
    // finished either way, and the run's result is shown before the window goes, so that the
    // user knows which drawings were done.
    if (ReplaceRun *run = runInProgress(); run && !m_unloaded) {
        event->ignore();
        if (askToStopRun(*run)) {
            run->requestStop();
            m_closeWhenRunEnds = true;
        }
        return;
    }
    // A preview has written nothing: once the user agrees, it ends with the window.
    if (PreviewRun *preview = previewInProgress(); preview && !m_unloaded) {
        if (!askToStopPreview(*preview)) {
            event->ignore();
            return;
        }
        preview->requestStop();
    }
    storeWindowSize();
    Form_Unload();
    QWidget::closeEvent(event);
}

void Form1::Form_Unload()
{
    // Closing the main window ends the program: every other window goes with it.
    m_unloaded = true;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window != this && window->isVisible())
            window->close();
    }
    QCoreApplication::exit(0);
}
