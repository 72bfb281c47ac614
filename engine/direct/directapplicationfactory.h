#pragma once

#include "engine/direct/drawingfilesettings.h"
#include "engine/model/automation.h"

// The factory of the built-in engine: create gives an application that edits drawing files
// itself; attach fails, since no drawing application runs beside us.
class DirectApplicationFactory final : public Automation::ApplicationFactory
{
public:
    // The applications it creates open and save drawings as settings say.
    explicit DirectApplicationFactory(DrawingFileSettings settings = {});

    std::unique_ptr<Automation::Application> create(const QString &progId) override;
    std::unique_ptr<Automation::Application> attach(const QString &progId) override;
    // libvisio's reader: the engine refuses to open binary drawings, so they are only searched.
    const BinaryDrawingSearch *binaryDrawings() const override;

private:
    DrawingFileSettings m_settings;
};
