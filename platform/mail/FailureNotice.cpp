/*
 * Stores each reported failure on disk first, then hands its reason to the poster, if one is set
 * and posting is on.
 */
#include "FailureNotice.h"

#include <atomic>
#include <ctime>

#include "LastMailFailure.h"

namespace {

std::atomic<FailureNoticePoster> sPoster{nullptr};
std::atomic<bool> sPosting{true};

}	// namespace

void NoticeMailFailure(const std::string& reason)
{
	const LastMailFailure failure = MailFailureOf(reason, std::time(nullptr));
	RecordMailFailure(failure);
	// Loaded once, so a concurrent SetFailureNoticePoster cannot change the pointer between the
	// null test and the call.
	const FailureNoticePoster post = sPoster.load();
	if (post != nullptr && sPosting.load())
		post(failure.reason.c_str());
}

void NoticeMailDelivered()
{
	ClearMailFailure();
}

void SetFailureNoticePoster(FailureNoticePoster post)
{
	sPoster.store(post);
}

void SetFailureNotices(bool post)
{
	sPosting.store(post);
}
