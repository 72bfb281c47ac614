#pragma once

#include <QString>
#include <QStringList>

class Form1;

// Drawings the desktop hands to the program when the user opens them with it.
namespace Main {

// The arguments after the program's name, each decoded as a file name (NativeName::decode):
// a name that is not UTF-8 keeps its bytes, so that it still opens the file it names.
QStringList commandLineArguments(int argc, const char *const argv[]);

// The paths given on the command line, each made absolute against the folder the program
// started in.
QStringList openedPaths(const QStringList &arguments, const QString &startFolder);

// Adds them to the window's file list as a drop of the same files and folders would: a folder
// stands for its whole tree, and the extension check follows. Nothing escapes: a failure is
// reported by the procedures it passes through.
void addOpenedFiles(Form1 &form, const QStringList &paths);

} // namespace Main
