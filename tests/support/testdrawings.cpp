/*
 * Finds the fixture and corpus drawings in folders fixed when the tests are built, and copies
 * drawings to where a test may change them. A missing corpus is reported through hasCorpus rather
 * than as an error, so tests can skip.
 */
#include "testdrawings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace TestDrawings {

QString fixtureFolder()
{
    return QStringLiteral(BRIMWELL_FIXTURE_DIR);
}

QString fixture(const QString &name)
{
    return QDir(fixtureFolder()).filePath(name);
}

QStringList fixtureNames()
{
    // Only files ending in .vsdx or .vdx, sorted by name; a missing folder gives an empty list.
    return QDir(fixtureFolder())
        .entryList({ QStringLiteral("*.vsdx"), QStringLiteral("*.vdx") }, QDir::Files, QDir::Name);
}

QString corpusFolder()
{
    return QStringLiteral(BRIMWELL_CORPUS_DIR);
}

QString corpusFile(const QString &name)
{
    return QDir(corpusFolder()).filePath(name);
}

bool hasCorpus()
{
    return QFileInfo(corpusFolder()).isDir();
}

std::string corpusMissing()
{
    return "the drawing corpus folder " + corpusFolder().toStdString()
        + " was not found: tests on the corpus are skipped";
}

QString copy(const QString &source, const QString &target)
{
    QDir().mkpath(QFileInfo(target).path());
    // QFile::copy does not overwrite, so copying onto an existing target fails the test.
    EXPECT_TRUE(QFile::copy(source, target)) << source.toStdString();
    // Runs even after a failed copy.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    return target;
}

} // namespace TestDrawings
