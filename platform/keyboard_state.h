/*
 * Declares the reset that drops a scan code still waiting to be read.
 */
#pragma once

void ResetKeyboard();
