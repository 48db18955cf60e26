#pragma once
// The "Send Test" button of the options window's Report Delivery page.
class TfrmOptions;

// Sends the test message with the e-mail and proxy values the window holds
// now (not the saved options), with the busy cursor while it is under way,
// and tells the user how it went: "Email has been sent successfully!", the
// reason it failed (with a hint and our help page about app passwords when
// the server is Google's), or "Please verify SMTP and proxy settings." when
// a port is not a number.
void SendTestEmailFromOptions(TfrmOptions &window);
