#pragma once

#include "engine/model/automation.h"

#include <memory>

class DirectShapes;
class DirectTextValues;
class DrawingFile;

// A page of an open drawing; its part is read when its shapes are first asked for.
class DirectPage final : public Automation::Page
{
public:
    DirectPage(DrawingFile &file, int index);
    ~DirectPage() override;

    Automation::Shapes &shapes() override;
    QString name() const override;
    std::vector<Automation::NameReference> setName(const QString &name) override;
    Automation::TextValues &comments() override;
    Automation::TextValues &textCells(Automation::CellRows rows) override;

private:
    DrawingFile &m_file;
    int m_index = 0;
    std::unique_ptr<DirectShapes> m_shapes;
    std::unique_ptr<DirectTextValues> m_comments;
    std::unique_ptr<DirectTextValues> m_dataCells;
    std::unique_ptr<DirectTextValues> m_userCells;
};
