#pragma once

#include "engine/model/automation.h"

#include <memory>
#include <vector>

class DirectPage;
class DrawingFile;

// The pages of an open drawing: foreground pages, then background pages.
class DirectPages final : public Automation::Pages
{
public:
    explicit DirectPages(DrawingFile &file);
    ~DirectPages() override;

    int count() const override;
    Automation::Page &item(int index) override;

private:
    std::vector<std::unique_ptr<DirectPage>> m_pages;
};
