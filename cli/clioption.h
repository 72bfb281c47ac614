#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct CliOptions;

// One entry of the batch program's option table, which parsing, --help and the bash completion
// all read, so the three cannot tell different stories.
struct CliOption
{
    // The heading --help lists the option under.
    enum class Group { Find, Where, Which, Written, Journal, Told, Running, Hidden };
    // What the shell offers for the option's value.
    enum class Completion { Nothing, File, Folder, PlaceList };

    // The names it is given by ("-0", "--null"); none for the PATH arguments.
    QStringList names;
    // The value it takes as --help names it ("TEXT"); empty for a switch.
    QString valueName;
    Group group = Group::Hidden;
    // What --help says of it, one paragraph that the usage text wraps.
    QString help;
    Completion completion = Completion::Nothing;
    // Applies the value (empty for a switch) to the options; returns the usage error, if any.
    std::function<QString(CliOptions &, const QString &)> apply;
    // The value may be left out (--undo, --undo RUN-ID): the next argument is taken for it
    // only when it is no option.
    bool valueOptional = false;

    bool takesValue() const { return !valueName.isEmpty(); }

    // Every option, in the order --help lists them, the PATH arguments among them.
    static const std::vector<CliOption> &all();
    // The option a name stands for ("--find", "-0"), or nullptr.
    static const CliOption *named(const QString &name);
    // The entry of the arguments that are no option.
    static const CliOption &path();
    // The heading of a group in --help.
    static QString groupTitle(Group group);
};
