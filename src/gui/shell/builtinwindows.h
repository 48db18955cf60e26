#pragma once
// The windowed program's composition root for windows: every job kind's
// wizard, restore window and prompts are registered here (one line a kind),
// by the windowed program's main() and the window tests, after the core's
// parts (app/compositionroot.h).
void RegisterBuiltInWindows();
