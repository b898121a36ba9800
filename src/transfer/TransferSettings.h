#pragma once
// The file commands' settings, read from the key "Preferences" when a paste starts. They are
// written by the preferences, never here.
struct TransferSettings
{
    // "CheckZIP.Checked": offer to archive the items a paste replaces. On when absent.
    bool originalsArchive = true;

    // Reads the group under its guard; what could not be read keeps its default.
    static TransferSettings load();
};
