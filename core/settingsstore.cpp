/*
 * Wraps a QSettings INI file and puts every key under one section. Each write is flushed at once
 * and then checked for failure.
 */
#include "core/settingsstore.h"

#include "core/failure.h"

#include <QSettings>

namespace {
const QString applicationName = QStringLiteral("Halvery");
const QString section = QStringLiteral("Brimwell");

QString qualified(const QString &key)
{
    return section + QLatin1Char('/') + key;
}
} // namespace

SettingsStore::SettingsStore()
    : m_settings(
        std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, applicationName))
{ }

SettingsStore::SettingsStore(const QString &iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{ }

SettingsStore::~SettingsStore() = default;

QString SettingsStore::read(const QString &key, const QString &defaultText) const
{
    const QVariant value = m_settings->value(qualified(key));
    // An invalid QVariant means the key is absent; a stored empty text is valid and is returned
    // instead of the default.
    return value.isValid() ? value.toString() : defaultText;
}

void SettingsStore::write(const QString &key, const QString &text)
{
    m_settings->setValue(qualified(key), text);
    // sync writes immediately, so status() reports the failure of this write rather than leaving
    // it to a later save.
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw Failure(
            QStringLiteral("The settings could not be saved to %1.").arg(m_settings->fileName()));
}
