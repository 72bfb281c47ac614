/*
 * Typed settings read and write their values as text under their own keys in a SettingsStore.
 */
#include "core/settings.h"

#include "core/settingsstore.h"
#include "core/textconversion.h"

QString TextSetting::read(const SettingsStore &store) const
{
    return store.read(key(), defaultText());
}

void TextSetting::write(SettingsStore &store, const QString &text) const
{
    store.write(key(), text);
}

int Integer16Setting::read(const SettingsStore &store) const
{
    // The default goes in as decimal text, so a key that was never written parses the same way a
    // stored one does.
    return toInteger16(store.read(key(), QString::number(m_defaultValue)));
}

void Integer16Setting::write(SettingsStore &store, int value) const
{
    store.write(key(), QString::number(value));
}
