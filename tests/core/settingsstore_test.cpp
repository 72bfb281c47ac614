/*
 * Checks SettingsStore, which keeps string values by key in an INI file at the path it is given. A
 * missing key gives back the caller's default, written values reach the file and are read by a new
 * store on the same path under one named section, and an empty value stays empty instead of
 * falling back to the default.
 */
#include "core/settingsstore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SettingsStore, AbsentKeysGiveTheCallersDefault)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("Halvery.ini")));
    EXPECT_EQ(store.read(QStringLiteral("Check2"), QStringLiteral("0")), QStringLiteral("0"));
    EXPECT_EQ(
        store.read(QStringLiteral("Extension"), QStringLiteral("vsd")), QStringLiteral("vsd"));
    // An empty default comes back unchanged.
    EXPECT_EQ(store.read(QStringLiteral("Snapshot"), QString()), QString());
}

TEST(SettingsStore, WrittenValuesSurviveANewStoreUnderTheSection)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Halvery.ini"));
    {
        SettingsStore store(path);
        store.write(QStringLiteral("Check2"), QStringLiteral("1"));
        // Leading and trailing spaces must survive the round trip.
        store.write(QStringLiteral("Form2.Text2"), QStringLiteral(" :: "));
    }
    SettingsStore again(path);
    EXPECT_EQ(again.read(QStringLiteral("Check2"), QStringLiteral("0")), QStringLiteral("1"));
    EXPECT_EQ(
        again.read(QStringLiteral("Form2.Text2"), QStringLiteral("::")), QStringLiteral(" :: "));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ini = file.readAll();
    // Reads the raw file to confirm the section header and a plain key=value line, and prints the
    // whole file on failure.
    EXPECT_TRUE(ini.contains("[Brimwell]")) << ini.constData();
    EXPECT_TRUE(ini.contains("Check2=1")) << ini.constData();
}

TEST(SettingsStore, AnEmptyValueIsStoredAsEmpty)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("Halvery.ini")));
    store.write(QStringLiteral("Snapshot"), QString());
    // The stored empty value wins over the default, so an empty string counts as a real value and
    // not as an absence.
    EXPECT_EQ(store.read(QStringLiteral("Snapshot"), QStringLiteral("default")), QString());
}
