#include "MailTransport.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<bool> sCancelled{false};

}	// namespace

void cancel_all_mail()
{
	sCancelled.store(true);
}

bool mail_cancelled()
{
	return sCancelled.load();
}

void report_mail_failure(const std::string& what)
{
	std::string line = "vexomat: mail: ";
	for (const char c : what)
		line += (c == '\n' || c == '\r') ? ' ' : c;
	line += '\n';
	std::fputs(line.c_str(), stderr);
}
