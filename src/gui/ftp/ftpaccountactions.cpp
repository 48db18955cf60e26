#include "gui/ftp/ftpaccountactions.h"

#include "gui/common/messagedialog.h"
#include "gui/common/modalrun.h"
#include "gui/ftp/ftpsettings.h"
#include "options/ftpaccounts.h"

namespace {
// The accounts are saved with the rest of the options at once, so that a
// job made next refers to an account the options file holds.
void saveOptions(QWidget *parent)
{
    QString error;
    if (!SaveOptions(Options(), OptionsFilePath(), &error))
        ShowErrorDialog(Translate(QStringLiteral("Unable to save the options:")) + QLatin1Char(' ') + error, parent);
}
} // namespace

int AddFTPAccountWithEditor(QWidget *parent)
{
    TFrmFTPSettings editor(parent);
    editor.ClearControls();
    if (ExecModal(editor) != QDialog::Accepted)
        return -1;
    const int index = AddFTPAccount(Options(), editor.AccountFromControls());
    saveOptions(parent);
    return index;
}

bool EditFTPAccountWithEditor(int index, QWidget *parent)
{
    if (index < 0 || index >= Options().FTPAccounts.size())
        return false;
    TFrmFTPSettings editor(parent);
    editor.SettingsToControls(index);
    if (ExecModal(editor) != QDialog::Accepted)
        return false;
    editor.ControlsToSettings(index);
    saveOptions(parent);
    return true;
}

bool RemoveFTPAccountAsked(int index, int *selectAfter, QWidget *parent)
{
    if (index < 0 || index >= Options().FTPAccounts.size())
        return false;
    if (ShowMessageDialog(Translate(QStringLiteral("Remove this FTP account from the list?")), mtConfirmation,
                          mbYes | mbCancel, 0, parent)
        != mrYes)
        return false;
    const int next = RemoveFTPAccount(Options(), index);
    if (selectAfter)
        *selectAfter = next;
    saveOptions(parent);
    return true;
}
