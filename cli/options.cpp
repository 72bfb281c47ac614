#include "cli/options.h"

#include "cli/clioption.h"
#include "engine/model/textchange.h"

#include <algorithm>

namespace {

// The checks that concern several options together, once every argument has been read.
QString combinationError(const CliOptions &options)
{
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
    if (options.findText && options.findText->isEmpty())
        return QStringLiteral("the find text is empty");
    if (options.findText && !options.replaceText)
        return QStringLiteral("--find needs --replace TEXT (it may be empty: --replace \"\")");
    if (options.applyReport && !options.inputs.empty())
        return QStringLiteral("--apply takes the drawings from its report: give no PATH or "
                              "--files-from");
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
    qsizetype lineLength = column;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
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
    if (option.takesValue() && option.valueOptional)
        text += QStringLiteral(" [") + option.valueName + QLatin1Char(']');
    else if (option.takesValue())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + option.valueName;
    return QStringLiteral("  ") + text;
}

} // namespace

// QCommandLineParser would read the same table, but it keeps options apart from the PATHs and
// so loses where each --files-from stood among them, which is the order of the run.
ParsedOptions parseOptions(const QStringList &arguments)
{
    ParsedOptions parsed;
    CliOptions &options = parsed.options;
    bool onlyPaths = false;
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
        QString name = argument;
        std::optional<QString> inlineValue;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (argument.startsWith(QLatin1String("--")) && equals > 0) {
            inlineValue = argument.mid(equals + 1);
            name.truncate(equals);
        }
        // A short name not in the table ("-x") is a mistyped option, never a file name.
        const CliOption *option = CliOption::named(name);
        if (!option) {
            parsed.error = QStringLiteral("unknown option ") + name;
        } else if (!option->takesValue()) {
            parsed.error = inlineValue ? name + QStringLiteral(" takes no value")
                                       : option->apply(options, QString());
        } else if (inlineValue) {
            parsed.error = option->apply(options, *inlineValue);
        } else if (option->valueOptional
            && (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1Char('-')))) {
            parsed.error = option->apply(options, QString());
        } else if (i + 1 < arguments.size()) {
            parsed.error = option->apply(options, arguments[++i]);
        } else {
            parsed.error = name + QStringLiteral(" needs a value");
        }
    }
    if (parsed.error.isEmpty() && !options.help && !options.version && !options.bashCompletion)
        parsed.error = combinationError(options);
    return parsed;
}

QStringList placeNames()
{
    QStringList names;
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
        "links to folders in it are not followed unless --follow-links is given.\n");
    const std::vector<CliOption> &options = CliOption::all();
    qsizetype column = 0;
    for (const CliOption &option : options)
        column = std::max(column, heading(option).size() + 3);
    std::optional<CliOption::Group> group;
    for (const CliOption &option : options) {
        if (option.group == CliOption::Group::Hidden)
            continue;
        if (option.group != group) {
            text += QLatin1Char('\n') + CliOption::groupTitle(option.group) + QLatin1Char('\n');
            group = option.group;
        }
        const QString head = heading(option);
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
