#pragma once
// The update check's record, set by hand: a null text removes it.
#include "SettingsKey.h"

#include <QtTest>

namespace rvtest {

inline void setUpdateRecord(const QString &version)
{
    SettingsKey key(SettingsKey::Access::ReadWrite);
    QVERIFY(key.openKey(QStringLiteral("Mainform"), true));
    if (version.isNull())
        key.deleteValue(QStringLiteral("NouvelleVersion"));
    else
        key.writeString(QStringLiteral("NouvelleVersion"), version);
}

} // namespace rvtest
