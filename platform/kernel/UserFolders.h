#pragma once
// Where what a person's use of the program writes is kept, after the XDG base
// directories: settings under $XDG_CONFIG_HOME/lumicrafter (by default
// ~/.config/lumicrafter), scratch files under $XDG_CACHE_HOME/lumicrafter
// (~/.cache/lumicrafter). The program's own files (its resource libraries and
// read-only data) stay beside the executable. Each folder is made, private to
// the user, when asked for.
#include <string>

// Host folder of the user's settings; without a home, a folder of the user's
// own under $TMPDIR or /tmp.
std::string HostConfigFolder();
// Host folder of scratch files; without a home, $TMPDIR or /tmp.
std::string HostCacheFolder();
// The user's home folder ($HOME); empty when unset, not absolute or not a folder.
std::string HostHomeFolder();
