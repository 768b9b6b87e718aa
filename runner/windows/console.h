#pragma once
// Diagnostic output: the console of the command prompt that started the
// runner, or, while a debugger is attached, a console of its own.
#include "module.h"

void attachConsole(const Module& module);
