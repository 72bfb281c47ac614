#pragma once

#include "engine/model/approvedtext.h"
#include "engine/model/textchange.h"
#include "engine/model/textmatch.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class Prompter;
class SetsSource;
class Waiter;

namespace Automation {
class ApplicationFactory;
}

// What a document procedure works with besides its document.
struct DocumentContext
{
    Automation::ApplicationFactory &factory;
    // Failures are reported through it, one "Application Error" box each.
    Prompter &prompter;
    // The clock and event pump of the settle wait after opening.
    Waiter &waiter;
    // The Match Case option, read each time a text is about to be compared: true selects the
    // exact comparison, false the case-insensitive one.
    std::function<bool()> matchCase;
};

// How far a document procedure goes; the defaults are the window program's behaviour.
struct DocumentOptions
{
    // Visit members of members at every depth instead of the page's shapes and their direct
    // members only.
    bool allLevels = false;
    // False for a dry run: replace in memory, close without saving.
    bool save = true;
    // Whole words or a regular expression instead of the plain match.
    MatchOptions match;
    // The places searched, as bits of placeBit(); the window program searches shape text only.
    unsigned places = placeBit(TextPlace::ShapeText);
    // Told of every changed text when set.
    TextChangeObserver *observer = nullptr;
    // When set, a drawing that changed is written to this path instead of its own (folders
    // made as needed), and one that did not change is not written at all.
    QString saveTo;
    // With saveTo, a plain file already at that path is replaced; otherwise the drawing fails
    // and it stays. A symbolic link there is never written through.
    bool replaceSaveTo = false;
    // When set, a drawing saved in place is first kept at this path (a hard link where the file
    // system allows, else a copy); an existing file there is never replaced: the save fails
    // instead.
    QString backupPath;
    // When set, only these texts of the drawing change, each only while its text still is its
    // before, and only into its after; the others are left as they are and not counted. An
    // approved text that is no longer there as it was fails the drawing, which keeps the other
    // approved changes. A value a page's rename carries along follows the rename.
    std::optional<std::vector<ApprovedText>> approved;

    static constexpr unsigned placeBit(TextPlace place) { return 1u << unsigned(place); }
    bool searches(TextPlace place) const { return (places & placeBit(place)) != 0; }
};

// What a document procedure did; the window program ignores it.
struct DocumentResult
{
    // Occurrences replaced in texts that were written back; none when the drawing could not be
    // saved (a dry run counts what a save would have kept).
    int replacements = 0;
    // Failures reported while processing the document.
    int failures = 0;
    // The replacements by place, indexed by TextPlace; they add up to replacements.
    std::array<int, textPlaceCount> byPlace {};
    // Matching values that were left as they are because they come from a master.
    int inheritedLeftAlone = 0;
    // Values computed from written ones that were left for Visio to compute anew.
    int leftToCompute = 0;
    // True when a file was written: the drawing changed and its save went through.
    bool written = false;
    // What the save left undone that the user should know of (a save time that could not be
    // stamped), one sentence each.
    QStringList notes = {};
    // The matches found in a drawing of the binary format, which is read and never changed;
    // each text that holds one is told to the observer as a binary change.
    int binaryMatches = 0;
};

// The document procedures and the check for a running Visio.
namespace Visio1 {

// The ProgID every application object is created or reached by.
QString visioProgId();

// Replaces one find/replace pair in every text of the drawing at path and saves it in place.
// Every failing step is reported and the procedure goes on with the next step; it always
// returns normally. A drawing in the binary format, where the factory has a reader for it, is
// only searched: its matches are counted and told, and the file is left as it is.
DocumentResult ReplaceByFileXY(const QString &path, const QString &findText,
    const QString &replaceText, const DocumentContext &context,
    const DocumentOptions &options = {});

// Applies every set of the list, in list order and each on the result of the ones before, to
// every text of the drawing at path and saves it in place. The sets are read live, by index.
DocumentResult ReplaceByFileXYCombo(const QString &path, const SetsSource &sets,
    const DocumentContext &context, const DocumentOptions &options = {});

// True when the run must not start: a running Visio was found and the user chose not to go on.
bool CancelIfVisioOpen(
    Automation::ApplicationFactory &factory, Prompter &prompter, const QString &applicationTitle);

// True when a running instance can be reached and calls itself "Microsoft Visio".
bool IsVisioRunning(Automation::ApplicationFactory &factory);

} // namespace Visio1
