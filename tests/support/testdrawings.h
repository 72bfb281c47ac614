#pragma once

#include <QString>
#include <QStringList>

#include <string>

// The drawings the tests run on: the project's own fixture drawings, and the corpus of real
// drawings that sits beside the project where it is checked out with it (a clone alone has
// none; the tests that need it skip).
namespace TestDrawings {

// The folder of the fixture drawings in the source tree.
QString fixtureFolder();
QString fixture(const QString &name);
// The names of every fixture drawing, in both formats, sorted.
QStringList fixtureNames();

QString corpusFolder();
QString corpusFile(const QString &name);
bool hasCorpus();
// The line a test that needs the corpus skips with when it is absent.
std::string corpusMissing();

// Copies a drawing to target, making folders on the way, and makes the copy writable by its
// owner, as checked-in and corpus files may be read-only. A failed copy fails the test.
QString copy(const QString &source, const QString &target);

} // namespace TestDrawings

// Skips the running test, with one line naming the folder, when the corpus is absent.
#define BRIMWELL_SKIP_WITHOUT_CORPUS()                                                             \
    if (!TestDrawings::hasCorpus())                                                                \
    GTEST_SKIP() << TestDrawings::corpusMissing()
