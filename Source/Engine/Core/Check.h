#pragma once

// Third-party headers that use the word "check" must be seen before the macro below.
#include "Core/Format.h"

// Invariant checks. A failed check logs the condition and aborts: it marks a programming error,
// never bad input (bad input gets an error result instead).

namespace CoreCheck
{
[[noreturn]] void Fail(const char* Expression, const char* File, int Line, const char* Message);
bool EnsureFailed(const char* Expression, const char* File, int Line);
} // namespace CoreCheck

#define check(Expr) ((Expr) ? (void)0 : CoreCheck::Fail(#Expr, __FILE__, __LINE__, nullptr))
#define checkf(Expr, Message) ((Expr) ? (void)0 : CoreCheck::Fail(#Expr, __FILE__, __LINE__, Message))
#define checkNoEntry() CoreCheck::Fail("unreachable", __FILE__, __LINE__, nullptr)
#define ensure(Expr) ((Expr) ? true : CoreCheck::EnsureFailed(#Expr, __FILE__, __LINE__))

// The engine runs all game logic on one thread: the thread that first called this function's
// initialiser (the main thread of the process, see Launch).
bool IsInGameThread();
void MarkGameThread();
