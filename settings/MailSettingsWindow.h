// MailSettingsWindow: the one window of vexomat-mail-settings, where a person sets
// up the mail account once: their name and address, the way of sending, the
// server, the user name and the password (typed hidden). Save writes the settings
// file and puts the password in the keyring; Send Test Mail sends a short message
// to the person's own address with what the window holds and shows the whole
// reason of a failure, offering to trust a server key that nothing else trusts.
// The test mail goes out on a thread of its own: the window goes on answering, shows
// that it is sending (Send Test Mail, Save and Trust This Key are disabled until the
// answer comes) and can be closed meanwhile, which cancels the send. Below the
// buttons it shows the last send that failed, from this window or the composer
// (LastMailFailure.h), and for a certificate that nothing trusts it offers to trust
// that server's key right there. Below all that, the phrase book the desktop program
// composes from is chosen (PhraseBookViews.h).
// It does not send flames, and it never shows, logs or writes the password.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include <MailSettings.h>
#include <Window.h>

#include "PhraseBookViews.h"

class BButton;
class BMenuField;
class BPopUpMenu;
class BStringView;
class BTextControl;
class BTextView;
struct CertificateProblem;
struct MailTestResult;

class MailSettingsWindow : public BWindow {
public:
	// The ways of sending, in the order of the menu.
	enum class Method : int32 { StartTls = 0, Tls = 1, Sendmail = 2, MailProgram = 3 };

	// Shows the account in the file at path (and its problems, once the window is
	// on screen).
	explicit MailSettingsWindow(const std::string& path);
	~MailSettingsWindow() override;

	void MessageReceived(BMessage* message) override;
	// The close box: asks first whether to save what was changed; once closed, the
	// program ends.
	bool QuitRequested() override;
	// Coming to the front (also when the program is started again) shows the last
	// failure anew.
	void WindowActivated(bool active) override;

	BTextControl* Name_Ctl;
	BTextControl* Address_Ctl;
	BMenuField* Method_Ctl;
	BTextControl* Server_Ctl;
	BTextControl* User_Ctl;
	BTextControl* Password_Ctl;
	BStringView* Status_Ctl;
	BButton* Test_Ctl;
	BButton* Save_Ctl;
	BStringView* FailureTime_Ctl;
	BTextView* Failure_Ctl;
	BButton* Trust_Ctl;
	BMenuField* Book_Ctl;

private:
	void AddAccountViews(BView* back);
	void AddFailureViews(BView* back);
	void ShowAccount(const MailAccount& account);
	// The account as the fields give it, on top of the keys the window does not
	// show. False with *problem when the fields cannot make one.
	bool AccountFromFields(MailAccount* account, std::string* problem) const;
	Method ChosenMethod() const;
	// The server, the user name and the password mean something only for a server.
	void EnableServerFields(Method method);
	// "Your mail program" names the one the desktop opens for e-mail links now.
	void ShowMailProgramName();
	// Writes the file and stores a typed password; false after telling why.
	bool Save(const MailAccount& account);
	// A file that sets a key twice is saved with one of it: says which value stays
	// and asks first. False: not to be saved.
	bool SaveOverRepeats(const MailAccount& account);
	// Starts the test mail on its thread; TestMailDone takes the answer.
	void SendTestMail();
	void TestMailDone(const MailTestResult& result);
	void SetSending(bool sending);
	// Offers to trust the server key of problem, for the server the fields name,
	// and saves it as PinnedKey when the person says so.
	void OfferTrust(const std::string& what, const CertificateProblem& problem);
	void TrustLastFailure();
	void ShowLastFailure();
	void ShowLoadProblems();
	void SetStatus(const std::string& text);

	const std::string fPath;
	// What the file holds (after a load or a save): the keys the window does not
	// show are kept from it.
	MailAccount fSaved;
	std::string fLoadProblems;
	BPopUpMenu* fMethodMenu;
	bool fSending = false;
	// The test mail's thread; it ends soon after a cancel, and is joined here
	// before the window goes.
	std::thread fSender;
	std::unique_ptr<PhraseBookViews> fBooks;
};
