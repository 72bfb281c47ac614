#pragma once

#include "engine/automation.h"

#include <memory>
#include <vector>

class DirectDocument;

// The documents an application of the built-in engine has opened.
class DirectDocuments final : public Automation::Documents
{
public:
    DirectDocuments();
    ~DirectDocuments() override;

    Automation::Document &open(const QString &path) override;

    // The document opened last that is still open; throws a Failure when there is none.
    Automation::Document &active();
    // Closes every open document without saving.
    void closeAll();

private:
    void closed(DirectDocument *document);

    std::vector<std::unique_ptr<DirectDocument>> m_documents;
    DirectDocument *m_active = nullptr;
};
