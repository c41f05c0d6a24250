// A seam for tests of files that change while the program reads them: the hook runs right
// after every length query, with the file still open. Not reset by RunProgram; a test that
// sets one clears it again.
#pragma once

using FileLengthHook = void (*)();
void SetFileLengthHook(FileLengthHook hook);
