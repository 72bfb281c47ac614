// The drawing check on inputs from libFuzzer. Built once per format: the extension of the
// scratch file says which reader the engine picks first.
#include "fuzz/drawingcheck.h"

#include <cstdio>
#include <cstdlib>

#ifndef BRIMWELL_FUZZ_EXTENSION
#error "BRIMWELL_FUZZ_EXTENSION names the extension of the drawings this target reads"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString problem
        = checkDrawing(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
            QStringLiteral(BRIMWELL_FUZZ_EXTENSION));
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        std::abort();
    }
    return 0;
}
