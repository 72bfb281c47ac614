#pragma once

#include "engine/direct/cellvalue.h"
#include "engine/model/automation.h"

#include <memory>
#include <vector>

class DrawingFile;

// The text values a document holds outside its pages: the document sheet's rows, its
// properties, and the texts of the printed page's header and footer.
namespace DocumentValues {

// The document sheet's data rows or user-defined cells.
std::vector<std::unique_ptr<CellValue>> sheetCells(DrawingFile &file, Automation::CellRows rows);

// The text properties, each named as its part names it: a package's core properties (title,
// subject, creator, keywords, description, lastModifiedBy, category), its application
// properties (Company, Manager) and custom text properties (by their name); an XML drawing's
// DocumentProperties (Title, Subject, Creator, Manager, Company, Category, Keywords, Desc)
// and custom string properties.
std::vector<std::unique_ptr<CellValue>> properties(DrawingFile &file);

// The header's and footer's left, centre and right texts, named by their elements
// (HeaderLeft... FooterRight).
std::vector<std::unique_ptr<CellValue>> headerFooter(DrawingFile &file);

} // namespace DocumentValues
