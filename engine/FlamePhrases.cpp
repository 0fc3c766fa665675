// FlamePhrases: the canned text of every flame, twelve tables in all (intro, body,
// outro and end for each of the Educated, K-12 and Cold Fusion styles), and the
// insults that "%I" puts in.
// Rows are numbered from 0 in the order written here, and that order matters: the
// selector picks a row with rand() % the table's length, so moving, inserting or
// dropping a row changes which text a given draw produces. Bodies end in one space
// so that they run on as one paragraph; intros and outros stay on one line.
#include "Expansion.h"
#include "FlameData.h"
#include "PhraseBook.h"

const char* const FlameData::Pro_Intro[] = {
	"To Whom it may concern and %T...",
	"Dear %T",
	"I have a message for %T.",
	"Howdy...",
	"Attn.: %T",
	"To: %T",
	"Hello,",
};

// Style value 1 draws its greeting here. The row with "%I" costs one draw more than the others:
// one picks the row, and the expansion then takes another for the insult. On a seeded source that
// shifts every later draw of the same flame, so adding or removing a "%I" changes more than this
// line of the result.
const char* const FlameData::K12_Intro[] = {
	"Hey %T",
	"Snappy comeback, %T! My toes are tingling!",
	"%T, you'll get the %I award of the year.",
	"%T, still here?",
	"Glad to have you with us, %T",
	"Didn't I tell you last time to go away?",
	"Stop jabbering and futzing around on the net %T.",
	"%T once again entertained us with on of his one-man live performances",
};

// Any style value other than 0 and 1 ends up at this table. In the row with "%T!," the expansion
// takes just the one character after the percent sign, so the "!" and the comma stay as plain text
// after the name.
const char* const FlameData::CF_Intro[] = {
	"Great to hear another unbiased point of view, %T.",
	"PUTZ!",
	"Pot, kettle, black!",
	"Yeah, that's our %T!, always at the right place, but at the wrong time...",
	"HELLO! MCFLY?!",
};

// Bodies are the one kind of row the selector remembers, and it remembers the row number, not the
// text: two rows with the same words would count as two different bodies. With 52 rows, a draw of
// 60 gives row 60 % 52 = 8, the one about the FAQ. If row 8 was handed out before, GetBody()
// returns null instead of drawing again, and that draw is used up all the same.
const char* const FlameData::Pro_Args[] = {
	"Your argument has all the structural integrity of a wet paper bag. ",
	"I have read your post three times now, and it gets worse with every pass. ",
	"It is customary to engage the brain before engaging the keyboard. ",
	"Perhaps you could explain your position using smaller words, so that you can follow it yourself. ",
	"The quality of your reasoning suggests that you were educated by correspondence course, and that the mail was lost. ",
	"Please cite a single source for that claim. A fortune cookie does not count. ",
	"I admire your confidence. It is rare to see so much of it backed by so little. ",
	"You have managed to be wrong in three separate directions at once, which is impressive in its own way. ",
	"Had you read the FAQ, you would have saved us all a great deal of time. ",
	"Your post raises the bandwidth bill of this group without raising anything else. ",
	"There is a difference between having an opinion and having a clue. You have demonstrated the former. ",
	"I suggest you look up the word \"evidence\" before using it again. ",
	"Every time you post, the signal-to-noise ratio of this newsgroup takes a measurable dive. ",
	"Your logic is circular, and not even a particularly round circle. ",
	"You appear to have confused volume with argument. ",
	"I say this with all the courtesy you deserve, which is to say none: you are mistaken. ",
	"This is what happens when someone learns to type before learning to think. ",
	"Go back and read the thread. ",
	"I have seen more coherent arguments scrawled on the walls of a bus station. ",
	"Your grasp of the subject is so loose that it has slipped off entirely. ",
	"Kindly refrain from quoting my entire post just to add a single line of drivel. ",
	"Your spelling is atrocious, your grammar is worse, and your point is absent altogether. ",
	"Repeating a falsehood louder does not make it true. ",
	"I would explain it to you, but I have neither the crayons nor the patience. ",
	"Your contributions to this discussion have been roughly equal to those of the office fern. ",
	"Somewhere a village is missing its idiot, and I believe I have found him. ",
	"It must be very restful to go through life without the burden of a single fact. ",
	"I hate having to defend myself, but when someone's lying, everyone must know...",
	"Get a clue. If you are going to make an argument, make sure your point is valid...",
	"The net would be a quieter and wiser place if your modem were unplugged. ",
	"Get read %T, and enroll in a logic class while you're at it. You make no sense. ",
	"I refuse to have a battle of wits with an unarmed opponent. ",
	"Your reasoning has more holes than a sieve left out in a hailstorm. ",
	"I'm not even going to dignify that with a response. ",
	"Please do not mistake my silence for agreement. It was merely pity. ",
	"I have forwarded your post to the local college, where it will be used as a warning to freshmen. ",
	"That was not an argument. That was a collection of words that happened to be standing next to each other. ",
	"Your knowledge of the subject would fit comfortably on the back of a postage stamp, with room left for the stamp. ",
	"Thank you for proving my point so thoroughly. I could not have done it better myself. ",
	"Before you post again, consider whether you have anything to say. Then do not post. ",
	"Crossposting your nonsense to twelve newsgroups does not make it twelve times as true. ",
	"If ignorance is bliss, you must be the happiest person on the net. ",
	"You have the rare gift of making a simple subject complicated and a complicated one wrong. ",
	"You seem to be differently clued. ",
	"I see that your keyboard works. Pity about the rest of the system. ",
	"Your argument would be more convincing if it were not contradicted by your own previous paragraph. ",
	"Reading your posts is like watching a slow-motion train wreck, without the excitement. ",
	"I have met houseplants with a firmer grasp of logic. ",
	"Next time, try to get at least one fact right. It builds character. ",
	"You are not so much wrong as not even in the same area code as right. ",
	"I would ask you to think before you post, but I fear that would stop you posting altogether. ",
	"Please return to lurking. You were much better at it. ",
};

// This is the smallest of the three body tables, 41 rows, so a long flame runs into repeats here
// soonest; after 41 different bodies every further GetBody() is null. Six rows hold "%I", each
// costing an extra draw when expanded. The row that asks for a missing vowel carries its own line
// breaks, so one body is not always one line of text.
const char* const FlameData::K12_Args[] = {
	"You suck. ",
	"Your mom called, she wants her computer back. ",
	"Bite me. ",
	"Are you sniffing glue over there, %I? ",
	"Go play in traffic. ",
	"Sure the fuck it isn't you, %I. ",
	"Once I thought I was wrong, but I was mistaken. ",
	"Did you get your modem for your birthday or something? ",
	"Oh, that's right... you're a proud member of the software pirating, sector editing, truth avoiding church of %T and his monkey programmers. ",
	"Nobody cares, loser. ",
	"Whatever, dude. You are so lame it hurts. ",
	"Remember, %T: there's always a lesson to be learned from stupidity. Unfortunately, it's always the same: don't be stupid. ",
	"I've seen smarter things growing in my gym sock. ",
	"Get off the net and go do your homework. ",
	"Y0u Ar3 s0 LaM3, d00d! 3v3n mY c0mPut3R l4uGhS aT j00! ",
	"Hey, %T, just so you don't have to think about it or have to ask mommy, I've already filled out your reply, leaving a space so you feel important:\nF_ckhead <--fill in the space, hint: it's a vowel.\n",
	"%I! ",
	"You type like a monkey with mittens on. ",
	"Face it %I, you can't flame with canister of napalm and zippo lighter. ",
	"Take your crap back to the playground. ",
	"Is that the best you've got? My little sister flames better than that. ",
	"Nobody likes you, %I. Go home. ",
	"What a loser. Seriously. ",
	"Shut up. Just shut up. ",
	"Did your brain come with a warranty? Because you should send it back. ",
	"Go lick a nine-volt battery. ",
	"Nice try, but no cookie. ",
	"You are the reason shampoo bottles have instructions. ",
	"I'd call you a tool, but tools are useful. ",
	"Calling you stupid would be an insult to stupid people. ",
	"Wow. Just wow. You're even dumber than you look. ",
	"Go back to your cave. ",
	"Listen, %T, everybody on this whole board already knows you as \"Captain Clueless\" and nobody here is ever going to take you seriously again, so just crawl back under your rock, okay? ",
	"Buzz off. ",
	"Your brain called in sick today, huh? ",
	"That was so stupid I almost fell out of my chair. ",
	"Talk to the hand. ",
	"Get a real computer and then come back. ",
	"Dude, you totally suck at this. ",
	"Go chew on a sock. ",
	"Getting the message yet, %I? ",
};

// 45 rows, none with "%I", so expanding a body of this style takes no draw beyond the one that
// chose it. "PUTZ!" also stands among this style's intros. Only body rows are checked for repeats,
// and only against other body rows, so one flame can open with it and use it again as a body.
const char* const FlameData::CF_Args[] = {
	"Your theory is not even wrong. ",
	"I have seen better science at a high-school bake sale. ",
	"Did you perform that experiment in a jar of peanut butter? ",
	"Your ideas have the half-life of a fruit fly. ",
	"You claim a breakthrough and produce nothing but hot air, which I admit you generate in abundance. ",
	"Someone please switch off the perpetual motion machine that is your mouth. ",
	"Please publish your results in a journal. Preferably one that does not exist. ",
	"You are a shining example of why some people should be kept away from a keyboard. ",
	"Your post set the cause of science back by several decades. ",
	"I have had more productive conversations with my toaster. ",
	"That is the dumbest thing I have read all week, and I read a lot of usenet. ",
	"Your brain cells must be lonely in there. ",
	"If brains were dynamite, you couldn't blow your nose. ",
	"Your best feature is that you are biodegradable. ",
	"You're not the sharpest knife in the drawer, are you? ",
	"Do the world a favour and stop reproducing your opinions. ",
	"The lights are on, but nobody is home. ",
	"Your ideas are like your test tubes: empty and slightly cracked. ",
	"Your clue level is below the detection threshold of any known instrument. ",
	"Don't quit your day job. Oh wait, you don't have one. ",
	"I'd explain it to you, but your head would probably explode. ",
	"Your reasoning runs on the same energy source as your claims: none. ",
	"You bring new meaning to the word \"dense\". ",
	"%T, I feel sure by now that someone has infiltrated your account with the sole intention of making you look like some attention seeking pond creature. ",
	"Stop wasting bandwidth. ",
	"You couldn't find a clue if it came with a map and a flashlight. ",
	"You know, %T has a good point (fortunately his hair covers it). ",
	"Why don't you go replicate your results somewhere else? ",
	"Thank you for reminding us all what a complete lack of peer review looks like. ",
	"Keep posting. It's like free comedy. ",
	"You are living proof that a little knowledge is a dangerous thing. ",
	"I have seen mold with better ideas. ",
	"Your post is a fine sample of pure, concentrated nonsense. ",
	"Go back to your garage lab and blow something up. ",
	"Get a life. ",
	"Excess heat? The only excess here is your ego. ",
	"What you lack in intelligence you make up for in stupidity. ",
	"Did your tinfoil hat slip again? ",
	"Your argument is so weak it needs a support group. ",
	"This is not the first time, %T, that we're talking to each other, and I can only conclude that dealing with you is less fun than going to a dentist. ",
	" Hey %T....are you a HAM GEEK? No wonder you have no personality. Now go sort your pocket protector collection, all this thinking must be making you dizzy. ",
	"I've met bacteria with a more convincing thesis. ",
	"Do us all a favor and unplug your keyboard. ",
	"That's not science, that's a bedtime story. ",
	"PUTZ! ",
};

// Outros are drawn without being remembered, so asking one selector twice may give the same row
// twice. In the row written as C code, "\n\t" is a real line break and tab, while the doubled
// backslash before the last n makes the reader see a backslash and an n, as in source text. That
// row has no percent sign, which the expansion would otherwise examine.
const char* const FlameData::Pro_Outro[] = {
	"Have a nice day.",
	"Please think before you post next time.",
	"I rest my case.",
	"End of discussion.",
	"Do try to keep up.",
	"My two cents, worth about one.",
	"I trust this settles the matter.",
	"Consider yourself corrected.",
	"Please take this discussion to e-mail, or better still, to nowhere.",
	"I look forward to never reading your posts again.",
	"Class dismissed.",
	"Next time, do your homework.",
	"Thanks for nothing.",
	"Try again when you know what you're talking about.",
	"You have been added to my kill file.",
	"Spare us the follow-up.",
	"Do not bother replying; I will not be reading it.",
	"Thank you for playing.",
	"for (i = 0; i < 1000; ++i)\n\tprintf(\"I will get a clue before posting\\n\"); ",
};

// None of these 11 rows holds a percent sign, so the expansion copies each one in a single piece:
// names, titles and insults play no part, and no extra draw is taken. The asterisks around "you"
// are ordinary characters to it.
const char* const FlameData::K12_Outro[] = {
	"Loser.",
	"Get lost.",
	"Go cry to your mommy.",
	"How special. Go back to sleep.",
	"Whatever.",
	"So there.",
	"Later, dork.",
	"What drugs aren't you on?",
	"Nyah nyah.",
	"What planet are *you* from?",
	"You're so lame.",
};

// 19 rows, as many as Pro_Outro, so one draw picks the same row number in both: 31 gives 31 % 19 =
// 12, here "Be kind to %T - he can easily be confused with facts." Adding a row to just one of the
// two ends that match.
const char* const FlameData::CF_Outro[] = {
	"Go back to the lab.",
	"Have fun with your science fair project.",
	"Life is too short to waste it on some cretin.",
	"Please crawl back under your rock.",
	"Don't let the door hit you on the way out.",
	"Next time, try decaf.",
	"May your test tubes crack.",
	"Move along, nothing to see here.",
	"Goodbye, and good riddance.",
	"Call me when you've discovered something.",
	"Please recalibrate your brain and try again.",
	"Your fifteen minutes are up.",
	"Be kind to %T - he can easily be confused with facts.",
	"Don't call us, we'll call you.",
	"Some people just never learn.",
	"Shut up and go away.",
	"Clueless is as clueless does. ",
	"Time for a clue injection, %T. I'm out of this thread.",
	"Welcome to Stupidville.  Population: you.",
};

// The sender's name comes into a flame through "%F", and each row here has it, with the line break
// before it written in the row itself. The last row is the bare name, for a flame that closes with
// no formula at all.
const char* const FlameData::Pro_End[] = {
	"Yours faithfully,\n%F ",
	"Enjoy,\n%F ",
	"Later,\n%F ",
	"Thanks for your attention,\n%F ",
	"Thanks for the bandwidth,\n%F ",
	"Regards,\n%F",
	"%F",
};

// In "All %Is must die" the placeholder is "%I" alone and the "s" is copied after it, so an insult
// draw of 30 gives 30 % 13 = 4 and the text "All Dorks must die." The last row has no "%F": a
// flame that draws it ends without the sender's name, so nothing may rely on a signature being
// there.
const char* const FlameData::K12_End[] = {
	"Sweet dreams, %I,\n\n%F",
	"Take it and leave us,\n\n%F",
	"%I\n\n%F",
	"All %Is must die. Deal with it.\n\n%F",
	"Go away\n\n%F",
	"If you aren't living on the edge, you're taking up too much space, %I.",
};

// Three of these rows put more text after "%F", so the sender's name is not always the last thing
// in a flame. Code that looks for the signature has to allow for a postscript or a made-up office
// behind it.
const char* const FlameData::CF_End[] = {
	"Please acquire a clue.\n\n%F",
	"Nice try, though.\n\n%F",
	"%F\n\nP.S. And quit sending me mail, you weirdo\n",
	"Scanning %T with the Bullshit-O-Meter and reading a \"10\",\n\n%F",
	"%F\nPresident of the Intergalactic %T Fan Club",
	"%F\n\nP.S. Isn't your boyfriend getting jealous of all this attention you give me?",
};

// The lengths are worked out here because only this file sees the arrays whole: the class declares
// them with empty brackets, and sizeof does not compile on such an incomplete type. Each line must
// therefore stay below its table. A row added above is counted by itself, with no number to keep
// in step. No table may become empty, since the draw divides by its length.
const int FlameData::Pro_Intro_Length = sizeof(Pro_Intro) / sizeof(Pro_Intro[0]);
const int FlameData::K12_Intro_Length = sizeof(K12_Intro) / sizeof(K12_Intro[0]);
const int FlameData::CF_Intro_Length = sizeof(CF_Intro) / sizeof(CF_Intro[0]);
// A body table has an upper bound as well: the selector keeps one mark bit a row for kMostRows,
// 10000, rows, and a higher row number would fall outside fMarks. The 52 rows here are far below
// that.
const int FlameData::Pro_Args_Length = sizeof(Pro_Args) / sizeof(Pro_Args[0]);
const int FlameData::K12_Args_Length = sizeof(K12_Args) / sizeof(K12_Args[0]);
const int FlameData::CF_Args_Length = sizeof(CF_Args) / sizeof(CF_Args[0]);
const int FlameData::Pro_Outro_Length = sizeof(Pro_Outro) / sizeof(Pro_Outro[0]);
const int FlameData::K12_Outro_Length = sizeof(K12_Outro) / sizeof(K12_Outro[0]);
const int FlameData::CF_Outro_Length = sizeof(CF_Outro) / sizeof(CF_Outro[0]);
// The ends are short tables, 7, 6 and 6 rows, so the same closing comes up often from one flame to
// the next.
const int FlameData::Pro_End_Length = sizeof(Pro_End) / sizeof(Pro_End[0]);
const int FlameData::K12_End_Length = sizeof(K12_End) / sizeof(K12_End[0]);
const int FlameData::CF_End_Length = sizeof(CF_End) / sizeof(CF_End[0]);

// What "%I" puts in (Expansion.h).
const char* const phrases::insults[] = {
	"Pathetic moose twit",
	"Asshole",
	"Peckerhead",
	"Bonehead",
	"Dork",
	"Moron",
	"Geek",
	"Fuckhead",
	"Lamer",
	"Idiot",
	"Pencil-neck geek",
	"Asswipe",
	"Cock-walloper",
};

// Unlike the twelve lengths, the number of insults is written by hand in Expansion.h, so this
// stops the build when list and number part ways. Were the number too small, the last insults
// would never be drawn; too large, and a draw could read a pointer past the end of the list.
static_assert(sizeof(phrases::insults) / sizeof(phrases::insults[0]) == phrases::is);

// The values go in by position: styles in the order of their values, within each the intros,
// bodies, outros and ends. All tables have one type, so two swapped entries compile and merely
// give wrong text. The final 4 counts the bytes of "Dr. ", its space included and the closing zero
// not; the expansion appends exactly that many, so title and number change together. Rows and
// title are static data, which keeps them alive as long as the program. The extern declaration in
// PhraseBook.h is what lets other files link to this constant.
const PhraseBook kBuiltInBook = {
	{
		{{FlameData::Pro_Intro, FlameData::Pro_Intro_Length},
			{FlameData::Pro_Args, FlameData::Pro_Args_Length},
			{FlameData::Pro_Outro, FlameData::Pro_Outro_Length},
			{FlameData::Pro_End, FlameData::Pro_End_Length}},
		{{FlameData::K12_Intro, FlameData::K12_Intro_Length},
			{FlameData::K12_Args, FlameData::K12_Args_Length},
			{FlameData::K12_Outro, FlameData::K12_Outro_Length},
			{FlameData::K12_End, FlameData::K12_End_Length}},
		{{FlameData::CF_Intro, FlameData::CF_Intro_Length},
			{FlameData::CF_Args, FlameData::CF_Args_Length},
			{FlameData::CF_Outro, FlameData::CF_Outro_Length},
			{FlameData::CF_End, FlameData::CF_End_Length}},
	},
	{phrases::insults, int(phrases::is)},
	"Dr. ",
	4,
};
