// The web program's server: the HTTP server bound to the program's page context, whose POSTs
// go through the request handler.

#pragma once

#include "web/web_server.h"

class ZEM_Web_Page_Context_t;

class ZEM_Web_Server2_t : public ZEM_Web_Server_t {
public:
	// Serves the context's web root; the context is not owned and must outlive the server.
	ZEM_Web_Server2_t(int port, ZEM_Web_Page_Context_t *page_context);

	ZEM_Web_Page_Context_t *const Page_Context;
};

// The program zem.cgi: the command line, then the server on its port, with the board's paths,
// until the process is ended.
int ZEM_CGI_Main(int argc, const char *const argv[]);
