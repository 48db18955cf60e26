#include "gui/tools/optionssendtest.h"

#include "gui/common/messagedialog.h"
#include "gui/tools/optionswindow.h"
#include "notify/emailtest.h"

#include <QApplication>
#include <QDesktopServices>

void SendTestEmailFromOptions(TfrmOptions &window)
{
    const TEmailOptions email = window.EmailFromControls();
    EmailTestResult result;
    {
        // The window waits for the server (at most the time-outs); the
        // cursor says so until the answer is shown.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        result = SendTestEmail(email, window.ProxyFromControls());
        QApplication::restoreOverrideCursor();
    }
    switch (result.Result) {
    case EmailTestResult::Sent:
        ShowMessageDialog(Translate(QStringLiteral("Email has been sent successfully!")), mtInformation, mbOK, 0,
                          &window);
        return;
    case EmailTestResult::InvalidSettings:
        ShowErrorDialog(Translate(QStringLiteral("Please verify SMTP and proxy settings.")), &window);
        return;
    case EmailTestResult::Failed:
        break;
    }
    ShowErrorDialog(TestEmailFailureText(email, result.Error), &window);
    if (!IsGoogleMailServer(email.SMTPHost))
        return;
    const QString hint = GoogleAppPasswordHint() + QStringLiteral("\n\n")
                         + Translate(QStringLiteral("Click \"OK\" and learn the instruction."));
    if (ShowMessageDialog(hint, mtWarning, mbOKCancel, 0, &window) == mrOk)
        QDesktopServices::openUrl(GoogleAppPasswordHelpUrl());
}
