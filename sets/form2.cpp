#include "sets/form2.h"

#include "core/errorreport.h"
#include "core/settings.h"
#include "sets/loadsets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

template<typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *pushButton = named(new QPushButton(QString::fromLatin1(caption), parent), name);
    // Enter in a field does not press a button: the dialog has no default button.
    pushButton->setAutoDefault(false);
    return pushButton;
}

} // namespace

Form2::Form2(SetsList &sets, SettingsStore &settings, Prompter &prompter, QString applicationTitle,
    Look look, QWidget *parent)
    : QDialog(parent)
    , Label1 { named(new QLabel(QStringLiteral("File To Load:"), this), "Label1(0)"),
        named(new QLabel(QStringLiteral("Separator:"), this), "Label1(1)") }
    , Text1(named(new QLineEdit(this), "Text1"))
    , PushButton16(button(this, "PushButton16", "..."))
    , Text2(named(new QLineEdit(this), "Text2"))
    , PushButton3(button(this, "PushButton3", "?"))
    , PushButton1(button(this, "PushButton1", "Load"))
    , PushButton2(button(this, "PushButton2", "Cancel"))
    , m_sets(sets)
    , m_settings(settings)
    , m_prompter(prompter)
    , m_applicationTitle(std::move(applicationTitle))
    , m_look(std::move(look))
{
    setObjectName(QStringLiteral("Form2"));
    buildLayout();
    connectHandlers();
}

Form2::~Form2() = default;

void Form2::buildLayout()
{
    setWindowTitle(QStringLiteral("Load Sets"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // 8040 by 1620 twips; every position below is the design's twips divided by 15.
    setFixedSize(536, 108);
    QFont text(QStringLiteral("Arial"));
    text.setPointSizeF(9);
    text.setBold(true);
    setFont(text);
    QFont buttons = text;
    buttons.setPointSizeF(11.25);

    Label1[0]->setGeometry(8, 12, 70, 17);
    Text1->setGeometry(88, 8, 392, 23);
    PushButton16->setGeometry(488, 8, 40, 23);
    Label1[1]->setGeometry(8, 44, 60, 17);
    Text2->setGeometry(88, 40, 392, 23);
    PushButton3->setGeometry(488, 40, 40, 23);
    PushButton1->setGeometry(8, 72, 256, 28);
    PushButton2->setGeometry(272, 72, 256, 28);
    for (QPushButton *pushButton : { PushButton16, PushButton3, PushButton1, PushButton2 })
        pushButton->setFont(buttons);

    Label1[0]->setBuddy(Text1);
    Label1[1]->setBuddy(Text2);
    // A caption wider than its design width here (fonts measure differently) may take the room
    // up to its field rather than lose its last letters.
    for (QLabel *caption : Label1) {
        const int room = caption->buddy()->x() - 4 - caption->x();
        caption->resize(
            std::max(caption->width(), std::min(caption->sizeHint().width(), room)), 17);
    }
    for (QLabel *caption : Label1) {
        caption->setAccessibleName(caption->text().chopped(1));
        caption->buddy()->setAccessibleName(caption->text().chopped(1));
    }
    PushButton16->setAccessibleName(QStringLiteral("Browse for the file to load"));
    PushButton3->setAccessibleName(QStringLiteral("Separator help"));
    PushButton1->setAccessibleName(PushButton1->text());
    PushButton2->setAccessibleName(PushButton2->text());

    setTabOrder(Text1, Text2);
    setTabOrder(Text2, PushButton1);
    setTabOrder(PushButton1, PushButton2);
    setTabOrder(PushButton2, PushButton16);
    setTabOrder(PushButton16, PushButton3);
    Text1->setFocus();
}

void Form2::connectHandlers()
{
    connect(Text2, &QLineEdit::textChanged, this, &Form2::Text2_Change);
    connect(PushButton16, &QPushButton::clicked, this, &Form2::PushButton16_Click);
    connect(PushButton3, &QPushButton::clicked, this, &Form2::PushButton3_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form2::PushButton2_Click);
    connect(PushButton1, &QPushButton::clicked, this, &Form2::PushButton1_Click);
    for (QPushButton *pushButton : { PushButton16, PushButton3, PushButton1, PushButton2 })
        pushButton->installEventFilter(this);
}

void Form2::Form_Load()
{
    ReportingProcedure p(m_prompter, QStringLiteral("Form2"), QStringLiteral("Form_Load"));
    // The colours of the styling; without it the dialog keeps the platform's own.
    p.step(100, [&] {
        if (m_look.applyButtonFaceColours)
            m_look.applyButtonFaceColours(*this);
    });
    p.step(102, [&] { setWindowIcon(m_look.windowIcon); });
    p.step(104, [&] {
        const std::optional<QCursor> hand = m_look.handCursor ? m_look.handCursor() : std::nullopt;
        if (hand) {
            for (QPushButton *pushButton : { PushButton16, PushButton3, PushButton1, PushButton2 })
                pushButton->setCursor(*hand);
        }
    });
    p.step(106, [&] { Text2->setText(Settings::loadSetsSeparator.read(m_settings)); });
}

bool Form2::eventFilter(QObject *watched, QEvent *event)
{
    // Only the button with the focus takes Enter: none is the dialog's default button (an
    // auto-default one would become it), so that Enter in a field presses nothing.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *pushButton = qobject_cast<QPushButton *>(watched);
        if (pushButton && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            pushButton->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Form2::Text2_Change()
{
    // No error report here, and no exception may reach the event loop: a separator that
    // cannot be stored is simply not stored.
    try {
        Settings::loadSetsSeparator.write(m_settings, Text2->text());
    } catch (...) { }
}

void Form2::PushButton16_Click()
{
    const QString path = LoadSets::browse(m_prompter);
    if (!path.isEmpty())
        Text1->setText(path);
}

void Form2::PushButton3_Click()
{
    LoadSets::showSeparatorHelp(m_prompter, m_applicationTitle);
}

void Form2::PushButton2_Click()
{
    close();
}

void Form2::PushButton1_Click()
{
    if (LoadSets::load(m_sets, Text1->text(), Text2->text(), m_prompter, m_applicationTitle))
        close();
}
