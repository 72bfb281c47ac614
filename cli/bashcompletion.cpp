#include "cli/bashcompletion.h"

#include "cli/clioption.h"
#include "cli/options.h"

namespace {

// The names of the visible options whose value completes as asked, as a case pattern.
QString namesCompleting(CliOption::Completion completion)
{
    QStringList names;
    for (const CliOption &option : CliOption::all()) {
        if (option.group != CliOption::Group::Hidden && option.takesValue()
            && !option.names.isEmpty() && option.completion == completion)
            names << option.names;
    }
    return names.join(QLatin1Char('|'));
}

} // namespace

QString bashCompletion()
{
    QStringList every;
    for (const CliOption &option : CliOption::all()) {
        if (option.group != CliOption::Group::Hidden)
            every << option.names;
    }
    QString cases;
    auto addCase = [&](CliOption::Completion completion, const QString &body) {
        const QString names = namesCompleting(completion);
        if (!names.isEmpty())
            cases += QStringLiteral("        ") + names + QStringLiteral(")\n") + body
                + QStringLiteral("            return ;;\n");
    };
    addCase(CliOption::Completion::File,
        QStringLiteral("            COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                       "            compopt -o filenames 2>/dev/null\n"));
    addCase(CliOption::Completion::Folder,
        QStringLiteral("            COMPREPLY=($(compgen -d -- \"$cur\"))\n"
                       "            compopt -o filenames 2>/dev/null\n"));
    addCase(CliOption::Completion::PlaceList,
        QStringLiteral(
            "            local done=${cur%\"${cur##*,}\"}\n"
            "            COMPREPLY=($(compgen -P \"$done\" -W \"%1\" -- \"${cur##*,}\"))\n"
            "            compopt -o nospace 2>/dev/null\n")
            .arg((placeNames() << QStringLiteral("all")).join(QLatin1Char(' '))));
    addCase(CliOption::Completion::Nothing, QString());
    return QStringLiteral("# bash completion for brimwell-cli, written by brimwell-cli "
                          "--bash-completion\n"
                          "_brimwell_cli()\n"
                          "{\n"
                          "    local cur prev\n"
                          "    cur=${COMP_WORDS[COMP_CWORD]}\n"
                          "    prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                          "    case $prev in\n")
        + cases
        + QStringLiteral("    esac\n"
                         "    if [[ $cur == -* ]]; then\n"
                         "        COMPREPLY=($(compgen -W \"%1\" -- \"$cur\"))\n"
                         "        return\n"
                         "    fi\n"
                         "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                         "    compopt -o filenames 2>/dev/null\n"
                         "}\n"
                         "complete -F _brimwell_cli brimwell-cli\n")
              .arg(every.join(QLatin1Char(' ')));
}
