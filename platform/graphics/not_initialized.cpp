/*
 * Writes the message first, because nothing after EndProgram would run.
 */
#include "platform/graphics/not_initialized.h"

#include "platform/system.h"

void StopNotInitialized() {
  WriteLine("Graphics Error: Graphics not initialized (use InitGraph)");
  EndProgram(1);
}
