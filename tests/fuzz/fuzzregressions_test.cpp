#include "fuzz/binarydrawingcheck.h"
#include "fuzz/drawingcheck.h"
#include "fuzz/mastershapescheck.h"
#include "fuzz/setsfilecheck.h"
#include "fuzz/textrewritecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

// Every input in tests/fuzz/inputs once made a fuzz target fail: a crash, a sanitizer report,
// or a check that did not hold. Each goes through the same check again, chosen by its
// extension: .vsdx and .vdx the drawing check, .vsd the binary drawing check, .text the text
// rewrite, .sets the sets file, .master the master summing-up.
TEST(FuzzRegressions, EveryInputPassesItsCheck)
{
    const QFileInfoList inputs
        = QDir(QStringLiteral(BRIMWELL_FUZZ_INPUTS)).entryInfoList(QDir::Files, QDir::Name);
    ASSERT_FALSE(inputs.isEmpty()) << "no inputs in " << BRIMWELL_FUZZ_INPUTS;
    for (const QFileInfo &input : inputs) {
        QFile file(input.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << input.filePath().toStdString();
        const QByteArray bytes = file.readAll();
        const QString extension = input.suffix();
        QString problem;
        if (extension == QLatin1String("vsdx") || extension == QLatin1String("vdx"))
            problem = checkDrawing(bytes, extension);
        else if (extension == QLatin1String("vsd"))
            problem = checkBinaryDrawing(bytes);
        else if (extension == QLatin1String("text"))
            problem = checkTextRewrite(bytes);
        else if (extension == QLatin1String("sets"))
            problem = checkSetsFile(bytes);
        else if (extension == QLatin1String("master"))
            problem = checkMasterShapes(bytes);
        else
            problem = QStringLiteral("no check reads files named .") + extension;
        EXPECT_TRUE(problem.isEmpty())
            << input.fileName().toStdString() << ": " << problem.toStdString();
    }
}
