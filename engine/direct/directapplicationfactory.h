#pragma once

#include "engine/automation.h"

// The factory of the built-in engine: create gives an application that edits drawing files
// itself; attach fails, since no drawing application runs beside us.
class DirectApplicationFactory final : public Automation::ApplicationFactory
{
public:
    std::unique_ptr<Automation::Application> create(const QString &progId) override;
    std::unique_ptr<Automation::Application> attach(const QString &progId) override;
};
