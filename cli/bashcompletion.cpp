/*
 * Builds the bash completion script for brimwell-cli as one string from the option table. Only
 * options outside the Hidden group take part: their names are offered for a word that starts with
 * a dash, and the names of those that take a value form case arms. Each arm completes that value
 * as files, folders, comma-separated places or nothing. The script's main function first reduces
 * the --name=value forms so that the value completes just as it does after a separate option name.
 */
#include "cli/bashcompletion.h"

#include "cli/clioption.h"
#include "cli/options.h"

namespace {

// The names of the visible options whose value completes as asked, as a case pattern.
QString namesCompleting(CliOption::Completion completion)
{
    // Every name of every matching option is joined with bars, so two such options named a and b
    // give the pattern a|b; the result is empty when no option matches.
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
    // An arm is left out when no option completes this way, since an empty pattern before ) would
    // break the case; each arm ends with return so the generic completion after esac does not run.
    auto addCase = [&](CliOption::Completion completion, const QString &body) {
        const QString names = namesCompleting(completion);
        if (!names.isEmpty())
            cases += QStringLiteral("        ") + names + QStringLiteral(")\n") + body
                + QStringLiteral("            return ;;\n");
    };
    // Names are read one a line into the reply, never split at spaces, and marked as file
    // names so that bash quotes what it inserts.
    addCase(CliOption::Completion::File,
        QStringLiteral("            _brimwell_cli_reply \"$prefix\" -f \"$cur\"\n"));
    addCase(CliOption::Completion::Folder,
        QStringLiteral("            _brimwell_cli_reply \"$prefix\" -d \"$cur\"\n"));
    // done is everything up to and including the last comma, so for cur a,b,c done is a,b, and
    // only c is completed; prefix and done are put back in front of each reply, and nospace lets
    // the user type another comma. The word all is offered beside the place names.
    addCase(CliOption::Completion::PlaceList,
        QStringLiteral(
            "            local done=${cur%\"${cur##*,}\"}\n"
            "            mapfile -t COMPREPLY < <(compgen -P \"$prefix$done\" -W \"%1\" -- "
            "\"${cur##*,}\")\n"
            "            compopt -o nospace 2>/dev/null\n")
            .arg((placeNames() << QStringLiteral("all")).join(QLatin1Char(' '))));
    // An arm with an empty body only returns, so a value that completes as nothing gets no reply
    // at all.
    addCase(CliOption::Completion::Nothing, QString());
    // The %1 below is filled with every visible option name, offered when the current word starts
    // with a dash; any other word completes as a file name.
    return QStringLiteral(
               "# bash completion for brimwell-cli, written by brimwell-cli --bash-completion\n"
               "_brimwell_cli_reply()\n"
               "{\n"
               "    local prefix=$1 kind=$2 cur=$3 name\n"
               "    COMPREPLY=()\n"
               "    while IFS= read -r name; do\n"
               "        COMPREPLY+=(\"$prefix$name\")\n"
               "    done < <(compgen \"$kind\" -- \"$cur\")\n"
               "    [[ -z $prefix ]] && compopt -o filenames 2>/dev/null\n"
               "}\n"
               "_brimwell_cli()\n"
               "{\n"
               "    local cur prev prefix=\n"
               "    cur=${COMP_WORDS[COMP_CWORD]}\n"
               "    prev=${COMP_WORDS[COMP_CWORD-1]}\n"
               "    # --in=te: bash splits the word at = (\"--in\" \"=\" \"te\") unless = was "
               "taken\n"
               "    # out of COMP_WORDBREAKS; either way the value completes as after --in.\n"
               "    if [[ $cur == = ]]; then\n"
               "        cur=\n"
               "    elif [[ $prev == = ]]; then\n"
               "        prev=${COMP_WORDS[COMP_CWORD-2]}\n"
               "    elif [[ $cur == --*=* ]]; then\n"
               "        prev=${cur%%=*}\n"
               "        prefix=$prev=\n"
               "        cur=${cur#*=}\n"
               "    fi\n"
               "    case $prev in\n")
        + cases
        + QStringLiteral("    esac\n"
                         "    if [[ $cur == -* ]]; then\n"
                         "        mapfile -t COMPREPLY < <(compgen -W \"%1\" -- \"$cur\")\n"
                         "        return\n"
                         "    fi\n"
                         "    _brimwell_cli_reply \"\" -f \"$cur\"\n"
                         "}\n"
                         "complete -F _brimwell_cli brimwell-cli\n")
              .arg(every.join(QLatin1Char(' ')));
}
