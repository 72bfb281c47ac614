#pragma once

#include "engine/direct/drawingfilesettings.h"
#include "engine/model/automation.h"

#include <memory>

class DirectDocuments;

// An application of the built-in engine: it opens and writes drawing files itself, so there is
// nothing to show and nothing to wait for.
class DirectApplication final : public Automation::Application
{
public:
    explicit DirectApplication(const DrawingFileSettings &settings);
    ~DirectApplication() override;

    QString name() const override;
    void setVisible(bool visible) override;
    Automation::Documents &documents() override;
    Automation::Document &activeDocument() override;
    void quit() override;
    int settleSeconds() const override;

private:
    std::unique_ptr<DirectDocuments> m_documents;
};
