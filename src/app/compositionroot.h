#pragma once
// The composition root: the one place where the program's built-in parts
// are put together. Static libraries cannot register themselves (nothing
// pulls in an object file that only registers), so every part a program
// may meet is registered here, once, at the start of each program and of
// each test program that runs jobs. A new destination kind is its connector
// plus one line here.
void RegisterBuiltInParts();
