#pragma once

#include <QString>

// Where the program keeps settings.dat, forms.dat, bramblequill.ini and its browser profiles:
// $XDG_DATA_HOME/bramblequill/ (default ~/.local/share/bramblequill/), created owner-only on first
// use. Returns the path with a trailing '/', or an empty string when the folder cannot be made.
QString DataFolder();

// The folder for the single-instance lock and socket: $XDG_RUNTIME_DIR when it is set and exists,
// else the data folder. Empty when neither is available.
QString RuntimeFolder();
