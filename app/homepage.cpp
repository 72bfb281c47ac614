/*
 * Draws a number from 1 to 100 from a time-seeded generator and opens the home page when it is 7,
 * so about one start in a hundred.
 */
#include "app/homepage.h"

#include "core/prompter.h"

#include <QRandomGenerator>
#include <QTime>

int Main::homePageNumber(double fraction)
{
    // A fraction of 0.0 gives 1 and 0.995 gives int(99.5) + 1 = 100, so every fraction below 1
    // lands in 1 to 100.
    return int(100.0 * fraction) + 1;
}

int Main::drawHomePageNumber()
{
    QRandomGenerator generator(quint32(QTime::currentTime().msecsSinceStartOfDay()));
    return homePageNumber(generator.generateDouble());
}

void Main::MaybeOpenHomePage(Prompter &prompter, const std::function<int()> &drawNumber)
{
    if (drawNumber() == 7)
        prompter.openExternal(QString::fromLatin1(homePageAddress));
}
