/*
 * Hands the arguments to Tavik_Main, whose result becomes the exit status.
 */
#include "agent/tavik_agent.h"

int main(int argc, char **argv) { return Tavik_Main(argc, argv); }
