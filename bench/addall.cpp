// "Add All Visio File(s) In Folder" over a fresh tree of drawings, clicked in the real window
// (offscreen): how long the whole command takes, and how long the window goes at most without
// handling its events, which is what the user feels as a frozen window.
#include "app/form1.h"
#include "core/prompter.h"
#include "core/settingsstore.h"
#include "engine/direct/directapplicationfactory.h"
#include "filelist/filelistmodel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Answers the command's two questions; the check finds nothing to ask about.
class BenchPrompter final : public Prompter
{
public:
    explicit BenchPrompter(QString folder)
        : m_folder(std::move(folder))
    { }

    MessageAnswer message(
        const QString &, const QString &text, MessageButtons, MessageIcon) override
    {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
        return MessageAnswer::No;
    }
    QString input(const QString &, const QString &, const QString &) override
    {
        return QStringLiteral("vsd");
    }
    QStringList openFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString browseFolder(const QString &, const QString &) override { return m_folder; }
    void showModal(QObject &) override { }
    void openExternal(const QString &) override { }

private:
    QString m_folder;
};

// folders top-level folders of subfolders each, every subfolder with perFolder drawings.
int makeTree(const QString &root, int folders, int subfolders, int perFolder)
{
    int files = 0;
    for (int f = 0; f < folders; ++f) {
        for (int s = 0; s < subfolders; ++s) {
            const QString folder = QStringLiteral("%1/site %2/area %3").arg(root).arg(f).arg(s);
            QDir().mkpath(folder);
            for (int i = 0; i < perFolder; ++i) {
                QFile file(QStringLiteral("%1/drawing %2.vsd")
                               .arg(folder)
                               .arg(i, 4, 10, QLatin1Char('0')));
                if (!file.open(QIODevice::WriteOnly))
                    return -1;
                ++files;
            }
        }
    }
    return files;
}

struct Measure
{
    double seconds = 0;
    int batches = 0;
    double longestGapMs = 0;
    double medianGapMs = 0;
    // From the last batch to the end of the command: the last folder and the extension check.
    double lastStretchMs = 0;
    int rows = 0;
};

// One click of the button; a zero timer fires once per batch of events the window handles.
Measure clickAddAll(Form1 &form)
{
    std::vector<double> gaps;
    QElapsedTimer sinceBatch;
    QTimer batch;
    batch.setInterval(0);
    QObject::connect(&batch, &QTimer::timeout, [&] {
        gaps.push_back(double(sinceBatch.nsecsElapsed()) / 1e6);
        sinceBatch.restart();
    });
    QElapsedTimer whole;
    whole.start();
    sinceBatch.start();
    batch.start();
    form.PushButton6->click();
    batch.stop();
    Measure measure;
    measure.seconds = double(whole.nsecsElapsed()) / 1e9;
    // The stretch from the last batch to the end of the command counts too.
    gaps.push_back(double(sinceBatch.nsecsElapsed()) / 1e6);
    measure.lastStretchMs = gaps.back();
    measure.batches = int(gaps.size()) - 1;
    measure.longestGapMs = *std::max_element(gaps.begin(), gaps.end());
    std::sort(gaps.begin(), gaps.end());
    measure.medianGapMs = gaps[gaps.size() / 2];
    measure.rows = form.files->count();
    return measure;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int folders = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int subfolders = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    const int perFolder = argc > 3 ? std::max(1, atoi(argv[3])) : 100;

    QTemporaryDir work;
    const QString root = work.filePath(QStringLiteral("drawings"));
    const int files = makeTree(root, folders, subfolders, perFolder);
    if (files < 0) {
        std::fprintf(stderr, "cannot write the tree in %s\n", qPrintable(work.path()));
        return 1;
    }

    SettingsStore settings(work.filePath(QStringLiteral("Halvery.ini")));
    BenchPrompter prompter(root);
    DirectApplicationFactory factory;
    StartupHooks hooks;
    hooks.checkVisioInstalled = [](Form1 &) {
    };
    Form1 form(
        settings, prompter, factory, QCoreApplication::applicationDirPath(), [] { return 50; },
        std::move(hooks));
    form.Form_Load();
    form.show();
    QApplication::processEvents();

    std::printf("tree: %d drawings in %d folders (%d with drawings, %d each)\n", files,
        1 + folders + folders * subfolders, folders * subfolders, perFolder);
    for (const char *label :
        { "Add All into an empty list", "Add All again (list already full)" }) {
        const Measure m = clickAddAll(form);
        std::printf("%-34s %5.2f s  %5d event batches  longest gap %5.1f ms  median %4.2f ms"
                    "  last %5.1f ms  rows %d\n",
            label, m.seconds, m.batches, m.longestGapMs, m.medianGapMs, m.lastStretchMs, m.rows);
    }
    return 0;
}
