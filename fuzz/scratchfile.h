#pragma once

#include <QByteArray>
#include <QString>

// The one file a fuzz check hands an input to code that reads only paths: in a folder of the
// process's own, in memory where the machine has /dev/shm, removed when the process ends.
class ScratchFile
{
public:
    // name is the file's name in the folder; its extension tells the reader what it holds.
    explicit ScratchFile(const QString &name);
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    const QString &path() const { return m_path; }
    // Replaces the file with the bytes; aborts when it cannot, since every later input would
    // then test nothing.
    void write(const QByteArray &bytes) const;
    QByteArray read() const;

private:
    QString m_folder;
    QString m_path;
};
