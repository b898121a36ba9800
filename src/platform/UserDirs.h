#pragma once
// The user's folders after the XDG base-directory and user-dirs conventions.
// Reads the environment and the user-dirs file on each call: safe from any thread.
#include <QString>

namespace rv::platform {

// $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME, $XDG_STATE_HOME, or their defaults
// under $HOME when unset, empty or not absolute. No trailing "/".
QString configHome();
QString dataHome();
QString cacheHome();
QString stateHome();
QString homeFolder();

// A user folder of $XDG_CONFIG_HOME/user-dirs.dirs: name is DESKTOP, DOCUMENTS, DOWNLOAD,
// MUSIC, PICTURES, PUBLICSHARE, TEMPLATES or VIDEOS. Empty when the entry is missing or
// names the home folder itself (which means "not set"); DESKTOP falls back to ~/Desktop.
QString userDir(const QString &name);

} // namespace rv::platform
