#include "core/failure.h"
#include "filelist/pathfilter.h"

#include <gtest/gtest.h>

namespace {

struct FilterCase
{
    const char *includes; // patterns separated by "|", or ""
    const char *excludes;
    const char *path;
    bool taken;
};

PathFilter filterOf(const FilterCase &c)
{
    PathFilter filter;
    for (const QString &pattern :
        QString::fromUtf8(c.includes).split(QLatin1Char('|'), Qt::SkipEmptyParts))
        filter.include(pattern);
    for (const QString &pattern :
        QString::fromUtf8(c.excludes).split(QLatin1Char('|'), Qt::SkipEmptyParts))
        filter.exclude(pattern);
    return filter;
}

} // namespace

TEST(PathFilter, TakesWhatTheIncludesAndExcludesSay)
{
    const FilterCase cases[] = {
        // Nothing given: everything.
        { "", "", "a/b/plan.vsdx", true },
        // Without "/": the name at any depth.
        { "*.vsdx", "", "plan.vsdx", true },
        { "*.vsdx", "", "a/b/plan.vsdx", true },
        { "*.vsdx", "", "a/b/plan.vdx", false },
        { "plan?.vsdx", "", "x/plan1.vsdx", true },
        { "plan?.vsdx", "", "x/plan12.vsdx", false },
        { "[ps]lan.vsdx", "", "slan.vsdx", true },
        { "[!ps]lan.vsdx", "", "slan.vsdx", false },
        { "[!ps]lan.vsdx", "", "klan.vsdx", true },
        // Names are compared exactly.
        { "*.vsdx", "", "PLAN.VSDX", false },
        // A folder's name takes everything in it, at any depth.
        { "", "Archive", "Archive/plan.vsdx", false },
        { "", "Archive", "sites/Archive/old/plan.vsdx", false },
        { "", "Archive", "sites/Archived/plan.vsdx", true },
        // A trailing "/" means folders only.
        { "", "plan.vsdx/", "plan.vsdx", true },
        { "", "old/", "old/plan.vsdx", false },
        { "", "old/", "x/old", true },
        // With "/": the path relative to the folder given.
        { "sites/*.vsdx", "", "sites/plan.vsdx", true },
        { "sites/*.vsdx", "", "sites/north/plan.vsdx", false },
        { "sites/*.vsdx", "", "other/sites/plan.vsdx", false },
        { "/plan.vsdx", "", "plan.vsdx", true },
        { "/plan.vsdx", "", "a/plan.vsdx", false },
        // "**" crosses folders, "*" does not.
        { "sites/**/*.vsdx", "", "sites/plan.vsdx", true },
        { "sites/**/*.vsdx", "", "sites/a/b/plan.vsdx", true },
        { "sites/**", "", "sites/a/b/plan.vsdx", true },
        { "**/net/*.vsdx", "", "net/map.vsdx", true },
        { "**/net/*.vsdx", "", "x/y/net/map.vsdx", true },
        { "s*/plan.vsdx", "", "sites/north/plan.vsdx", false },
        // Excludes win over includes; several includes are any of them.
        { "*.vsdx", "old/**", "old/plan.vsdx", false },
        { "*.vsdx", "old/**", "new/plan.vsdx", true },
        { "*.vsdx|*.vdx", "", "a/map.vdx", true },
        { "", "*~|.*", "a/.hidden.vsdx", false },
        // Characters a regular expression would read are plain here.
        { "plan (1).vsdx", "", "plan (1).vsdx", true },
        { "a+b.vsdx", "", "aab.vsdx", false },
        { "\\*.vsdx", "", "*.vsdx", true },
        { "\\*.vsdx", "", "x.vsdx", false },
        { "Pläne/*", "", "Pläne/ü.vsdx", true },
    };
    for (const FilterCase &c : cases) {
        EXPECT_EQ(filterOf(c).takes(QString::fromUtf8(c.path)),
            c.taken ? PathFilter::Take::Yes : PathFilter::Take::No)
            << "include " << c.includes << " exclude " << c.excludes << " path " << c.path;
    }
}

TEST(PathFilter, RefusesAPatternItCannotRead)
{
    for (const char *pattern : { "plan[1.vsdx", "", "/" }) {
        PathFilter filter;
        EXPECT_THROW(filter.exclude(QString::fromUtf8(pattern)), Failure) << pattern;
    }
}

// A name that is not UTF-8 keeps each stray byte as a lone surrogate (NativeName).
TEST(PathFilter, MatchesNamesThatAreNotUtf8)
{
    const QString name = QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".vsdx");
    PathFilter filter;
    filter.include(QStringLiteral("*.vsdx"));
    filter.exclude(QStringLiteral("old"));
    EXPECT_EQ(filter.takes(QStringLiteral("plans/") + name), PathFilter::Take::Yes);
    EXPECT_EQ(filter.takes(QStringLiteral("old/") + name), PathFilter::Take::No);
    PathFilter single;
    single.include(QStringLiteral("caf?.vsdx"));
    EXPECT_EQ(single.takes(name), PathFilter::Take::Yes);
}

// Against a long name of one letter, each "*" may take any number of them: the matcher gives
// up long before it has tried every way. Such a pattern must not count as one that does not
// match, or an excluded file would be changed.
TEST(PathFilter, APatternTheMatcherGivesUpOnLeavesTheFileUndecided)
{
    const QString hostile = QStringLiteral("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*c");
    const QString path
        = QStringLiteral("plans/") + QString(200, QLatin1Char('a')) + QStringLiteral("c.vsdx");
    const struct
    {
        const char *name;
        QStringList includes;
        QStringList excludes;
        PathFilter::Take take;
    } cases[] = {
        { "an exclude that cannot be matched leaves it undecided", {}, { hostile },
            PathFilter::Take::Undecided },
        { "an include that cannot be matched leaves it undecided", { hostile }, {},
            PathFilter::Take::Undecided },
        { "an exclude that matches decides alone", {}, { hostile, QStringLiteral("plans") },
            PathFilter::Take::No },
        { "an include that does not match decides alone", { QStringLiteral("*.vdx") }, { hostile },
            PathFilter::Take::No },
        { "another include that matches does not decide against the doubtful exclude",
            { QStringLiteral("*.vsdx") }, { hostile }, PathFilter::Take::Undecided },
        { "another include that matches takes it", { hostile, QStringLiteral("*.vsdx") }, {},
            PathFilter::Take::Yes },
    };
    for (const auto &c : cases) {
        PathFilter filter;
        for (const QString &pattern : c.includes)
            filter.include(pattern);
        for (const QString &pattern : c.excludes)
            filter.exclude(pattern);
        QString undecided;
        EXPECT_EQ(filter.takes(path, &undecided), c.take) << c.name;
        EXPECT_EQ(undecided, c.take == PathFilter::Take::Undecided ? hostile : QString()) << c.name;
    }
    // A short name is decided by the same pattern.
    PathFilter filter;
    filter.exclude(hostile);
    EXPECT_EQ(filter.takes(QStringLiteral("plans/aac.vsdx")), PathFilter::Take::Yes);
}
