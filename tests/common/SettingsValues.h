#pragma once
// The values of one settings key as a test compares them: integers as int, strings as
// QString; empty when the key does not exist.
#include "SettingsKey.h"

#include <QHash>
#include <QVariant>

namespace rvtest {

inline QHash<QString, QVariant> settingsValues(const QString &keyName)
{
    QHash<QString, QVariant> result;
    SettingsKey key(SettingsKey::Access::ReadOnly);
    if (!key.openKey(keyName, false))
        return result;
    for (const QString &name : key.valueNames()) {
        if (key.valueType(name) == SettingsKey::ValueType::Integer)
            result.insert(name, key.readInteger(name));
        else
            result.insert(name, key.readString(name));
    }
    return result;
}

} // namespace rvtest
