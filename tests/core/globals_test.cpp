/*
 * Checks that PathExists is true for an existing file or folder. It is false, without throwing,
 * for a missing path, an empty string, a symbolic link whose target is gone, and a path that
 * treats a plain file as a folder.
 */
#include "core/globals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PathExists, IsTrueForFilesAndFoldersWhoseTimeCanBeRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("HAND-M.CUR"));
    QFile created(file);
    ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    created.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Samples")));

    EXPECT_TRUE(Globals::PathExists(file));
    EXPECT_TRUE(Globals::PathExists(dir.filePath(QStringLiteral("Samples"))));
    EXPECT_TRUE(Globals::PathExists(dir.path()));
}

TEST(PathExists, IsFalseOnEveryFailureWithoutComplaint)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain.txt"));
    QFile created(file);
    ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    created.close();
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    // QFile::link makes a symbolic link to a name that was never created, so following the link
    // fails.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), dangling));

    EXPECT_FALSE(Globals::PathExists(dir.filePath(QStringLiteral("missing.cur"))));
    EXPECT_FALSE(Globals::PathExists(QString()));
    EXPECT_FALSE(Globals::PathExists(dangling));
    EXPECT_FALSE(Globals::PathExists(file + QStringLiteral("/inside")));
}
