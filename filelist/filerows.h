#pragma once

#include <QString>

// The rows of the file list as the commands over it see them; rows are numbered from 1.
class FileRows
{
public:
    virtual ~FileRows() = default;
    virtual int rowCount() const = 0;
    virtual QString rowText(int row) const = 0;
    virtual void appendRow(const QString &text) = 0;
    virtual void removeRow(int row) = 0;
};
