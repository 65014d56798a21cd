#pragma once

#include "AppLogic/Actions/DataAction.h"

// Queues one command for the data store on the main queue: the way a reduction hands on its
// follow-ups, and the way work on other threads hands back its results.
void dispatchOnMainQueue(DataAction action);
