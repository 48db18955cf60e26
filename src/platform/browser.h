#pragma once
// Opening an address in the user's web browser from the core and the
// command line (the windows use the desktop's handler): the programs named
// in $BROWSER (a ":"-separated list; "%s" stands for the address, else it
// is appended), else xdg-open. The address is passed as an argument, never
// through a shell.
#include <QString>

// True when a browser program was started; false with `error` otherwise.
bool OpenInBrowser(const QString &url, QString *error);
