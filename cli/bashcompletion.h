#pragma once

#include <QString>

// The bash completion script of brimwell-cli, written from its option table: the options
// --help lists, each offering what its value may be (files, folders, places).
QString bashCompletion();
