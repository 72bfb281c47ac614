/*
 * Creates applications of the built-in engine, each with a copy of the factory's settings, when
 * the program identifier has the expected prefix. Attaching to a running instance always fails.
 */
#include "engine/direct/directapplicationfactory.h"

#include "core/failure.h"
#include "engine/binary/libvisiodrawingsearch.h"
#include "engine/direct/directapplication.h"

DirectApplicationFactory::DirectApplicationFactory(DrawingFileSettings settings)
    : m_settings(std::move(settings))
{ }

std::unique_ptr<Automation::Application> DirectApplicationFactory::create(const QString &progId)
{
    // The prefix is compared without regard to case, so an identifier with any suffix after the
    // prefix is also accepted.
    if (!progId.startsWith(QLatin1String("Visio.Application"), Qt::CaseInsensitive))
        throw Failure(QStringLiteral("ActiveX component can't create object: %1").arg(progId));
    return std::make_unique<DirectApplication>(m_settings);
}

std::unique_ptr<Automation::Application> DirectApplicationFactory::attach(const QString &progId)
{
    // Nothing of the kind runs on this system, so there is never an instance to reach.
    throw Failure(
        QStringLiteral("ActiveX component can't create object: no running %1").arg(progId));
}

const BinaryDrawingSearch *DirectApplicationFactory::binaryDrawings() const
{
    // A single instance for the whole process, built on first use and returned by address, so
    // callers never own it.
    static const LibvisioDrawingSearch search;
    return &search;
}
