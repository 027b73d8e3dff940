/*
 * Hands the whole command line to ZEM_CGI_Main, whose result becomes the exit status.
 */
#include "web/web_server2.h"

int main(int argc, char **argv) { return ZEM_CGI_Main(argc, argv); }
