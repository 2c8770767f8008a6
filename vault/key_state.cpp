// The one master-key record of the process; zero until a key is derived.
#include "vault/master_key.h"

KeyState keyState{};
// Fixed for every salt of every run: the clocks, the counter and the random bytes vary instead.
const char saltLabel[] = "KDF salt";
