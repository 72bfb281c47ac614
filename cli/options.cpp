#include "cli/options.h"

#include "cli/changereport.h"

#include <algorithm>

ParsedOptions parseOptions(const QStringList &arguments)
{
    ParsedOptions parsed;
    CliOptions &options = parsed.options;
    bool onlyPaths = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        // A lone "-" names a file, as does everything after "--".
        if (onlyPaths || !argument.startsWith(QLatin1Char('-')) || argument.size() == 1) {
            options.paths << argument;
            options.inputs.push_back({ argument, false });
            continue;
        }
        if (argument == QLatin1String("-0")) {
            options.nulSeparated = true;
            continue;
        }
        if (argument == QLatin1String("--")) {
            onlyPaths = true;
            continue;
        }
        // "-0" is the only short option: "-x" is a mistyped option, never a file name.
        if (!argument.startsWith(QLatin1String("--"))) {
            parsed.error = QStringLiteral("unknown option ") + argument;
            return parsed;
        }
        std::optional<QString> inlineValue;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals > 0) {
            inlineValue = argument.mid(equals + 1);
            argument.truncate(equals);
        }
        auto value = [&]() -> std::optional<QString> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 >= arguments.size()) {
                parsed.error = argument + QStringLiteral(" needs a value");
                return std::nullopt;
            }
            return arguments[++i];
        };
        auto flag = [&](bool &target) {
            if (inlineValue)
                parsed.error = argument + QStringLiteral(" takes no value");
            target = true;
        };
        if (argument == QLatin1String("--match-case"))
            flag(options.matchCase);
        else if (argument == QLatin1String("--whole-words"))
            flag(options.wholeWords);
        else if (argument == QLatin1String("--regex"))
            flag(options.regex);
        else if (argument == QLatin1String("--in")) {
            if (const auto places = value()) {
                options.places.clear();
                for (const QString &place : places->split(QLatin1Char(','))) {
                    const QString name = place.trimmed();
                    if (!placeNames().contains(name)) {
                        parsed.error = QStringLiteral("--in takes %1, separated by commas, not "
                                                      "\"%2\"")
                                           .arg(placeNames().join(QStringLiteral(", ")), name);
                        break;
                    }
                    if (!options.places.contains(name))
                        options.places << name;
                }
            }
        } else if (argument == QLatin1String("--dry-run"))
            flag(options.dryRun);
        else if (argument == QLatin1String("--all-levels"))
            flag(options.allLevels);
        else if (argument == QLatin1String("--follow-links"))
            flag(options.followLinks);
        else if (argument == QLatin1String("--help"))
            flag(options.help);
        else if (argument == QLatin1String("--version"))
            flag(options.version);
        else if (argument == QLatin1String("--find"))
            options.findText = value();
        else if (argument == QLatin1String("--replace"))
            options.replaceText = value();
        else if (argument == QLatin1String("--sets"))
            options.setsFile = value();
        else if (argument == QLatin1String("--separator")) {
            if (const auto separator = value())
                options.separator = *separator;
        } else if (argument == QLatin1String("--files-from")) {
            if (const auto list = value()) {
                if (*list == QLatin1String("-")
                    && std::any_of(options.inputs.begin(), options.inputs.end(),
                        [](const CliOptions::Input &input) {
                            return input.isList && input.path == QLatin1String("-");
                        }))
                    parsed.error = QStringLiteral("--files-from - can read standard input once");
                options.inputs.push_back({ *list, true });
            }
        } else if (argument == QLatin1String("--null"))
            flag(options.nulSeparated);
        else if (argument == QLatin1String("--include")) {
            if (const auto pattern = value())
                options.includes << *pattern;
        } else if (argument == QLatin1String("--exclude")) {
            if (const auto pattern = value())
                options.excludes << *pattern;
        } else if (argument == QLatin1String("--report"))
            options.reportFile = value();
        else if (argument == QLatin1String("--json"))
            flag(options.json);
        else if (argument == QLatin1String("--output"))
            options.outputFolder = value();
        else if (argument == QLatin1String("--backup"))
            options.backupSuffix = value();
        else if (argument == QLatin1String("--jobs")) {
            if (const auto jobs = value()) {
                bool ok = false;
                options.jobs = jobs->toInt(&ok);
                if (!ok || options.jobs < 1)
                    parsed.error = QStringLiteral("--jobs takes a whole number of 1 or more");
            }
        } else {
            parsed.error = QStringLiteral("unknown option ") + argument;
        }
        if (!parsed.error.isEmpty())
            return parsed;
    }
    if (options.help || options.version)
        return parsed;

    if (options.setsFile && (options.findText || options.replaceText))
        parsed.error = QStringLiteral("--sets cannot be combined with --find or --replace");
    else if (!options.setsFile && !options.findText)
        parsed.error
            = QStringLiteral("no find text: give --find TEXT --replace TEXT, or --sets FILE");
    else if (options.findText && options.findText->isEmpty())
        parsed.error = QStringLiteral("the find text is empty");
    else if (options.findText && !options.replaceText)
        parsed.error
            = QStringLiteral("--find needs --replace TEXT (it may be empty: --replace \"\")");
    else if (options.separator.isEmpty())
        parsed.error = QStringLiteral("the separator is empty");
    else if (options.inputs.empty())
        parsed.error = QStringLiteral("no drawing or folder given");
    else if (options.reportFile && options.reportFile->isEmpty())
        parsed.error = QStringLiteral("--report needs a file name");
    else if (options.reportFile && !ChangeReport::formatOf(*options.reportFile))
        parsed.error
            = QStringLiteral("--report writes .jsonl or .csv files, not ") + *options.reportFile;
    else if (options.outputFolder && options.outputFolder->isEmpty())
        parsed.error = QStringLiteral("--output needs a folder");
    else if (options.backupSuffix
        && (options.backupSuffix->isEmpty() || options.backupSuffix->contains(QLatin1Char('/'))))
        parsed.error = QStringLiteral("--backup takes a suffix for the file name, such as .orig");
    else if (options.outputFolder && options.backupSuffix)
        parsed.error = QStringLiteral("--backup cannot be combined with --output, which leaves "
                                      "the originals as they are");
    return parsed;
}

QStringList placeNames()
{
    return { QStringLiteral("text"), QStringLiteral("data"), QStringLiteral("user"),
        QStringLiteral("pages"), QStringLiteral("comments") };
}

QString usageText()
{
    return QStringLiteral(
        "usage: brimwell-cli [OPTION...] --find TEXT --replace TEXT PATH...\n"
        "       brimwell-cli [OPTION...] --sets FILE [--separator SEP] PATH...\n"
        "       brimwell-cli [OPTION...] (--find ... | --sets ...) --files-from LIST\n"
        "\n"
        "Finds and replaces text in Visio drawings, saving each in place.\n"
        "A PATH that is a folder stands for every drawing in its whole tree; symbolic\n"
        "links to folders in it are not followed unless --follow-links is given.\n"
        "\n"
        "What to find:\n"
        "  --find TEXT        the text to find\n"
        "  --replace TEXT     the text to put in its place (may be empty)\n"
        "  --sets FILE        find/replace pairs, one per line: find::replace (UTF-8,\n"
        "                     UTF-16 with its mark, or else Windows-1252)\n"
        "  --separator SEP    the separator of the sets file (default ::)\n"
        "  --match-case       match letter case exactly\n"
        "  --whole-words      match only where no letter, digit or _ is just before or\n"
        "                     after the match\n"
        "  --regex            the find texts are regular expressions (PCRE); the\n"
        "                     replacement may use $1..$9, ${name} and $$ for a dollar;\n"
        "                     a match stays within one line of one text\n"
        "\n"
        "Where in a drawing:\n"
        "  --in WHERE,...     where to replace (default text): text (shape text),\n"
        "                     data (shape data values), user (user-defined cells),\n"
        "                     pages (page names), comments (review comments);\n"
        "                     values a shape inherits from its master are left alone\n"
        "  --all-levels       visit shapes in groups at every depth (default: two levels)\n"
        "\n"
        "Which drawings:\n"
        "  PATH               a drawing, or a folder standing for every drawing in its\n"
        "                     whole tree; a drawing named twice is processed once\n"
        "  --files-from LIST  read more PATHs from the file LIST (- for standard input),\n"
        "                     one a line; they join the PATH arguments where it is given\n"
        "  -0, --null         the lists end each path with a NUL byte (find -print0)\n"
        "  --include GLOB     in folders, take only files that match GLOB (repeatable)\n"
        "  --exclude GLOB     in folders, leave out files that match GLOB (repeatable);\n"
        "                     a GLOB without / matches a file or folder name at any\n"
        "                     depth, one with / the path below the folder given; * and ?\n"
        "                     stay within a name, ** crosses folders\n"
        "  --follow-links     in a folder, enter symbolic links to folders whose target\n"
        "                     lies inside that folder (each folder once); links that\n"
        "                     lead out of it, to / for one, are never entered; without\n"
        "                     this option no symbolic link to a folder is entered\n"
        "\n"
        "What is written:\n"
        "  --dry-run          change nothing on disk; report what would change\n"
        "  --output DIR       write the drawings that change under DIR, at their path\n"
        "                     below the PATH they came from, and leave the originals\n"
        "                     untouched; drawings that do not change are not copied\n"
        "  --backup SUFFIX    before a drawing is replaced, keep the original beside it\n"
        "                     as its name plus SUFFIX; a drawing whose backup already\n"
        "                     exists fails and is left unchanged\n"
        "\n"
        "What is told:\n"
        "  --report FILE      one record per changed text (file, page, shape, place,\n"
        "                     the whole text before and after), as JSON Lines (.jsonl)\n"
        "                     or CSV (.csv); with --dry-run, what would change\n"
        "  --json             print one JSON object per drawing and a summary object\n"
        "                     instead of the lines of text\n"
        "\n"
        "Running:\n"
        "  --jobs N           drawings processed at once (default: one per core)\n"
        "  --help             show this text\n"
        "  --version          show the version\n"
        "\n"
        "Exit status: 0 when every drawing was processed without a failure, 1 when any\n"
        "failure was reported (a PATH that names nothing is one, and so is a folder that\n"
        "cannot be read), 2 for a usage error.\n");
}
