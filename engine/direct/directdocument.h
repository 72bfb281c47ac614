#pragma once

#include "engine/model/automation.h"

#include <functional>
#include <memory>

class DirectPages;
class DirectTextValues;
class DrawingFile;
struct DrawingFileSettings;

// An open drawing. Closing it releases everything it read; the object itself stays until its
// application goes, refusing further use.
class DirectDocument final : public Automation::Document
{
public:
    // Opens the drawing to be saved as settings say; throws a Failure when it cannot. onClose
    // is told when it closes.
    DirectDocument(const QString &path, const DrawingFileSettings &settings,
        std::function<void(DirectDocument *)> onClose);
    ~DirectDocument() override;

    Automation::Pages &pages() override;
    Automation::TextValues &textCells(Automation::CellRows rows) override;
    Automation::TextValues &properties() override;
    Automation::TextValues &headerFooter() override;
    void saveAs(const QString &path) override;
    void saveCopy(const QString &path, bool replaceFile) override;
    void saveKeepingBackup(const QString &backupPath) override;
    bool saved() const override;
    QStringList saveNotes() const override;
    void rehearseSaves(bool rehearse) override { m_rehearse = rehearse; }
    void close() override;

    bool isOpen() const { return bool(m_file); }

private:
    DrawingFile &file();

    std::unique_ptr<DrawingFile> m_file;
    bool m_rehearse = false;
    std::unique_ptr<DirectPages> m_pages;
    std::unique_ptr<DirectTextValues> m_dataCells;
    std::unique_ptr<DirectTextValues> m_userCells;
    std::unique_ptr<DirectTextValues> m_properties;
    std::unique_ptr<DirectTextValues> m_headerFooter;
    std::function<void(DirectDocument *)> m_onClose;
};
