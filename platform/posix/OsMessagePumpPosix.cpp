// Linux has no thread message queue: a busy wait simply waits, ended by its own bound.
#include "OsPlatform.h"

OsPumpResult OsPumpThreadMessages()
{
    return OsPumpResult::Continue;
}
