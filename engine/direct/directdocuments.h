#pragma once

#include "engine/direct/drawingfilesettings.h"
#include "engine/model/automation.h"

#include <memory>
#include <vector>

class DirectDocument;

// The documents an application of the built-in engine has opened.
class DirectDocuments final : public Automation::Documents
{
public:
    // The documents are opened and saved as settings say.
    explicit DirectDocuments(DrawingFileSettings settings);
    ~DirectDocuments() override;

    Automation::Document &open(const QString &path) override;

    // The document opened last that is still open; throws a Failure when there is none.
    Automation::Document &active();
    // Closes every open document without saving.
    void closeAll();

private:
    void closed(DirectDocument *document);

    DrawingFileSettings m_settings;
    std::vector<std::unique_ptr<DirectDocument>> m_documents;
    DirectDocument *m_active = nullptr;
};
