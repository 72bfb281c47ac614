#pragma once

#include <QString>

class SettingsStore;

// One stored text preference: its key and the text a read gets when the key was never written.
class TextSetting
{
public:
    constexpr TextSetting(const char *key, const char *defaultText)
        : m_key(key)
        , m_defaultText(defaultText)
    { }

    QString key() const { return QString::fromLatin1(m_key); }
    QString defaultText() const { return QString::fromLatin1(m_defaultText); }
    QString read(const SettingsStore &store) const;
    // Throws a Failure when the store cannot be written.
    void write(SettingsStore &store, const QString &text) const;

private:
    const char *m_key;
    const char *m_defaultText;
};

// One stored number, kept as its decimal text and read back as a 16-bit integer.
class Integer16Setting
{
public:
    constexpr Integer16Setting(const char *key, int defaultValue)
        : m_key(key)
        , m_defaultValue(defaultValue)
    { }

    QString key() const { return QString::fromLatin1(m_key); }
    // Throws a Failure "Type mismatch" or "Overflow" when the stored text is no 16-bit number.
    int read(const SettingsStore &store) const;
    void write(SettingsStore &store, int value) const;

private:
    const char *m_key;
    int m_defaultValue;
};

// Every preference the program keeps, each with its key and default in this one place.
namespace Settings {

// The Match Case box: 0 off, 1 on.
inline constexpr Integer16Setting matchCase { "Check2", 0 };
// The Preview changes first box: 0 off, 1 on.
inline constexpr Integer16Setting previewChanges { "Check3", 0 };
// The selected tab: 0 the single pair, 1 the sets.
inline constexpr Integer16Setting selectedTab { "TabSel", 0 };
// The sample drawings recorded at first start, scrambled; empty until then.
inline constexpr TextSetting sampleSnapshot { "Snapshot", "" };
// The extension last entered for the folder scan; first the format the program edits.
inline constexpr TextSetting folderScanExtension { "Extension", "vsdx" };
// The folder last chosen for the folder scan.
inline constexpr TextSetting lastFolder { "LastFolder", "" };
// The main window's size when it was last closed; 0 until then, which gives the design's size.
inline constexpr Integer16Setting windowWidth { "Form1.Width", 0 };
inline constexpr Integer16Setting windowHeight { "Form1.Height", 0 };
// The Options menu: whole words and regular expressions, 0 off and 1 on; the places searched
// by their names on brimwell-cli's command line, "text,data".
inline constexpr Integer16Setting wholeWords { "WholeWords", 0 };
inline constexpr Integer16Setting regularExpressions { "RegularExpressions", 0 };
inline constexpr Integer16Setting preserveCase { "PreserveCase", 0 };
inline constexpr TextSetting searchPlaces { "Places", "text" };
// The find and replace texts of the last runs, newest first, as a JSON array of texts.
inline constexpr TextSetting recentFindTexts { "RecentFind", "" };
inline constexpr TextSetting recentReplaceTexts { "RecentReplace", "" };
// The separator last typed in the Load Sets dialog.
inline constexpr TextSetting loadSetsSeparator { "Form2.Text2", "::" };
// How much the journal of runs holds: the last runs, and the space their kept originals take
// in MiB; older runs are removed at the start of a run once either is reached.
inline constexpr Integer16Setting journalRuns { "JournalRuns", 20 };
inline constexpr Integer16Setting journalMegabytes { "JournalMiB", 2048 };

} // namespace Settings
