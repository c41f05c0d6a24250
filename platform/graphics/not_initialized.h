// The library's stop for an operation that needs graphics while graphics is inactive.
#pragma once

// Writes "Graphics Error: Graphics not initialized (use InitGraph)" and ends the program with
// status 1.
[[noreturn]] void StopNotInitialized();
