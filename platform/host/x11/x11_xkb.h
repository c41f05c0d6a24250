// The one thing asked of the X keyboard extension: a held key's auto-repeat as presses alone.
// Without it the server sends a release and a press for each repeat, stamped apart when it is
// busy, so that a repeat could pass for a new press; servers without XKB keep the pairs, which
// the display folds where their stamps agree.
#pragma once

#include <xcb/xcb.h>

void PrefetchXkb(xcb_connection_t* connection);
// Waits for the extension's presence (prefetched), asks, and takes the answers.
void AskForDetectableRepeat(xcb_connection_t* connection);
