/*
 * Reads the batch program's arguments against the CliOption table, checks the options against each
 * other, and builds the --help text from that same table. parseOptions walks the arguments once.
 * It hands each option to its table entry's apply, which fills CliOptions and returns an error
 * text, and the first error stops the walk. Only when every argument has been read, and no help,
 * version or completion script was asked for, does combinationError look at the options together.
 * A mistyped long option gets a suggestion from an edit distance over the table's visible names.
 */
#include "cli/options.h"

#include "cli/clioption.h"
#include "engine/model/textchange.h"

#include <algorithm>
#include <vector>

namespace {

// The checks that concern several options together, once every argument has been read.
QString combinationError(const CliOptions &options)
{
    // --undo and --runs work from the journal, so they are checked apart and return before any of
    // the later checks.
    if (options.undo || options.runs) {
        if (options.undo && options.runs)
            return QStringLiteral("--undo and --runs are asked for one at a time");
        if (options.findText || options.replaceText || options.setsFile || !options.inputs.empty())
            return QStringLiteral("%1 takes no find text and no drawings: it works on the "
                                  "journal of earlier runs")
                .arg(options.undo ? QStringLiteral("--undo") : QStringLiteral("--runs"));
        return {};
    }
    if (options.setsFile && (options.findText || options.replaceText))
        return QStringLiteral("--sets cannot be combined with --find or --replace");
    if (!options.setsFile && !options.findText)
        return QStringLiteral("no find text: give --find TEXT --replace TEXT, or --sets FILE");
    // This comes after the presence checks, so an empty --find is told apart from a missing one.
    if (options.findText && options.findText->isEmpty())
        return QStringLiteral("the find text is empty");
    if (options.findText && !options.replaceText)
        return QStringLiteral("--find needs --replace TEXT (it may be empty: --replace \"\")");
    if (options.applyReport && !options.inputs.empty())
        return QStringLiteral("--apply takes the drawings from its report: give no PATH or "
                              "--files-from");
    // Every match would be counted and nothing changed. An expression's replacement is no
    // plain text ($1), so only plain texts are compared.
    if (options.findText && !options.regex && options.findText == options.replaceText)
        return QStringLiteral("--find and --replace give the same text, which would change "
                              "nothing");
    if (options.quiet && options.verbose)
        return QStringLiteral("--quiet cannot be combined with --verbose");
    if (options.reportFormat && !options.reportFile)
        return QStringLiteral("--report-format goes with --report");
    // Standard output has no file name to tell the format by.
    if (options.reportFile && *options.reportFile == QLatin1String("-") && !options.reportFormat)
        return QStringLiteral("--report - needs --report-format csv or --report-format jsonl");
    // This is reached only with a report file. reportFormat is empty when --report-format is
    // absent and formatOf finds no format in the name.
    if (options.reportFile && !reportFormat(options))
        return QStringLiteral("--report writes .jsonl or .csv files, not ") + *options.reportFile
            + QStringLiteral(" (or give --report-format)");
    if (options.reportFile && *options.reportFile == QLatin1String("-") && options.json)
        return QStringLiteral("--report - cannot be combined with --json: both would be "
                              "written to standard output");
    // Only a list given as "-" counts here; a PATH of "-" is not a list.
    if (options.setsFile && *options.setsFile == QLatin1String("-")
        && std::any_of(
            options.inputs.begin(), options.inputs.end(), [](const CliOptions::Input &input) {
                return input.isList && input.path == QLatin1String("-");
            }))
        return QStringLiteral("--sets - and --files-from - cannot both read standard input");
    // --apply supplies its own drawings, so only with it may the inputs be empty.
    if (options.inputs.empty() && !options.applyReport)
        return QStringLiteral("no drawing or folder given");
    if (options.outputFolder && options.backupSuffix)
        return QStringLiteral("--backup cannot be combined with --output, which leaves the "
                              "originals as they are");
    if (options.force && !options.outputFolder)
        return QStringLiteral("--force goes with --output: it lets an output file replace a file "
                              "already there");
    return {};
}

// Breaks text into lines of at most width characters; the first starts at column, where the
// heading left it, and the later ones are indented to it.
QString wrapped(const QString &text, qsizetype column, qsizetype width)
{
    QString result;
    // lineLength starts at column, so the first word goes on the heading's line with no space
    // before it.
    qsizetype lineLength = column;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A break comes only when a word already stands on this line, so a single word wider than
        // width stays whole and overruns it. For example, with the line at 75 and width 79, a
        // 5-letter word gives 75 + 1 + 5 = 81, which is over 79, so it starts a new line.
        if (lineLength > column && lineLength + 1 + word.size() > width) {
            result += QLatin1Char('\n') + QString(column, QLatin1Char(' '));
            lineLength = column;
        } else if (lineLength > column) {
            result += QLatin1Char(' ');
            ++lineLength;
        }
        result += word;
        lineLength += word.size();
    }
    return result;
}

QString heading(const CliOption &option)
{
    QString text = option.names.join(QStringLiteral(", "));
    // An optional value is shown in brackets. With no names (text empty), the heading is the value
    // name alone, with no space before it.
    if (option.takesValue() && option.valueOptional)
        text += QStringLiteral(" [") + option.valueName + QLatin1Char(']');
    else if (option.takesValue())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + option.valueName;
    return QStringLiteral("  ") + text;
}

// The closest long option name to a mistyped one, when it is close enough to be meant.
QString closestName(const QString &name)
{
    // Edit distance kept in one row: diagonal holds the previous row's value at j-1 before that
    // cell is overwritten.
    auto distance = [](const QString &a, const QString &b) {
        std::vector<qsizetype> row(size_t(b.size() + 1));
        for (qsizetype j = 0; j <= b.size(); ++j)
            row[size_t(j)] = j;
        for (qsizetype i = 1; i <= a.size(); ++i) {
            qsizetype diagonal = row[0];
            row[0] = i;
            for (qsizetype j = 1; j <= b.size(); ++j) {
                const qsizetype above = row[size_t(j)];
                row[size_t(j)] = std::min({ above + 1, row[size_t(j - 1)] + 1,
                    diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
                diagonal = above;
            }
        }
        return row[size_t(b.size())];
    };
    QString best;
    // Starting at 3 keeps only names within two edits, and a tie keeps the first name in table
    // order. For example, --finf is one edit from --find, so --find is offered.
    qsizetype bestDistance = 3;
    for (const CliOption &option : CliOption::all()) {
        // Hidden options are never suggested.
        if (option.group == CliOption::Group::Hidden)
            continue;
        for (const QString &known : option.names) {
            // Short names score 3, so they never beat the threshold.
            const qsizetype d = known.startsWith(QLatin1String("--")) ? distance(name, known) : 3;
            if (d < bestDistance) {
                best = known;
                bestDistance = d;
            }
        }
    }
    return best;
}

QString unknownOption(const QString &name)
{
    // Only long names get a suggestion; a mistyped short option is named as it stands.
    const QString meant = name.startsWith(QLatin1String("--")) ? closestName(name) : QString();
    return QStringLiteral("unknown option ") + name
        + (meant.isEmpty() ? QString() : QStringLiteral(" (did you mean %1?)").arg(meant));
}

} // namespace

// QCommandLineParser would read the same table, but it keeps options apart from the PATHs and
// so loses where each --files-from stood among them, which is the order of the run.
ParsedOptions parseOptions(const QStringList &arguments)
{
    ParsedOptions parsed;
    CliOptions &options = parsed.options;
    // Set by a lone "--". From then on every argument is a PATH, even one that starts with "-".
    bool onlyPaths = false;
    // Applies an option found as name, with the value given after = or in a cluster, if any.
    auto take = [&](qsizetype &i, const QString &name, const std::optional<QString> &given) {
        const CliOption *option = CliOption::named(name);
        if (!option)
            return unknownOption(name);
        // A flag given a value with = is an error, not ignored.
        if (!option->takesValue())
            return given ? name + QStringLiteral(" takes no value") : option->apply(options, {});
        if (given)
            return option->apply(options, *given);
        // An optional value is the next argument only when that is no option.
        if (option->valueOptional
            && (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1Char('-'))))
            return option->apply(options, QString());
        if (i + 1 < arguments.size())
            return option->apply(options, arguments[++i]);
        // The value was required and the arguments ran out.
        return name + QStringLiteral(" needs a value");
    };
    // The walk stops at the first error, so later arguments are never applied.
    for (qsizetype i = 0; i < arguments.size() && parsed.error.isEmpty(); ++i) {
        const QString &argument = arguments[i];
        // A lone "-" names a file, as does everything after "--".
        if (onlyPaths || !argument.startsWith(QLatin1Char('-')) || argument.size() == 1) {
            parsed.error = CliOption::path().apply(options, argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            onlyPaths = true;
            continue;
        }
        if (argument.startsWith(QLatin1String("--"))) {
            // equals > 0 splits --name=value. The value may be empty, as in --replace=, and it
            // still counts as given.
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            parsed.error = equals > 0 ? take(i, argument.left(equals), argument.mid(equals + 1))
                                      : take(i, argument, std::nullopt);
            continue;
        }
        // Short options may stand together ("-nq"), and the last may take the rest of the
        // word as its value ("-j4"), as getopt reads them. A short name not in the table ("-x")
        // is a mistyped option, never a file name.
        for (qsizetype at = 1; at < argument.size() && parsed.error.isEmpty(); ++at) {
            const QString name = QLatin1Char('-') + argument.at(at);
            const CliOption *option = CliOption::named(name);
            if (option && option->takesValue() && at + 1 < argument.size()) {
                parsed.error = take(i, name, argument.mid(at + 1));
                break;
            }
            parsed.error = take(i, name, std::nullopt);
        }
    }
    // Help, version and completion skip the combination checks, so --help alone, with no find
    // text, is no error.
    if (parsed.error.isEmpty() && !options.help && !options.version && !options.bashCompletion)
        parsed.error = combinationError(options);
    return parsed;
}

QString usageErrorText(const QString &error)
{
    return QStringLiteral("brimwell-cli: ") + error
        + QStringLiteral("\nTry 'brimwell-cli --help'.\n");
}

std::optional<ChangeReport::Format> reportFormat(const CliOptions &options)
{
    // Any --report-format value other than "csv" gives JSON lines here.
    if (options.reportFormat)
        return *options.reportFormat == QLatin1String("csv") ? ChangeReport::Format::Csv
                                                             : ChangeReport::Format::JsonLines;
    // Without --report-format the file's name decides, and without --report there is no format.
    return options.reportFile ? ChangeReport::formatOf(*options.reportFile) : std::nullopt;
}

QStringList placeNames()
{
    QStringList names;
    // Walks every index below textPlaceCount, so the order is that of the TextPlace values.
    for (int index = 0; index < textPlaceCount; ++index)
        names << textPlaceName(TextPlace(index));
    return names;
}

QString usageText()
{
    QString text = QStringLiteral(
        "usage: brimwell-cli [OPTION...] --find TEXT --replace TEXT PATH...\n"
        "       brimwell-cli [OPTION...] --sets FILE [--separator SEP] PATH...\n"
        "       brimwell-cli [OPTION...] (--find ... | --sets ...) --files-from LIST\n"
        "       brimwell-cli --undo [RUN-ID] | --runs\n"
        "\n"
        "Finds and replaces text in Visio drawings, saving each in place.\n"
        "A PATH that is a folder stands for every drawing in its whole tree; symbolic\n"
        "links to folders in it are not followed unless --follow-links is given.\n"
        "Prints a line for each drawing changed or failed and a closing line; messages\n"
        "about a file read \"brimwell-cli: PATH: message\" on standard error.\n"
        "\n"
        "  brimwell-cli -n -e Contoso -r Fabrikam plans/     what would change\n"
        "  brimwell-cli -e Contoso -r Fabrikam --backup .orig plans/\n"
        "  brimwell-cli --sets pairs.txt -o out/ plans/      changed copies in out/\n");
    const std::vector<CliOption> &options = CliOption::all();
    qsizetype column = 0;
    // Widest heading of all options, hidden ones included, plus three spaces, so every description
    // starts at the same column.
    for (const CliOption &option : options)
        column = std::max(column, heading(option).size() + 3);
    std::optional<CliOption::Group> group;
    for (const CliOption &option : options) {
        if (option.group == CliOption::Group::Hidden)
            continue;
        // A title is written whenever the group differs from the previous visible option's group.
        // A group split apart in the table gets its title twice.
        if (option.group != group) {
            text += QLatin1Char('\n') + CliOption::groupTitle(option.group) + QLatin1Char('\n');
            group = option.group;
        }
        const QString head = heading(option);
        // The first help line follows the padding and later ones indent to the column; width 79
        // keeps lines under 80 characters.
        text += head + QString(column - head.size(), QLatin1Char(' '))
            + wrapped(option.help, column, 79) + QLatin1Char('\n');
    }
    text += QLatin1Char('\n')
        + wrapped(QStringLiteral("Exit status: 0 when every drawing was processed without a "
                                 "failure; 1 when any failure was reported (a PATH that names "
                                 "nothing is one, and so is a folder that cannot be read) or the "
                                 "results could not be written to "
                                 "standard output or the report, or (--undo) when a drawing "
                                 "was not put back; 2 for a usage error or a list "
                                 "of files that could not be read."),
            0, 79)
        + QLatin1Char('\n');
    return text;
}
