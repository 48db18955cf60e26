#pragma once
// The one place where the built-in parts of the program are put together:
// every destination's connector and every job kind's engine (and the kinds
// this build cannot run) are registered here, by the programs' main()s and
// by the tests that run real parts, before anything else runs. Static
// libraries drop self-registering objects (nothing pulls in an object file
// that only registers), so nothing registers itself.
//
// Adding a destination kind or a job kind is one line in
// RegisterBuiltInParts().
void RegisterBuiltInParts();
