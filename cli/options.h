#pragma once

#include "run/changereport.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What the command line asks for.
struct CliOptions
{
    bool matchCase = false;
    bool wholeWords = false;
    bool regex = false;
    bool preserveCase = false;
    // The places to search, from --in: text, data, user, pages, comments, links, properties,
    // headers, names ("all" stands for every one).
    QStringList places = { QStringLiteral("text") };
    bool placesGiven = false; // an --in was given: the next ones add to it
    bool dryRun = false;
    bool allLevels = false;
    bool followLinks = false;
    bool help = false;
    bool version = false;
    bool bashCompletion = false; // print the completion script, for the build
    std::optional<QString> findText;
    std::optional<QString> replaceText;
    std::optional<QString> setsFile;
    QString separator = QStringLiteral("::");
    int jobs = 0; // 0: one per core
    // How long a drawing that another Brimwell run holds locked is waited for; 0 fails it at
    // once.
    int lockWaitSeconds = 120;
    // Where the drawings come from, in the order given: PATH arguments and --files-from lists.
    struct Input
    {
        QString path;
        bool isList = false;
    };
    std::vector<Input> inputs;
    bool nulSeparated = false; // -0: lists end each path with a NUL byte
    QStringList includes;
    QStringList excludes;
    std::optional<QString> reportFile; // "-": standard output
    std::optional<QString> reportFormat; // "csv" or "jsonl"; else told by the file's name
    // A report whose rows are the only changes to make, in the drawings it names.
    std::optional<QString> applyReport;
    bool json = false;
    bool quiet = false; // only failures and the closing line
    bool verbose = false; // also the unchanged drawings and the skipped files
    std::optional<QString> outputFolder;
    std::optional<QString> backupSuffix;
    bool force = false; // --output replaces plain files already there
    // --undo: the run to take back, empty for the last one.
    std::optional<QString> undo;
    bool runs = false; // list the runs the journal holds
    bool noJournal = false; // a run that keeps no journal
};

// The options, or the usage error to print.
struct ParsedOptions
{
    CliOptions options;
    QString error;
};

// What is printed on standard error for a usage error: the one line naming the fault, and
// where to read more.
QString usageErrorText(const QString &error);

// Reads the arguments (without the program's name) as the option table declares them.
ParsedOptions parseOptions(const QStringList &arguments);

// The --help text: the options of the table grouped by what they do.
QString usageText();

// The format of the report the options ask for, or none when they name a report whose format
// is not known.
std::optional<ChangeReport::Format> reportFormat(const CliOptions &options);

// Every place --in accepts, in the order counts name them; --in also takes "all" for them.
QStringList placeNames();
