#pragma once
// The one place where the built-in parts of the program are put together:
// every job kind's engine (and the kinds this build cannot run) and every
// destination's connector are registered here, by the programs' main()s
// and by the tests that run real parts, before anything else runs. Static
// libraries drop self-registering objects, so nothing registers itself.
//
// Adding a part is one line in RegisterBuiltInParts().
void RegisterBuiltInParts();
