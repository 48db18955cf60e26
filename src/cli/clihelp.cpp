#include "cli/clicommands.h"
#include "cli/cloudcommands.h"

#include <QString>

QString CliHelpText()
{
    return QStringLiteral(R"(Usage: quorvane-cli COMMAND [ARGUMENTS]

Works on the same data folder, jobs list and job files as the windowed
program ($XDG_CONFIG_HOME/Quorvane, by default ~/.config/Quorvane).

Commands:
  list
      One line per job, separated by tabs: name, kind, status, last result.

  create NAME --source PATH [--source PATH ...] (--to DIR | --to-smb UNC [--user U] [--password P])
         [--type incremental|differential|full|sync]
         [--full-every N | --full-when-percent P] [--keep N] [--remove-old-first]
         [--include-ext "txt;doc" | --exclude-ext "tmp;bak"]
         [--zip single|each] [--zip-password P] [--zip-encryption aes128|aes192|aes256|pkzip]
         [--zip-level none|fastest|normal|max] [--no-compress-ext "zip;jpg"]
         [--weekdays 1,3,5 | --monthdays 1,15] [--at HH:MM:SS ...] [--catch-up]
      Makes a files-and-folders backup job.
      --source        a file or folder to back up (a folder with everything in it)
      --to            a local folder for the backups
      --to-smb        a network share, as \\server\share\dir, //server/share/dir or
                      smb://server[:port]/share/dir, with --user and --password
                      (or smb://user:password@server/share/dir)
      --type          the kind of backup set (default incremental; sync keeps one
                      mirror copy of the sources)
      --full-every N  an incremental or differential job makes a full copy after
                      N copies (default 5) ...
      --full-when-percent P
                      ... or when the copies since the last full one reach P% of it
      --keep N        full copies (each with its dependent copies) to keep; 0 keeps
                      all (default 10)
      --remove-old-first
                      remove the copies beyond --keep before a new backup, not after
      --include-ext, --exclude-ext
                      back up only, or leave out, files with these extensions
      --zip           store each run as one ZIP archive (single) or one archive per
                      file (each)
      --zip-password  protect the archives (default encryption aes256)
      --zip-level     compression level (default normal)
      --no-compress-ext
                      extensions stored without compression (default:
                      zip;rar;7z;cab;mp3;jpg;gif;ace;jar;gz;tar;chm;png;sit;sitx;rpm)
      --weekdays      run on these days of the week (1 Monday ... 7 Sunday) ...
      --monthdays     ... or on these days of the month (1 ... 31)
      --at            the start times of those days (one or more)
      --catch-up      run as soon as possible after a scheduled start was missed

  backup NAME
      Runs the backup now, with a progress bar on standard error and the run's
      summary line on standard output. Ctrl-C cancels the run cleanly.

  points NAME
      The restore points of the job, numbered from 1, oldest first.

  restore NAME (--point N | --latest) --to DIR [--password P]
      Restores a restore point into DIR (created when missing). --password opens
      password-protected archives. Ctrl-C cancels the restore.

  remove NAME [--keep-backups]
      Removes the job and, unless --keep-backups is given, its backups at the
      destination.

  log NAME [--history]
      Prints the job's newest run log, or with --history its history.

  run
      Runs the scheduler without a window until Ctrl-C (for computers without a
      desktop). Only one scheduler runs per data folder.
)") + CloudHelpText() + QStringLiteral(R"(

Passwords can come from the environment instead of the command line, so that
they do not show in the process list:
  QV_SMB_PASSWORD   the network share's password (create --to-smb)
  QV_ZIP_PASSWORD   the ZIP password (create --zip, restore)

Job names are matched exactly, letter case included.

Exit codes:
  backup, restore   0 finished, 1 finished with warnings, 2 finished with errors,
                    3 cancelled or not connected
  other commands    0 done, 1 failed
  all commands      64 wrong arguments (unknown command or option, missing or
                    invalid value, no job of that name)
  backup, points, restore, remove
                    75 the job is busy in another process (the windowed
                    program, "quorvane-cli run" or another quorvane-cli runs,
                    restores or removes it); nothing was done

  create and remove change the jobs list: they refuse to run while the windowed
  program or "quorvane-cli run" is running, because that keeps the list open.)");
}
