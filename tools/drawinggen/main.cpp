// drawinggen: writes the project's own drawings from their descriptions in code.

#include "tools/drawinggen/fixturedrawings.h"
#include "tools/drawinggen/generatedfiles.h"
#include "tools/drawinggen/sampledrawings.h"

#include <QDir>
#include <QSaveFile>

#include <cstdio>
#include <exception>
#include <functional>
#include <map>

namespace {

// The sets of drawings by the name given on the command line.
const std::map<QString, std::function<std::vector<DrawingGenerator::NamedDrawing>()>> sets = {
    { QStringLiteral("fixtures"), DrawingGenerator::fixtureDrawings },
    { QStringLiteral("samples"), DrawingGenerator::sampleDrawings },
};

int usage()
{
    std::fputs("usage: drawinggen SET FOLDER\n"
               "Writes each drawing of SET into FOLDER, as .vsdx, .vdx or both.\n"
               "SET: fixtures (the test drawings), samples (the examples beside the program)\n",
        stderr);
    // Exit status 2 marks a wrong command line. main returns 1 when it cannot make the folder,
    // write a file or build the drawings, and 0 when every file is written.
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3)
        return usage();
    // The set name must match a key of sets exactly, so any other spelling or case falls through
    // to the usage text.
    const auto set = sets.find(QString::fromLocal8Bit(argv[1]));
    if (set == sets.end())
        return usage();
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    // mkpath also succeeds when the folder already exists, so a rerun writes over the files of an
    // earlier run.
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "drawinggen: cannot make the folder %s\n", argv[2]);
        return 1;
    }
    try {
        // generatedFiles can throw: pageIdByName throws for an unknown back page name, and package
        // throws when libzip fails. The catch below reports the error and stops, keeping any files
        // already written.
        for (const DrawingGenerator::GeneratedFile &file :
            DrawingGenerator::generatedFiles(set->second())) {
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed write leaves any earlier file of that name as it was.
            QSaveFile out(folder.filePath(file.name));
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || out.write(file.bytes) != file.bytes.size() || !out.commit()) {
                std::fprintf(stderr, "drawinggen: cannot write %s\n",
                    qPrintable(QDir::toNativeSeparators(out.fileName())));
                return 1;
            }
            // Each written path goes to standard output, one per line, in the order generatedFiles
            // returns them.
            std::printf("%s\n", qPrintable(QDir::toNativeSeparators(out.fileName())));
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "drawinggen: %s\n", error.what());
        return 1;
    }
    return 0;
}
