/*
 * Passes the process arguments to GuardedMain and returns its result.
 */
#include "Launch/Launch.h"

int main(int ArgC, char** ArgV)
{
	return GuardedMain(ArgC, ArgV);
}
