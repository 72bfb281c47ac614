#pragma once

#include <QString>

#include <memory>

class QSettings;

// The per-user store of preferences: application name "Halvery", section "Brimwell", a key.
class SettingsStore
{
public:
    // The user's own store (an INI file in the XDG config folder).
    SettingsStore();
    // A store in the given INI file; tests use one in a temporary folder.
    explicit SettingsStore(const QString &iniPath);
    ~SettingsStore();

    // The stored text, or the given default when the key was never written.
    QString read(const QString &key, const QString &defaultText) const;
    // Creates or replaces the value; throws a Failure when the store cannot be written.
    void write(const QString &key, const QString &text);

private:
    std::unique_ptr<QSettings> m_settings;
};
