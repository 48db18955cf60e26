#pragma once
// Adding, editing and removing FTP accounts as every window offers it (the
// accounts window, the wizards' FTP card): the editor, the question before
// a removal, and the options file saved at once after each change. The
// rules themselves are options/ftpaccounts.h.
class QWidget;

// The editor, cleared; when accepted, the account is appended to
// Options().FTPAccounts with the next ID and the options are saved.
// Returns the new account's index, or -1 when the editor was cancelled.
int AddFTPAccountWithEditor(QWidget *parent);

// The editor on the account at `index`; when accepted, the account takes
// the editor's values (its ID stays) and the options are saved. Returns
// whether it was changed.
bool EditFTPAccountWithEditor(int index, QWidget *parent);

// Asks "Remove this FTP account from the list?" (Yes, Cancel); on Yes
// removes the account at `index` and saves the options. Returns whether it
// was removed; `selectAfter` then holds the index to select (-1: none left).
bool RemoveFTPAccountAsked(int index, int *selectAfter, QWidget *parent);
