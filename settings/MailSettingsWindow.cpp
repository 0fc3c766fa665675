/*
 * Shows one mail account in a window, and saves it, tests it and pins a server's key for it.
 * fSaved holds the account as last loaded or saved; AccountFromFields lays the fields over a copy
 * of it, and saving, testing, trusting and closing all start from that result. A test mail runs in
 * its own thread, which touches no view: its answer comes back as a message to the window's loop,
 * where fSending is cleared again. Trusting a key ends in Save, whether the failure comes from a
 * test just made or from the failure on record.
 */
#include "MailSettingsWindow.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <vector>

#include <Alert.h>
#include <Application.h>
#include <BookChoice.h>
#include <Button.h>
#include <CertificateProblem.h>
#include <FailureNotice.h>
#include <LastMailFailure.h>
#include <MailAddressText.h>
#include <MailKeyring.h>
#include <MailProgram.h>
#include <MailReason.h>
#include <MailTest.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>

namespace {

enum : uint32 {
	kMsgMethod = FourCC("mthd"),	// a way of sending chosen (the menu's mark says which)
	kMsgSave = FourCC("save"),
	kMsgSendTest = FourCC("test"),
	kMsgLoadProblems = FourCC("prob"),	// shows what is wrong with the loaded file
	kMsgTestDone = FourCC("tstd"),	// the test mail's answer, from its thread
	kMsgTrustLast = FourCC("trst"),	// Trust This Key for the last failure
};

constexpr rgb_color kBackground = {216, 216, 216, 255};

constexpr uint32 kControlMode = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr float kDivider = 110;

// The rows must stand in the order of Method's values: the menu is built from them in this order,
// ShowAccount finds a menu item by the value, and AccountFromFields finds a scheme by it. A new
// way of sending needs its row at the matching place.
const struct {
	MailSettingsWindow::Method method;
	const char* label;
	const char* scheme;	// of Server; null: no server
} kMethods[] = {
	{MailSettingsWindow::Method::StartTls, "SMTP with STARTTLS", "smtp://"},
	{MailSettingsWindow::Method::Tls, "SMTP over TLS", "smtps://"},
	{MailSettingsWindow::Method::Sendmail, "This machine's sendmail", nullptr},
	{MailSettingsWindow::Method::MailProgram, "Your mail program", nullptr},
};

bool UsesServer(MailSettingsWindow::Method method)
{
	return method == MailSettingsWindow::Method::StartTls
		|| method == MailSettingsWindow::Method::Tls;
}

// Both server methods become one way here; what tells them apart is the scheme at the front of the
// account's server.
SendingWay WayOf(MailSettingsWindow::Method method)
{
	switch (method) {
		case MailSettingsWindow::Method::Sendmail:
			return SendingWay::Sendmail;
		case MailSettingsWindow::Method::MailProgram:
			return SendingWay::MailProgram;
		default:
			return SendingWay::Server;
	}
}

// The way a send takes when the file says nothing of it (no SendBy).
SendingWay WayWithoutSendBy(const MailAccount& account)
{
	// A server decides first. An account with nothing set at all goes to the mail program if there
	// is one; an account with just a From line, say, no longer equals the empty one and goes to
	// sendmail.
	if (!account.server.empty())
		return SendingWay::Server;
	return account == MailAccount() && HasMailProgram() ? SendingWay::MailProgram
		: SendingWay::Sendmail;
}

SendingWay WayOfSendBy(const std::string& sendBy)
{
	// Any value but the two known ones counts as Server, an empty one too, so ShowAccount and
	// AccountFromFields test for empty before they ask.
	if (sendBy == kSendByMailProgram)
		return SendingWay::MailProgram;
	return sendBy == kSendBySendmail ? SendingWay::Sendmail : SendingWay::Server;
}

// "Your mail program: Thunderbird Mail", as the desktop names its default for
// e-mail links.
std::string MailProgramLabel()
{
	const std::string name = DefaultMailProgramName();
	return std::string("Your mail program: ") + (name.empty() ? "none set up" : name);
}

BTextControl* MakeField(float top, const char* name, const char* label)
{
	auto* field = new BTextControl(BRect(10, top, 410, top + 17), name, label, "", nullptr,
		kControlMode, kControlFlags);
	field->SetDivider(kDivider);
	return field;
}

// One reason a line, each cleaned as the mail kit cleans a failure's: a file's
// bytes reach the alert as they would reach the log.
std::string JoinedReasons(const std::vector<MailSettingError>& errors)
{
	std::string text;
	for (const MailSettingError& error : errors)
		text += (text.empty() ? "" : "\n") + OneLineReason(error.what);
	return text;
}

// Waits for an answer and returns the button's index, 0 for button0. Questions therefore put the
// button that goes ahead first and compare the result with 0.
int32 Tell(const std::string& text, alert_type type, const char* button0 = "OK",
	const char* button1 = nullptr)
{
	return (new BAlert("Vexomat Mail Settings", text.c_str(), button0, button1, nullptr,
		B_WIDTH_AS_USUAL, type))->Go();
}

// Packs the result into named fields, so that it can go from the sending thread to the window's
// loop. ResultOf reads the same names back; a field added to one has to be added to the other.
BMessage ResultMessage(const MailTestResult& result)
{
	BMessage message(kMsgTestDone);
	message.AddInt32("status", result.status);
	message.AddString("reason", result.reason.c_str());
	message.AddBool("untrusted", result.untrustedCertificate);
	message.AddString("server", result.certificate.server.c_str());
	message.AddString("fingerprint", result.certificate.fingerprint.c_str());
	message.AddString("pin", result.certificate.pinnedKey.c_str());
	return message;
}

MailTestResult ResultOf(const BMessage& message)
{
	MailTestResult result;
	result.status = message.FindInt32("status");
	result.reason = message.FindString("reason");
	result.untrustedCertificate = message.FindBool("untrusted");
	result.certificate.server = message.FindString("server");
	result.certificate.fingerprint = message.FindString("fingerprint");
	result.certificate.pinnedKey = message.FindString("pin");
	return result;
}

// Hide calls nest in the Be API, so a view hidden twice would need two Show calls. Acting only on
// a change keeps them paired however often a refresh runs.
void SetShown(BView* view, bool shown)
{
	if (shown && view->IsHidden())
		view->Show();
	else if (!shown && !view->IsHidden())
		view->Hide();
}

// "Last failed send: 2026-03-14 at 09:26", in local time.
std::string FailureHeading(std::time_t when)
{
	// strftime gives 0 when it cannot write the text; then, as for a time that localtime_r cannot
	// convert, the heading stands without a date.
	std::tm local{};
	char text[64] = {};
	if (localtime_r(&when, &local) == nullptr
		|| std::strftime(text, sizeof text, "%Y-%m-%d at %H:%M", &local) == 0)
		return "Last failed send:";
	return std::string("Last failed send: ") + text;
}

}	// namespace

// The views are built before the file is loaded, because ShowAccount and ShowLastFailure write
// into them.
MailSettingsWindow::MailSettingsWindow(const std::string& path)
	:
	BWindow(BRect(200, 150, 620, 600), "Vexomat Mail Settings", B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE),
	fPath(path)
{
	// A test mail's failure is shown here, in an alert and below the buttons; a
	// desktop notification on top of it would only repeat it.
	SetFailureNotices(false);
	BView* back = new BView(Bounds(), "BackGround", B_FOLLOW_ALL, B_WILL_DRAW);
	back->SetViewColor(kBackground);
	AddChild(back);
	AddAccountViews(back);
	AddFailureViews(back);
	fBooks = std::make_unique<PhraseBookViews>(back, 400, BookChoicePath());
	Book_Ctl = fBooks->Book_Ctl;
	// Quitting is closing the one window, which asks about unsaved changes first.
	AddShortcut('q', B_COMMAND_KEY, new BMessage(B_QUIT_REQUESTED));

	std::vector<MailSettingError> errors;
	bool nothingRead = false;
	// From here on fSaved is the baseline: QuitRequested compares the fields with it, and
	// AccountFromFields takes from it what the window does not show.
	MailSettingsFile::Load(fPath, &fSaved, &errors, &nothingRead);
	ShowAccount(fSaved);
	ShowLastFailure();
	if (!errors.empty()) {
		// One unread line among the errors is enough for the second wording below; the third is
		// for files where every line was read but some value is wrong.
		const bool unread = std::any_of(errors.begin(), errors.end(),
			[](const MailSettingError& error) { return error.unread; });
		// The fields claim to show the file only where they do.
		if (nothingRead) {
			SetStatus("The settings file cannot be read; see the alert.");
			fLoadProblems = "The settings file cannot be read, so none of its settings are "
				"shown:";
		} else if (unread) {
			SetStatus("Some lines in the file cannot be read; see the alert.");
			fLoadProblems = "Some lines of the file cannot be read, and what they say is not "
				"shown; the other settings are shown as they are written:";
		} else {
			SetStatus("Some settings in the file are wrong; see the alert.");
			fLoadProblems = "Some settings in the file are wrong; they are shown as they are "
				"written:";
		}
		fLoadProblems += "\n\n" + JoinedReasons(errors);
		// Posted, not shown at once, so that the alert comes from the window's loop after the
		// constructor has returned, and does not hold up the window's first appearance.
		PostMessage(kMsgLoadProblems);
	}
}

// Destroying a std::thread that is still joinable ends the program, so the join is needed even
// when the send finished long ago.
MailSettingsWindow::~MailSettingsWindow()
{
	// Runs once the application has quit, which cancels every send.
	if (fSender.joinable())
		fSender.join();
}

void MailSettingsWindow::AddAccountViews(BView* back)
{
	Name_Ctl = MakeField(10, "Name", "Your name");
	Address_Ctl = MakeField(35, "Address", "Your address");

	// In radio mode the menu keeps one item marked and shows that item's label in the field;
	// ChosenMethod relies on the single mark.
	fMethodMenu = new BPopUpMenu("", true, true, B_ITEMS_IN_COLUMN);
	for (const auto& row : kMethods) {
		const std::string label = row.method == Method::MailProgram ? MailProgramLabel()
			: std::string(row.label);
		fMethodMenu->AddItem(new BMenuItem(label.c_str(), new BMessage(kMsgMethod)));
	}
	Method_Ctl = new BMenuField(BRect(10, 60, 410, 77), "Method", "Sending by", fMethodMenu,
		kControlMode, kControlFlags);
	Method_Ctl->SetDivider(kDivider);

	Server_Ctl = MakeField(85, "Server", "Server");
	User_Ctl = MakeField(110, "User", "User name");
	// ShowAccount does not fill this field, so text in it is a password typed in this window and
	// not yet stored. Save and QuitRequested both rely on that.
	Password_Ctl = MakeField(135, "Password", "Password");
	Password_Ctl->HideTyping(true);

	Status_Ctl = new BStringView(BRect(10, 165, 410, 182), "Status", "", kControlMode);
	Status_Ctl->SetStatus(true);

	Test_Ctl = new BButton(BRect(10, 200, 140, 225), "SendTest", "Send Test Mail",
		new BMessage(kMsgSendTest), kControlMode, kControlFlags);
	Save_Ctl = new BButton(BRect(320, 200, 410, 225), "Save", "Save", new BMessage(kMsgSave),
		kControlMode, kControlFlags);
	Save_Ctl->MakeDefault(true);

	// The casts give the list one element type; without them the loop could not deduce it from the
	// different view classes.
	for (BView* view : {static_cast<BView*>(Name_Ctl), static_cast<BView*>(Address_Ctl),
			static_cast<BView*>(Method_Ctl), static_cast<BView*>(Server_Ctl),
			static_cast<BView*>(User_Ctl), static_cast<BView*>(Password_Ctl),
			static_cast<BView*>(Status_Ctl), static_cast<BView*>(Test_Ctl),
			static_cast<BView*>(Save_Ctl)})
		back->AddChild(view);
}

// Below the buttons: when the last send failed and why, as the text of a view that
// wraps (a reason is up to a thousand bytes), and Trust This Key when it was a
// certificate that nothing trusts.
void MailSettingsWindow::AddFailureViews(BView* back)
{
	FailureTime_Ctl = new BStringView(BRect(10, 240, 410, 257), "FailureTime", "",
		kControlMode);
	// The text rectangle is as large as the view, 400 by 93, so that lines wrap at the view's
	// edge.
	Failure_Ctl = new BTextView(BRect(10, 260, 410, 353), "Failure", BRect(0, 0, 400, 93),
		kControlMode, B_WILL_DRAW);
	Failure_Ctl->MakeEditable(false);
	Failure_Ctl->SetStylable(false);
	Failure_Ctl->SetViewColor(kBackground);
	Failure_Ctl->SetAccessibleName("Last failure");
	Trust_Ctl = new BButton(BRect(280, 363, 410, 388), "TrustLast", "Trust This Key",
		new BMessage(kMsgTrustLast), kControlMode, kControlFlags);
	for (BView* view : {static_cast<BView*>(FailureTime_Ctl), static_cast<BView*>(Failure_Ctl),
			static_cast<BView*>(Trust_Ctl)})
		back->AddChild(view);
}

void MailSettingsWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgMethod:
			EnableServerFields(ChosenMethod());
			break;
		case kMsgSave: {
			MailAccount account;
			std::string problem;
			// The Save button is disabled during a send, but a click made just after Send Test
			// Mail can already be in the queue; it is dropped here.
			if (fSending)
				break;
			if (!AccountFromFields(&account, &problem))
				Tell(problem, B_WARNING_ALERT);
			else if (Save(account))
				SetStatus("Saved in " + fPath + ".");
			break;
		}
		case kMsgSendTest:
			SendTestMail();
			break;
		case kMsgTestDone:
			TestMailDone(ResultOf(*message));
			break;
		case kMsgTrustLast:
			TrustLastFailure();
			break;
		case kMsgLoadProblems:
			ShowLoadProblems();
			break;
		case PhraseBookViews::kMsgBookChosen:
			fBooks->Chosen();
			break;
		default:
			BWindow::MessageReceived(message);
			break;
	}
}

bool MailSettingsWindow::QuitRequested()
{
	MailAccount account;
	std::string problem;
	// Fields that make no valid account count as changed, since something typed would be lost. So
	// does a typed password, but only while a server is chosen: Save would not store it otherwise.
	const bool changed = !AccountFromFields(&account, &problem) || !(account == fSaved)
		|| (Password_Ctl->TextLength() > 0 && UsesServer(ChosenMethod()));
	if (changed) {
		// Enter and Escape answer Cancel: nothing typed is lost by a slip.
		const int32 answer = (new BAlert("Vexomat Mail Settings",
			"Save the changed settings before closing?", "Don't Save", "Save", "Cancel",
			B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go();
		if (answer == 1) {
			// problem is filled only when AccountFromFields failed, so an empty one means that
			// account is complete and can be saved.
			if (!problem.empty()) {
				Tell(problem, B_WARNING_ALERT);
				return false;
			}
			// Save also returns false when the settings were written but the password could not be
			// stored; the window then stays open with the password still in its field.
			if (!Save(account))
				return false;
		} else if (answer != 0) {
			return false;
		}
	}
	// The application's own QuitRequested cancels a send under way, so that the destructor's join
	// need not wait for the mail to go through.
	be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

// The failure on record and the desktop's default mail program can both change while another
// window is in front, so both are read again when this one comes back.
void MailSettingsWindow::WindowActivated(bool active)
{
	BWindow::WindowActivated(active);
	if (active) {
		ShowLastFailure();
		ShowMailProgramName();
	}
}

void MailSettingsWindow::ShowAccount(const MailAccount& account)
{
	std::string name, address;
	SplitFrom(account.from, &name, &address);
	Name_Ctl->SetText(name.c_str());
	Address_Ctl->SetText(address.c_str());
	User_Ctl->SetText(account.user.c_str());

	// Another scheme stays in the field as written, so that saving names it.
	Method serverMethod = Method::StartTls;
	std::string server = account.server;
	for (const auto& row : kMethods) {
		if (row.scheme != nullptr && server.rfind(row.scheme, 0) == 0) {
			serverMethod = row.method;
			server.erase(0, std::char_traits<char>::length(row.scheme));
			break;
		}
	}
	// A SendBy in the file wins over what the rest of the account implies. An account can thus
	// name a server and still be sent by the mail program; the server then stands in its disabled
	// field.
	const SendingWay way = account.sendBy.empty() ? WayWithoutSendBy(account)
		: WayOfSendBy(account.sendBy);
	Method method = Method::Sendmail;
	if (way == SendingWay::MailProgram)
		method = Method::MailProgram;
	else if (way == SendingWay::Server)
		method = serverMethod;
	Server_Ctl->SetText(server.c_str());
	// Marking an item from code sends no kMsgMethod, so the fields have to be enabled or disabled
	// by hand afterwards.
	fMethodMenu->ItemAt(int32(method))->SetMarked(true);
	EnableServerFields(method);
}

MailSettingsWindow::Method MailSettingsWindow::ChosenMethod() const
{
	// The menu's mark, which changes with the choice itself: a Save clicked right
	// after a choice sees it even before the item's message arrives.
	const int32 index = fMethodMenu->IndexOf(fMethodMenu->FindMarked());
	// No marked item, or one past the table, counts as sendmail, so kMethods is not read outside
	// its rows.
	return index >= 0 && index < int32(std::size(kMethods)) ? kMethods[index].method
		: Method::Sendmail;
}

// Disabling leaves the text in place, so choosing a server again brings back what was typed.
void MailSettingsWindow::EnableServerFields(Method method)
{
	for (BTextControl* field : {Server_Ctl, User_Ctl, Password_Ctl})
		field->SetEnabled(UsesServer(method));
}

void MailSettingsWindow::ShowMailProgramName()
{
	BMenuItem* item = fMethodMenu->ItemAt(int32(Method::MailProgram));
	if (const std::string label = MailProgramLabel(); label != item->Label())
		item->SetLabel(label.c_str());
}

// Starts from a copy of fSaved, so that what has no field here, such as the pinned key, survives
// unless a rule below clears it. On false, problem holds a sentence for the user and account is
// only partly filled in: it must not be saved or sent.
bool MailSettingsWindow::AccountFromFields(MailAccount* account, std::string* problem) const
{
	*account = fSaved;
	const std::string name = Trimmed(Name_Ctl->Text());
	const std::string address = Trimmed(Address_Ctl->Text());
	if (address.empty() && !name.empty()) {
		*problem = "Your name needs your address beside it: the address goes in "
			"\"Your address\".";
		return false;
	}
	// With both fields empty, From is empty too, which is allowed here; only a name without an
	// address is refused. An address alone is written without angle brackets.
	account->from = name.empty() ? address : QuotedName(name) + " <" + address + ">";

	const Method method = ChosenMethod();
	const std::string server = Trimmed(Server_Ctl->Text());
	// Cleared before the way is worked out below: WayWithoutSendBy compares the account with an
	// empty one, and a leftover SendBy would make that comparison fail.
	account->sendBy.clear();
	if (method == Method::MailProgram) {
		// The server stays in the file for a later change back.
	} else if (method == Method::Sendmail) {
		account->server.clear();
	} else if (server.empty()) {
		*problem = "Which server? Write its name and port in \"Server\" (for example "
			"mail.example.org:587), or send by this machine's sendmail.";
		return false;
	} else if (server.find("://") != std::string::npos) {
		// A scheme typed into the field is kept as written and wins over the one of the menu's
		// choice.
		account->server = server;
	} else {
		account->server = std::string(kMethods[int32(method)].scheme) + server;
	}
	// When no server is chosen the user field is disabled, so its text is passed over and the
	// saved name stays.
	account->user = UsesServer(method) ? Trimmed(User_Ctl->Text()) : fSaved.user;
	// A pinned key belongs to the server it was pinned for.
	if (MailServerKey(account->server) != MailServerKey(fSaved.server))
		account->pinnedKey.clear();
	// SendBy where the file has it for this way already, or where the account
	// without it would be sent another way.
	const SendingWay way = WayOf(method);
	// The saved value is kept as written while it still means the chosen way. Otherwise SendBy is
	// added only where needed: the mail program chosen beside a stored server needs it, as the
	// server would win without it. A server method never reaches the last assignment, because its
	// server is not empty by then, so choosing between two values is enough.
	if (!fSaved.sendBy.empty() && WayOfSendBy(fSaved.sendBy) == way)
		account->sendBy = fSaved.sendBy;
	else if (WayWithoutSendBy(*account) != way)
		account->sendBy = way == SendingWay::MailProgram ? kSendByMailProgram : kSendBySendmail;
	return true;
}

// Works in a fixed order: agreement to tidy repeated lines, then the file, then the password. True
// means that everything there was to store is stored; false can also mean that the file was
// written and only the password was not.
bool MailSettingsWindow::Save(const MailAccount& account)
{
	if (!SaveOverRepeats(account))
		return false;
	std::vector<MailSettingError> errors;
	if (!MailSettingsFile::Save(fPath, account, &errors)) {
		Tell("The settings were not saved:\n\n" + JoinedReasons(errors), B_STOP_ALERT);
		return false;
	}
	// Set as soon as the file is written, before the password is tried, so that after a keyring
	// failure the typed password is the only change left unsaved.
	fSaved = account;

	const MailPassword password(Password_Ctl->Text());
	// A password left in the disabled field is not stored, and an empty field leaves the keyring
	// as it is.
	if (password.Empty() || !UsesServer(ChosenMethod()))
		return true;
	if (account.user.empty()) {
		Tell("The settings are saved, but not the password: a password needs the user "
			"name it belongs to, in \"User name\".", B_WARNING_ALERT);
		return false;
	}
	if (!MailKeyringReachable()) {
		Tell("The settings are saved, but not the password: no keyring (Secret Service) "
			"can be reached, and the password is kept nowhere else. Start your desktop's "
			"keyring, or give the password in ~/.netrc (readable only by you).",
			B_WARNING_ALERT);
		return false;
	}
	std::string reason;
	// Stored under the server's key and the user name together, which is why an empty user name
	// was turned away above.
	if (!MailKeyringStore(MailServerKey(account.server), account.user, password, &reason)) {
		Tell("The settings are saved, but not the password: " + reason, B_WARNING_ALERT);
		return false;
	}
	// The keyring has it now; the window keeps no copy.
	Password_Ctl->SetText("");
	return true;
}

bool MailSettingsWindow::SaveOverRepeats(const MailAccount& account)
{
	const auto repeats = MailSettingsFile::Repeats(fPath);
	if (repeats.empty())
		return true;
	std::string text = "The settings file sets some things more than once. Save keeps one of "
		"each, on the first of its lines, with the value in use (this window's, where it "
		"shows one), and removes the others:\n";
	for (const auto& [key, lines] : repeats) {
		std::string where;
		for (std::size_t i = 0; i < lines.size(); i++) {
			where += (i == 0 ? "" : i + 1 == lines.size() ? " and " : ", ")
				+ std::to_string(lines[i]);
		}
		// An empty key stands for the [Mail] group itself being repeated, which has no single
		// value to show.
		if (key.empty()) {
			text += "\n[Mail] (lines " + where + "): one group, with every key of the others";
			continue;
		}
		// Taken from the account about to be saved, so the alert names the value that will stand
		// in the file, not the one there now.
		const std::string value = account.ValueOf(key);
		text.append("\n").append(key).append(" (lines ").append(where).append("): ");
		text += value.empty() ? std::string("none; every line of it goes") : "\"" + value + "\"";
	}
	// Cancel makes Save return before it has written anything, so the file keeps its repeated
	// lines.
	return Tell(text, B_WARNING_ALERT, "Save", "Cancel") == 0;
}

void MailSettingsWindow::SendTestMail()
{
	MailAccount account;
	std::string problem;
	if (fSending)
		return;
	// The test uses the fields as they stand, so settings can be tried before they are saved.
	if (!AccountFromFields(&account, &problem)) {
		Tell(problem, B_WARNING_ALERT);
		return;
	}
	// The last one has posted its answer: it is at its end.
	if (fSender.joinable())
		fSender.join();
	SetSending(true);
	// The controls are read here, in the window's own thread; the sending thread works on its own
	// copies of the account and the password.
	MailPassword password(UsesServer(ChosenMethod()) ? Password_Ctl->Text() : "");
	// The window outlives the thread (its destructor joins it); a window that has
	// quit meanwhile takes no messages, so the answer is dropped.
	fSender = std::thread([this, account, password] {
		// The leading :: picks the free function that sends; without it the name would mean this
		// window's own method, which takes no arguments.
		BMessage done = ResultMessage(::SendTestMail(account, password));
		PostMessage(&done);
	});
}

void MailSettingsWindow::TestMailDone(const MailTestResult& result)
{
	// The buttons come back before any alert opens, and the failure view is refreshed, so that the
	// window behind the alert already shows the latest record.
	SetSending(false);
	ShowLastFailure();
	if (result.status == B_OK && ChosenMethod() == Method::MailProgram) {
		SetStatus("The test mail is in your mail program.");
		Tell("Your mail program has the test mail, addressed to you: send it from there.",
			B_INFO_ALERT);
		return;
	}
	if (result.status == B_OK) {
		SetStatus("The test mail was sent.");
		Tell("The test mail is on its way to your address. If it does not arrive, look in "
			"your server's spam folder.", B_INFO_ALERT);
		return;
	}
	SetStatus("The test mail was not sent.");
	// Trust is offered only when the certificate was the cause and there is a key to pin; other
	// failures just give their reason.
	if (!result.untrustedCertificate || result.certificate.pinnedKey.empty()) {
		Tell("The test mail was not sent:\n\n" + result.reason, B_STOP_ALERT);
		return;
	}
	OfferTrust("The test mail was not sent. ", result.certificate);
}

// Only the start of a send sets the status here; at its end TestMailDone writes the outcome.
void MailSettingsWindow::SetSending(bool sending)
{
	fSending = sending;
	Test_Ctl->SetEnabled(!sending);
	Save_Ctl->SetEnabled(!sending);
	Trust_Ctl->SetEnabled(!sending);
	if (sending)
		SetStatus("Sending a test mail...");
}

// Agreeing saves the whole account made from the fields, not just the key, so other edits in the
// window are saved with it. That is why the fields have to be valid first.
void MailSettingsWindow::OfferTrust(const std::string& what, const CertificateProblem& problem)
{
	MailAccount account;
	std::string fieldsProblem;
	if (!AccountFromFields(&account, &fieldsProblem)) {
		Tell(fieldsProblem, B_WARNING_ALERT);
		return;
	}
	// A key is trusted for the server that showed it, and for no other.
	if (problem.server.empty() || MailServerKey(account.server) != MailServerKey(problem.server)) {
		Tell(what + "The key to trust is the one of " + problem.server + ", but the settings "
			"now name " + (account.server.empty() ? "this machine's sendmail" : account.server)
			+ ": choose that server again to trust its key.", B_WARNING_ALERT);
		return;
	}
	const std::string text = what + CertificateProblemSentence(problem)
		+ "\n\nIts SHA-256 fingerprint is\n" + FingerprintLines(problem.fingerprint);
	if (Tell(text, B_WARNING_ALERT, "Trust This Key", "Cancel") != 0)
		return;
	// Set after AccountFromFields, which clears the pinned key when the server differs from the
	// saved one. An earlier key is replaced.
	account.pinnedKey = problem.pinnedKey;
	if (Save(account))
		SetStatus("The server's key is trusted and saved. Send the test mail again.");
}

void MailSettingsWindow::TrustLastFailure()
{
	LastMailFailure failure;
	// The record is read again because it may have changed since the button was shown. If it no
	// longer holds an untrusted certificate, the click only refreshes the view.
	if (fSending || !ReadLastMailFailure(&failure) || !failure.UntrustedCertificate()) {
		ShowLastFailure();
		return;
	}
	OfferTrust("The last send failed. ",
		CertificateProblem{failure.server, failure.fingerprint, failure.pinnedKey});
}

void MailSettingsWindow::ShowLastFailure()
{
	LastMailFailure failure;
	const bool failed = ReadLastMailFailure(&failure);
	FailureTime_Ctl->SetText(failed ? FailureHeading(failure.when).c_str()
		: "No failed send is on record.");
	Failure_Ctl->SetText(failed ? failure.reason.c_str() : "");
	SetShown(Failure_Ctl, failed);
	// The test of failed comes first, so that a record that was not read is not asked about its
	// certificate.
	SetShown(Trust_Ctl, failed && failure.UntrustedCertificate());
}

void MailSettingsWindow::ShowLoadProblems()
{
	Tell(fLoadProblems, B_WARNING_ALERT);
}

void MailSettingsWindow::SetStatus(const std::string& text)
{
	Status_Ctl->SetText(text.c_str());
}
