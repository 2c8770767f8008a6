#pragma once
// The user's reason for each UriRefusal.
#include "transfer/account.h"

// A reason a user understands, with a lower-case start, shown after "refused: ".
const char *uriRefusalText(UriRefusal why);
