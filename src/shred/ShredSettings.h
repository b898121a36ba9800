#pragma once
// The secure-deletion commands' settings, read from the key "Preferences" when a command
// starts. They are written by the preferences, never here.
struct ShredSettings
{
    // "ComboShredderMethod.ItemIndex": the method of a shred, 0 to 5; another number shreds
    // with one pseudorandom pass.
    int methodIndex = 1;

    // Reads the group under its guard. False when a read failed (the user was told; the
    // command then does nothing): the value must be there once the key is.
    static bool load(ShredSettings &settings);
};
