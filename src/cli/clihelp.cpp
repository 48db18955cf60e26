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

  create NAME --source PATH [--source PATH ...]
         (--to DIR | --to-smb UNC [--user U] [--password P] | --to-ftp ID[:/subfolder]
          | --to-cloud SERVICE[:/subfolder])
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
      --to-ftp        a folder on the server of an FTP account (see ftp-account
                      below): the account's ID, then ":" and the folder ("/"
                      when left out), e.g. --to-ftp 2:/backups/laptop
      --to-cloud      a folder of a cloud service (dropbox, google-drive or
                      onedrive), e.g.
                      --to-cloud dropbox:/backups/laptop; sign in first with
                      "cloud login SERVICE"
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

  create NAME --apps "A,B" (--to DIR | --to-smb UNC [--user U] [--password P] | --to-ftp ID[:/subfolder])
         [--weekdays 1,3,5 | --monthdays 1,15] [--at HH:MM:SS ...] [--catch-up]
      Makes an application-data job of the named catalogue applications
      (quorvane-cli apps lists them): their folders, files and settings.
  create NAME --drive-image --drives /,/home
         (--to DIR | --to-smb UNC [--user U] [--password P]) [--keep-versions N]
         [--weekdays 1,3,5 | --monthdays 1,15] [--at HH:MM:SS ...] [--catch-up]
      Makes a drive-image job: each drive (a mounted file system, by its mount
      point) is imaged whole by the image tool wbadmin, which runs through
      pkexec when quorvane-cli does not run as root.
      --keep-versions after a run without errors, keep only the newest N image
                      versions
      "points" lists the image versions; "restore" extracts one into a folder
      (each drive below it where it is mounted). A whole system drive is
      restored from a live system with bsdtar (the restore window shows the
      command).

  backup NAME
      Runs the backup now, with a progress bar on standard error and the run's
      summary line on standard output. Ctrl-C cancels the run cleanly.

  points NAME
      The restore points of the job, numbered from 1, oldest first.

  restore NAME (--point N | --latest) --to DIR [--password P]
      Restores a restore point into DIR (created when missing). --password opens
      password-protected archives. Ctrl-C cancels the restore.

  restore NAME [--apps "A,B"]
      Restores the applications of an application-data job in place (all of
      them when --apps is left out). Their present folders, files and settings
      are first renamed aside with " - RENAMED ON <date>"; nothing is deleted.

  apps
      The application catalogue, one line per application (tab-separated):
      category, name, "present" or "not present" on this computer.

  remove NAME [--keep-backups]
      Removes the job and, unless --keep-backups is given, its backups at the
      destination.

  log NAME [--history]
      Prints the job's newest run log, or with --history its history.

  run
      Runs the scheduler without a window until Ctrl-C (for computers without a
      desktop). Only one scheduler runs per data folder.
)") + CloudHelpText() + QStringLiteral(R"(

  options
      Every option as a NAME=VALUE line (Email.SMTPPort, Proxy.Host, ...);
      passwords show as *** when set.

  options set NAME=VALUE [NAME=VALUE ...]
      Changes options and saves them, with the ranges of the options window
      (booleans true/false, Email.Security 0 none, 1 SSL, 2 TLS, Proxy.PrType
      0 HTTP, 1 SOCKS 4, 2 SOCKS 5). Email.Password and Proxy.Password named
      without "=VALUE" are taken from QV_SMTP_PASSWORD and QV_PROXY_PASSWORD.
      Folders, the program password and start at log-on are changed in the
      options window. Refused while the windowed program or "run" is running.

  test-email
      Sends the test message with the saved e-mail report settings: exit 0
      when the server took it, 1 with the reason when not.

  ftp-account add NAME --host H [--port N] [--user U] [--password P] [--ftps] [--active]
      Adds an FTP account and prints its ID (IDs are never given out twice).
      --port defaults to 21; --ftps speaks explicit TLS (AUTH TLS) with a
      protected data channel; --active uses active instead of passive data
      connections. The password may come from QV_FTP_PASSWORD instead.

  ftp-account list
      One line per account, separated by tabs: ID, name, host, port, user name,
      FTP or FTPS. Passwords are never shown.

  ftp-account remove ID
      Removes the account. Jobs that back up to it keep its ID and cannot
      connect until they get another destination.

  ftp-account test ID
      Connects and logs in with the account and the options' proxy: exit 0 when
      that works, 1 with the reason on standard error when not.

Passwords can come from the environment instead of the command line, so that
they do not show in the process list:
  QV_SMB_PASSWORD   the network share's password (create --to-smb)
  QV_ZIP_PASSWORD   the ZIP password (create --zip, restore)
  QV_FTP_PASSWORD   the FTP account's password (ftp-account add)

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

  create and remove change the jobs list, and options set and ftp-account add
  and remove change the options: they refuse to run while the windowed program
  or "quorvane-cli run" is running, because that keeps both open.)");
}
