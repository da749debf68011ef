#pragma once

// One order's transmission, each job in a file of its own: the plan (PlanOrder.h), the run from the
// plan or a journal (OrderRun.h), one FTP session's steps and tries (FtpSession.h), the sessions that
// share the photos (SessionThreads.h), the removal of a declined order (DropOrder.h).
// Once the order directory exists, a connection that breaks, goes silent or is closed by the server
// does not end the order: after a pause the program logs in again, goes back where it was and goes
// on; a photo under way is continued from the bytes the server holds (SIZE), or deleted and sent
// whole where the server cannot tell its size. Only when every try is spent, or nothing has moved for
// the order's allowance, does the step fail, with the first cause in its detail. A refusal (a login,
// a permission, a full disk) fails at once. Where the server tells sizes, each file is checked after
// its transfer: one held otherwise is deleted and sent whole once more, then fails the step. With
// several sessions, "Opis.Txt" and the mail follow once every session has ended, over the order's own
// session. Every session that logged in logs out.

#include "transmission/DropOrder.h"
#include "transmission/Order.h"
#include "transmission/OrderRun.h"
#include "transmission/PlanOrder.h"
