#pragma once
// The application catalogue: which applications an application-data job
// knows and where each keeps its settings. It is read from the "*.adp"
// files of the folder "AppDataBackupPaths" beside the program, once per
// process, and shared read-only from then on.
//
// A catalogue file is a list of applications separated by one empty line:
// the first line of each is its name, then one entry per line; a line that
// begins with "HKEY_" names a settings folder of the desktop's database
// (dconf, see appregistry.h), any other line a folder, a file or a mask
// ("<folder>/*.ext"). Entries may begin with a variable (ExpandAppPath).
#include "jobs/jobtypes.h"

#include <QList>
#include <QString>
#include <QStringList>

// Applies the catalogue grammar to the lines of one file whose name
// (without folder and extension) is `category`, appending to `into`.
void ParseCatalogueLines(const QStringList &lines, const QString &category, QList<TAppData> &into);

// The lines of a catalogue file's bytes: a byte-order mark selects UTF-8 or
// UTF-16 (LE or BE), otherwise UTF-8. Lines end at LF, CR LF or CR; a final
// line break does not open an empty last line.
QStringList CatalogueTextLines(const QByteArray &bytes);

// Rebuilds the catalogue from the catalogue folder. True when every file
// was read and at least one application was found; that result is kept
// (AppCatalogueLoaded). On a failure the applications read before it stay.
bool LoadAppCatalogue();
// The catalogue as last loaded.
QList<TAppData> AppCatalogue();
bool AppCatalogueLoaded();
// Loads the catalogue unless a load succeeded before; true when it is loaded.
bool EnsureAppCatalogue();

// The folder the catalogue is read from ("AppDataBackupPaths" beside the
// program); tests point it elsewhere (an empty path restores the default)
// and forget what was loaded.
QString AppCatalogueFolder();
void SetAppCatalogueFolder(const QString &folder);
void ForgetAppCatalogue();

// The first application of `catalogue` named `name` exactly, or null.
const TAppData *FindApp(const QList<TAppData> &catalogue, const QString &name);

// The launcher folders: Steam's installation (~/.steam/root, else
// $XDG_DATA_HOME/Steam, default ~/.local/share/Steam) and the Ubisoft
// launcher's (none on this system). Refreshed by the load and at the start
// of every backup and restore.
void DetectLauncherFolders();
QString SteamInstallPath();
QString UbisoftLauncherDir();

// The path an entry names on this computer, or "" when it does not apply
// here (its variable is unknown, unset or its launcher is missing). Only a
// variable at the start ("%NAME%...") is expanded:
//   %STEAM%        Steam's installation folder
//   %STEAM_CLOUD%  "%STEAM_CLOUD%/<rest>": the first user folder of Steam's
//                  "userdata" (by name) that holds <rest>
//   %UPLAY%        the same below the Ubisoft launcher's "savegames"
//   %SAVED_GAMES%  never present
//   %REGISTRY%     "%REGISTRY%<rest>|<settings key>": the text of that key
//                  (appregistry.h) followed by <rest>
//   anything else  the environment variable; the XDG base folders
//                  (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
//                  XDG_STATE_HOME) take their standard defaults below
//                  $HOME when unset, as every desktop application does.
QString ExpandAppPath(const QString &entry);

// The three forms of a folder entry after expansion.
enum class AppEntryForm { Folder, Mask, File, Missing };
AppEntryForm FormOfExpandedEntry(const QString &path);
// A mask "<folder>/*.ext" split into its folder and its pattern ("*.ext").
void SplitMask(const QString &path, QString &folder, QString &pattern);
// Whether a file name matches a mask pattern "*.ext": its extension
// (from its last dot) equals the pattern's, letter case ignored. "*.*"
// matches nothing.
bool MaskSelects(const QString &pattern, const QString &fileName);

// An application is present when one of its folder entries expands to an
// existing folder, or else one of its settings keys exists. Files and masks
// alone never make it present.
bool IsAppPresent(const TAppData &app);
