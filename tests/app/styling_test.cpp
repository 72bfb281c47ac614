// The look of the windows: the design's white without the skin, the palette's button colour
// with it (following a change of the palette), the skin's own theme, the Load Sets dialog's
// colours, and a skin that cannot be read.
#include "form1test.h"

#include "app/styling.h"
#include "sets/form2.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <map>

namespace {

// The colour that covers most of what the widget shows: its background, for a control whose
// text or frame takes a small part of it.
QColor shownColour(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb most = 0;
    int mostCount = 0;
    for (const auto &[colour, count] : counts) {
        if (count > mostCount) {
            most = colour;
            mostCount = count;
        }
    }
    return QColor(most);
}

// The window's bare surface: the margin left of the controls, half way down.
QColor surfaceColour(QWidget &window)
{
    return window.grab().toImage().pixelColor(3, window.height() / 2);
}

// The colour of a frame's surface: its top corner away from the title, above the frame line;
// inside the line the style shades it.
QColor frameSurfaceColour(QWidget *frame)
{
    return frame->grab().toImage().pixelColor(frame->width() - 3, 1);
}

// The colour each plain control of the main window shows, by name.
std::map<std::string, std::string> plainColours(Form1 &form)
{
    std::map<std::string, std::string> colours
        = { { "Form1", surfaceColour(form).name().toStdString() },
              { "Frame1", frameSurfaceColour(form.Frame1).name().toStdString() } };
    for (QWidget *control : std::initializer_list<QWidget *> {
             form.Check2, form.Label1, form.Label2, form.Label3, form.Label4 })
        colours[control->objectName().toStdString()] = shownColour(control).name().toStdString();
    return colours;
}

std::map<std::string, std::string> allIn(const QColor &colour)
{
    const std::string name = colour.name().toStdString();
    return { { "Form1", name }, { "Frame1", name }, { "Check2", name }, { "Label1", name },
        { "Label2", name }, { "Label3", name }, { "Label4", name } };
}

// Sets the application palette for one test and puts the old one back after it.
class PaletteChange
{
public:
    PaletteChange()
        : m_saved(QApplication::palette())
    { }
    ~PaletteChange() { QApplication::setPalette(m_saved); }

    // A button colour unlike the window's, so that a control that kept its own colour shows.
    void setButtonColour(const QColor &colour)
    {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Button, colour);
        QApplication::setPalette(palette);
        // The change reaches the widgets as posted events.
        QApplication::processEvents();
    }

private:
    QPalette m_saved;
};

const QColor green(0xd0, 0xe8, 0xc8);
const QColor sand(0xe8, 0xdc, 0xc0);

class StylingTest : public Form1Test
{
protected:
    void installSkin()
    {
        ASSERT_TRUE(QDir(programFolder()).mkpath(QStringLiteral("x")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(BRIMWELL_RESOURCES_DIR "/x/o.cjs"),
            QDir(programFolder()).filePath(QStringLiteral("x/o.cjs"))));
    }

    void writeSkin(const QByteArray &bytes)
    {
        ASSERT_TRUE(QDir(programFolder()).mkpath(QStringLiteral("x")));
        QFile file(QDir(programFolder()).filePath(QStringLiteral("x/o.cjs")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Opens "Load Sets" and hands the dialog to the check, then closes it.
    void inLoadSets(const std::function<void(Form2 &)> &check)
    {
        m_prompter.answerModal([&](QObject &window) {
            auto *dialog = qobject_cast<Form2 *>(&window);
            ASSERT_NE(dialog, nullptr);
            check(*dialog);
            dialog->close();
        });
        QTest::mouseClick(m_form->PushButton10, Qt::LeftButton);
    }

    PaletteChange m_palette;
};

TEST_F(StylingTest, WithoutTheSkinTheWindowAndItsPlainControlsAreWhite)
{
    m_palette.setButtonColour(green);
    Form1 &form = start();
    EXPECT_EQ(plainColours(form), allIn(Qt::white));
    EXPECT_EQ(form.styleSheet(), QString());
    // Buttons keep the style's own face.
    EXPECT_NE(shownColour(form.PushButton7).name(), QColor(Qt::white).name());
    EXPECT_EQ(m_prompter.messageTexts(), QStringList());
}

TEST_F(StylingTest, WithTheSkinTheyTakeTheButtonColourAndFollowItsChanges)
{
    installSkin();
    m_palette.setButtonColour(green);
    Form1 &form = start();
    EXPECT_EQ(plainColours(form), allIn(green));

    m_palette.setButtonColour(sand);
    EXPECT_EQ(plainColours(form), allIn(sand));
    EXPECT_EQ(m_prompter.messageTexts(), QStringList());
}

TEST_F(StylingTest, TheSkinThemesTheWindowsButtonsTabsAndProgressBar)
{
    installSkin();
    Form1 &form = start();
    EXPECT_FALSE(form.styleSheet().isEmpty());
    // The skin's blue on the buttons, with white captions.
    const QColor face
        = form.PushButton7->grab().toImage().pixelColor(4, form.PushButton7->height() / 2);
    EXPECT_LT(face.red(), 0x60) << face.name().toStdString();
    EXPECT_GT(face.blue(), 0x90) << face.name().toStdString();
    EXPECT_EQ(form.PushButton7->palette().color(QPalette::ButtonText), QColor(Qt::white));
}

TEST_F(StylingTest, TheLoadSetsDialogTakesTheButtonColourWithAndWithoutTheSkin)
{
    m_palette.setButtonColour(green);
    for (const bool skin : { false, true }) {
        SCOPED_TRACE(skin ? "with the skin" : "without the skin");
        if (skin)
            installSkin();
        start();
        int opened = 0;
        inLoadSets([&](Form2 &dialog) {
            ++opened;
            EXPECT_EQ(surfaceColour(dialog).name(), green.name());
            EXPECT_EQ(shownColour(dialog.Label1[0]).name(), green.name());
            EXPECT_EQ(shownColour(dialog.Label1[1]).name(), green.name());
        });
        EXPECT_EQ(opened, 1);
    }
    EXPECT_EQ(m_prompter.messageTexts(), QStringList());
}

TEST_F(StylingTest, ASkinThatCannotBeReadIsReportedAndStartUpGoesOn)
{
    struct Case
    {
        const char *name;
        std::function<void()> make;
        QString description;
    };
    const std::vector<Case> cases = {
        { "a folder in the skin's place",
            [this] { ASSERT_TRUE(QDir(programFolder()).mkpath(QStringLiteral("x/o.cjs"))); },
            QStringLiteral("Cannot read the skin file %1") },
        { "a file that is not text",
            [this] {
                writeSkin(QByteArray("QPushButton { color: red; }") + QByteArray("\0\xff\xfe", 3));
            },
            QStringLiteral("The skin file %1 is not a style sheet") },
    };
    m_palette.setButtonColour(green);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QDir(programFolder()).filePath(QStringLiteral("x"))).removeRecursively();
        c.make();
        m_prompter.clear();
        m_prompter.acknowledgeNotices();
        Form1 &form = start();
        const QString skin = QDir(programFolder()).filePath(QStringLiteral("x/o.cjs"));
        EXPECT_EQ(m_prompter.messageTexts(),
            QStringList({ startupReportText(c.description.arg(skin), 100) }));
        // The colours came before the skin, and stay; the theme does not come.
        EXPECT_EQ(plainColours(form), allIn(green));
        EXPECT_EQ(form.styleSheet(), QString());
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Brimwell"));
        EXPECT_TRUE(form.isVisible());
    }
}

// The colour rules on a window of plain widgets, without the main window.
TEST(ButtonFaceColours, ReachThePlainControlsOfTheWindowOnly)
{
    QWidget window;
    auto *frame = new QGroupBox(QStringLiteral("Frame"), &window);
    auto *option = new QRadioButton(QStringLiteral("Option"), frame);
    auto *check = new QCheckBox(QStringLiteral("Check"), frame);
    auto *label = new QLabel(QStringLiteral("Label"), &window);
    auto *button = new QPushButton(QStringLiteral("Button"), &window);
    auto *edit = new QLineEdit(&window);
    auto *dialog = new QDialog(&window);
    auto *dialogLabel = new QLabel(QStringLiteral("In the dialog"), dialog);

    const auto roles = [](QWidget *widget) {
        return std::make_pair(widget->backgroundRole(), widget->autoFillBackground());
    };
    const auto before = [&] {
        return std::vector { roles(button), roles(edit), roles(dialog), roles(dialogLabel) };
    };
    const auto untouched = before();

    Main::ApplyButtonFaceColours(window);
    for (QWidget *plain :
        std::initializer_list<QWidget *> { &window, frame, option, check, label }) {
        EXPECT_EQ(plain->backgroundRole(), QPalette::Button) << plain->metaObject()->className();
        EXPECT_TRUE(plain->autoFillBackground()) << plain->metaObject()->className();
    }
    EXPECT_EQ(before(), untouched);

    Main::ApplyDesignColours(window);
    for (QWidget *plain : std::initializer_list<QWidget *> { &window, frame, option, check, label })
        EXPECT_EQ(plain->backgroundRole(), QPalette::Base) << plain->metaObject()->className();
    EXPECT_EQ(before(), untouched);
}

TEST(ApplySkin, WithoutASkinFileChangesNothing)
{
    QTemporaryDir program;
    QWidget window;
    auto *label = new QLabel(QStringLiteral("Label"), &window);
    Main::ApplyDesignColours(window);
    Main::ApplySkin(window, program.path());
    EXPECT_EQ(label->backgroundRole(), QPalette::Base);
    EXPECT_EQ(window.styleSheet(), QString());
}

} // namespace
