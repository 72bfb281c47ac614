/*
 * Builds the one option table that argument parsing, --help and the bash completion all read. Each
 * entry carries its names, its value name, its help group and text, its kind of completion, and an
 * apply function. The apply function writes the value into CliOptions and returns a usage error
 * text, which is empty on success. The helpers flag and text build the two common kinds of entry:
 * a switch that sets a bool, and a value that may be given only once. The table is built once, on
 * the first call to all, and named, path and groupTitle look things up in it in the order --help
 * shows.
 */
#include "cli/clioption.h"

#include "cli/options.h"

#include <algorithm>

namespace {

using Group = CliOption::Group;
using Completion = CliOption::Completion;

// The names of a row, given as one text: "-n --dry-run".
QStringList names(const char *text)
{
    // Empty parts are dropped, so "-n --dry-run" gives the two names -n and --dry-run, and a
    // doubled space adds no empty name.
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A switch: it sets one flag of the options.
CliOption flag(const char *name, bool CliOptions::*member, Group group, const char *help)
{
    // The value name is left empty, so takesValue is false and the value passed in is ignored;
    // giving the switch twice just sets it true again.
    return { names(name), QString(), group, QString::fromUtf8(help), Completion::Nothing,
        [member](CliOptions &options, const QString &) {
            options.*member = true;
            return QString();
        } };
}

// An option whose value is kept as given; given twice, it is a usage error rather than a
// silent choice of one of the two.
CliOption text(const char *name, const char *valueName, std::optional<QString> CliOptions::*member,
    Group group, const char *help, Completion completion = Completion::Nothing)
{
    // The long name is the last one in each row built with text ("-e --find" gives --find), and
    // the error message quotes it.
    const QString longName = names(name).constLast();
    return { names(name), QString::fromLatin1(valueName), group, QString::fromUtf8(help),
        completion, [member, longName](CliOptions &options, const QString &value) {
            // A value that is already set means an earlier occurrence, even an empty one, so
            // --replace "" given twice is also refused.
            if (options.*member)
                return longName
                    + QStringLiteral(" is given twice; for several find/replace pairs, give "
                                     "them in a sets file (--sets FILE, or --sets - to read "
                                     "them from standard input)");
            options.*member = value;
            return QString();
        } };
}

// Each --in adds to the places of the ones before; the default is replaced by the first.
QString applyPlaces(CliOptions &options, const QString &value)
{
    // placesGiven tells the first --in from later ones. The first clears the default list and
    // later ones only add to it, so --in data --in pages gives data and pages, without text.
    if (!options.placesGiven)
        options.places.clear();
    options.placesGiven = true;
    const QString every = QStringLiteral("all");
    // Each comma-separated name is trimmed, so "text, data" is accepted. The first unknown name
    // returns a usage error, and the names before it have already been added.
    for (const QString &place : value.split(QLatin1Char(','))) {
        const QString name = place.trimmed();
        if (name != every && !placeNames().contains(name)) {
            return QStringLiteral("--in takes %1 or %2, separated by commas, not \"%3\"")
                .arg(placeNames().join(QStringLiteral(", ")), every, name);
        }
        // all stands for every name of placeNames in its order. Names already present are skipped,
        // so "text,all" lists text once, at its first place.
        for (const QString &added : name == every ? placeNames() : QStringList { name }) {
            if (!options.places.contains(added))
                options.places << added;
        }
    }
    return {};
}

QString applyList(CliOptions &options, const QString &value)
{
    // Standard input can be read only once, so a second --files-from - is refused. A PATH argument
    // written as - is not a list and does not count here.
    const bool standardInput = value == QLatin1String("-");
    if (standardInput
        && std::any_of(
            options.inputs.begin(), options.inputs.end(), [](const CliOptions::Input &input) {
                return input.isList && input.path == QLatin1String("-");
            }))
        return QStringLiteral("--files-from - can read standard input once");
    // The list is kept among the inputs in argument order and marked as a list. This is where its
    // paths join the PATH arguments.
    options.inputs.push_back({ value, true });
    return {};
}

std::vector<CliOption> table()
{
    // The order here is the order of --help and of all(). The entry with no names is the PATH
    // arguments, which path() finds.
    return {
        text("-e --find", "TEXT", &CliOptions::findText, Group::Find,
            "the text to find (given once; for several texts use --sets)"),
        text("-r --replace", "TEXT", &CliOptions::replaceText, Group::Find,
            "the text to put in its place (may be empty); the same text as --find is a usage "
            "error, as it would change nothing"),
        text("--sets", "FILE", &CliOptions::setsFile, Group::Find,
            "find/replace pairs, one per line: find::replace (UTF-8, UTF-16 with its mark, or "
            "else Windows-1252); - reads them from standard input",
            Completion::File),
        { { QStringLiteral("--separator") }, QStringLiteral("SEP"), Group::Find,
            QStringLiteral("the separator of the sets file (default ::)"), Completion::Nothing,
            [](CliOptions &options, const QString &value) {
                // The separator is stored before it is checked, so an empty one is kept and
                // reported as a usage error in the same call.
                options.separator = value;
                return value.isEmpty() ? QStringLiteral("the separator is empty") : QString();
            } },
        flag("-s --match-case", &CliOptions::matchCase, Group::Find,
            "match letter case exactly (default: any case)"),
        flag("-w --whole-words", &CliOptions::wholeWords, Group::Find,
            "match only where no letter, digit or _ is just before or after the match"),
        flag("-E --regex", &CliOptions::regex, Group::Find,
            "the find texts are regular expressions (PCRE); the replacement may use $1..$9, "
            "${name} and $$ for a dollar; a match stays within one line of one text"),
        flag("--preserve-case", &CliOptions::preserveCase, Group::Find,
            "a match all in upper case gets the replacement in upper case, one all in lower case "
            "in lower case, a capitalised one with its first letter capitalised; any other, and "
            "one without letters, gets it as typed"),

        { { QStringLiteral("--in") }, QStringLiteral("WHERE,..."), Group::Where,
            QStringLiteral("where to replace (default text): text (shape text), data (shape data "
                           "values of shapes, pages and the document), user (user-defined cells "
                           "of the same), pages (page names), comments (review comments), links "
                           "(hyperlinks' addresses and descriptions), properties (document "
                           "properties), headers (header and footer texts, their escape codes "
                           "kept), names (shape names), or all of them; values a shape inherits "
                           "from its master are left alone; repeated, the places add up"),
            Completion::PlaceList, applyPlaces },
        flag("--all-levels", &CliOptions::allLevels, Group::Where,
            "visit shapes in groups at every depth (default: two levels)"),

        { {}, QStringLiteral("PATH"), Group::Which,
            QStringLiteral("a drawing, or a folder standing for every drawing in its whole tree; "
                           "a drawing named twice is processed once"),
            Completion::File,
            [](CliOptions &options, const QString &value) {
                // Each argument that is not an option lands here, marked as not a list, in
                // argument order alongside the lists.
                options.inputs.push_back({ value, false });
                return QString();
            } },
        { { QStringLiteral("--files-from") }, QStringLiteral("LIST"), Group::Which,
            QStringLiteral("read more PATHs from the file LIST (- for standard input), one a "
                           "line; they join the PATH arguments where it is given"),
            Completion::File, applyList },
        { { QStringLiteral("--apply") }, QStringLiteral("REPORT"), Group::Which,
            QStringLiteral("make only the changes listed in REPORT, a .jsonl or .csv file that "
                           "--dry-run --report wrote, rows taken out or not, in the drawings it "
                           "names; give the same --find and --replace or --sets and options as "
                           "the dry run; a text that changed since, or would change otherwise, "
                           "is a failure of its drawing"),
            Completion::File,
            [](CliOptions &options, const QString &value) {
                // Only the name is checked here, through formatOf: report.json passes and
                // report.txt is a usage error. The file itself is not opened here.
                options.applyReport = value;
                return ChangeReport::formatOf(value)
                    ? QString()
                    : QStringLiteral("--apply reads .jsonl or .csv reports, not ") + value;
            } },
        { { QStringLiteral("-0"), QStringLiteral("--null") }, QString(), Group::Which,
            QStringLiteral("the lists end each path with a NUL byte (find -print0)"),
            Completion::Nothing,
            [](CliOptions &options, const QString &) {
                options.nulSeparated = true;
                return QString();
            } },
        { { QStringLiteral("--include") }, QStringLiteral("GLOB"), Group::Which,
            QStringLiteral("in folders, take only files that match GLOB (repeatable)"),
            Completion::Nothing,
            [](CliOptions &options, const QString &value) {
                // Repeated --include values pile up in order, and this function does not check the
                // pattern.
                options.includes << value;
                return QString();
            } },
        { { QStringLiteral("--exclude") }, QStringLiteral("GLOB"), Group::Which,
            QStringLiteral("in folders, leave out files that match GLOB (repeatable); a GLOB "
                           "without / matches a file or folder name at any depth, one with / the "
                           "path below the folder given; * and ? stay within a name, ** crosses "
                           "folders"),
            Completion::Nothing,
            [](CliOptions &options, const QString &value) {
                options.excludes << value;
                return QString();
            } },
        flag("-L --follow-links", &CliOptions::followLinks, Group::Which,
            "in a folder, enter symbolic links to folders whose target lies inside that folder "
            "(each folder once); links that lead out of it, to / for one, are never entered; "
            "without this option no symbolic link to a folder is entered"),

        flag("-n --dry-run", &CliOptions::dryRun, Group::Written,
            "change nothing on disk; report what would change"),
        { names("-o --output"), QStringLiteral("DIR"), Group::Written,
            QStringLiteral("write the drawings that change under DIR and leave the originals "
                           "untouched: a drawing found in a folder PATH keeps its path with "
                           "that folder as given (as cp --parents does, less a leading / or "
                           "../), so plans/a/x.vsdx goes to DIR/plans/a/x.vsdx; a drawing "
                           "named itself goes to DIR/its-name; drawings that do not change are "
                           "not copied; a file already at an output path is not replaced, and "
                           "two drawings with one output path fail the second"),
            Completion::Folder,
            [](CliOptions &options, const QString &value) {
                options.outputFolder = value;
                return value.isEmpty() ? QStringLiteral("--output needs a folder") : QString();
            } },
        flag("--force", &CliOptions::force, Group::Written,
            "with --output, replace a plain file already at an output path (never a symbolic "
            "link)"),
        { { QStringLiteral("--backup") }, QStringLiteral("SUFFIX"), Group::Written,
            QStringLiteral("before a drawing is replaced, keep the original beside it as its "
                           "name plus SUFFIX (no /); a drawing whose backup already exists "
                           "fails and is left unchanged"),
            Completion::Nothing,
            [](CliOptions &options, const QString &value) {
                options.backupSuffix = value;
                // The backup lies beside the drawing: a suffix cannot lead into a folder.
                return value.isEmpty() || value.contains(QLatin1Char('/'))
                    ? QStringLiteral("--backup takes a suffix for the file name, such as .orig")
                    : QString();
            } },

        flag("--no-journal", &CliOptions::noJournal, Group::Written,
            "keep no journal of this run, so that it cannot be undone (a run on a copy); "
            "without it, the original of every drawing a run changes is kept (a hard link "
            "where the file system allows, else a copy) until --undo or the journal's limits "
            "remove it"),
        { { QStringLiteral("--undo") }, QStringLiteral("RUN-ID"), Group::Journal,
            QStringLiteral("put back the drawings of the last run (or of RUN-ID, see --runs) "
                           "where they are still exactly what the run wrote; a drawing changed "
                           "since is left as it is and told; the run then leaves the journal"),
            Completion::Nothing,
            [](CliOptions &options, const QString &value) {
                // The true after this lambda sets valueOptional, so --undo may stand alone or take
                // a RUN-ID. Whatever value comes in is stored as it is.
                options.undo = value;
                return QString();
            },
            true },
        flag("--runs", &CliOptions::runs, Group::Journal,
            "list the runs the journal holds: id, time, texts, drawings changed and the space "
            "their originals take"),

        { names("--report"), QStringLiteral("FILE"), Group::Told,
            QStringLiteral("one record per changed text (file, page, shape, place, the whole "
                           "text before and after), as JSON Lines (.jsonl) or CSV (.csv); with "
                           "--dry-run, what would change; - writes it to standard output (with "
                           "--report-format), and the lines of the run go to standard error"),
            Completion::File,
            [](CliOptions &options, const QString &value) {
                // Only an empty name is refused here. Unlike --apply, the ending is not checked,
                // so "-" and any other name are stored.
                options.reportFile = value;
                return value.isEmpty() ? QStringLiteral("--report needs a file name") : QString();
            } },
        { names("--report-format"), QStringLiteral("FORMAT"), Group::Told,
            QStringLiteral("the report's format, csv or jsonl, whatever its name"),
            Completion::Nothing,
            [](CliOptions &options, const QString &value) {
                // The value is stored even when it is refused. Only the exact lower-case words csv
                // and jsonl pass, so CSV is a usage error.
                options.reportFormat = value;
                return value == QLatin1String("csv") || value == QLatin1String("jsonl")
                    ? QString()
                    : QStringLiteral("--report-format takes csv or jsonl, not \"%1\"").arg(value);
            } },
        flag("--json", &CliOptions::json, Group::Told,
            "print one JSON object per drawing (every drawing) and a summary object instead of "
            "the lines of text; the manual page describes the fields"),
        flag("-q --quiet", &CliOptions::quiet, Group::Told,
            "print only the failures and the closing line"),
        flag("-v --verbose", &CliOptions::verbose, Group::Told,
            "also print the drawings left unchanged and the files skipped"),

        { names("-j --jobs"), QStringLiteral("N"), Group::Running,
            QStringLiteral("drawings processed at once (default: one per core)"),
            Completion::Nothing,
            [](CliOptions &options, const QString &value) {
                bool ok = false;
                // toInt fails on text such as "4x" or an empty value, which leaves ok false and
                // jobs at 0. Zero or a negative number converts but fails the test of 1 or more,
                // so --jobs 0 is refused.
                options.jobs = value.toInt(&ok);
                return ok && options.jobs >= 1
                    ? QString()
                    : QStringLiteral("--jobs takes a whole number of 1 or more");
            } },
        { { QStringLiteral("--lock-wait") }, QStringLiteral("SECONDS"), Group::Running,
            QStringLiteral("how long to wait for a drawing that another Brimwell run is saving "
                           "(default 120; 0 fails it at once); the wait is told when it starts"),
            Completion::Nothing,
            [](CliOptions &options, const QString &value) {
                bool ok = false;
                // The value must be a whole number from 0 to 86400, so 90000 or -1 is refused.
                // Zero passes and, as its help says, fails a locked drawing at once.
                options.lockWaitSeconds = value.toInt(&ok);
                return ok && options.lockWaitSeconds >= 0 && options.lockWaitSeconds <= 86400
                    ? QString()
                    : QStringLiteral("--lock-wait takes a whole number of seconds from 0 to 86400");
            } },
        flag("-h --help", &CliOptions::help, Group::Running, "show this text"),
        flag("-V --version", &CliOptions::version, Group::Running, "show the version"),
        // The build writes the completion file with it.
        flag("--bash-completion", &CliOptions::bashCompletion, Group::Hidden,
            "print the bash completion script"),
    };
}

} // namespace

const std::vector<CliOption> &CliOption::all()
{
    // As a function-local static, the table is built once, on the first call, and C++ makes that
    // start-up happen once even across threads. This keeps the pointers from named and the
    // reference from path valid for the life of the program.
    static const std::vector<CliOption> options = table();
    return options;
}

const CliOption *CliOption::named(const QString &name)
{
    // Searches in table order, and the first entry holding the name wins. The PATH entry has no
    // names, so it never matches.
    for (const CliOption &option : all()) {
        if (option.names.contains(name))
            return &option;
    }
    return nullptr;
}

const CliOption &CliOption::path()
{
    // Takes the first entry with no names. The dereference relies on such a row being in the
    // table, as the PATH row is.
    const auto entry = std::find_if(
        all().begin(), all().end(), [](const CliOption &option) { return option.names.empty(); });
    return *entry;
}

QString CliOption::groupTitle(Group group)
{
    // Hidden, like any value outside the listed cases, leaves the switch and gets an empty title.
    switch (group) {
    case Group::Find:
        return QStringLiteral("What to find:");
    case Group::Where:
        return QStringLiteral("Where in a drawing:");
    case Group::Which:
        return QStringLiteral("Which drawings:");
    case Group::Written:
        return QStringLiteral("What is written:");
    case Group::Journal:
        return QStringLiteral("Taking a run back:");
    case Group::Told:
        return QStringLiteral("What is told:");
    case Group::Running:
        return QStringLiteral("Running:");
    case Group::Hidden:
        break;
    }
    return {};
}
