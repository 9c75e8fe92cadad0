#pragma once
// The key-text normaliser lives with the UI, which the key capture shares it with.

#include "key_event_text.h"
